// The notices the window shows: one of each kind, and a wake only on change.
#include <gtest/gtest.h>

#include <vector>

#include "core/notices.h"

namespace tovarek {
namespace {

TEST(Notices, OneOfEachKindInRaisingOrderAndWakesOnlyOnChange) {
    Notices notices;
    int wakes = 0;
    notices.set_on_change([&] { ++wakes; });
    EXPECT_TRUE(notices.raise({NoticeKind::sound_server_missing, "no sound server"}));
    EXPECT_FALSE(notices.raise({NoticeKind::sound_server_missing, "no sound server"}));
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(notices.raise({NoticeKind::sound_server_missing, "still none"}));
    EXPECT_EQ(notices.current(), (std::vector<Notice>{{NoticeKind::sound_server_missing, "still none"}}));
    notices.clear(NoticeKind::sound_server_missing);
    notices.clear(NoticeKind::sound_server_missing);
    EXPECT_TRUE(notices.current().empty());
    EXPECT_EQ(wakes, 3);
}

}  // namespace
}  // namespace tovarek
