// The rule that tells phones of one name apart.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/phone_names.h"

namespace tovarek {
namespace {

TEST(PhoneNames, AFreeNameStaysAndATakenOneGetsTheFirstFreeNumber) {
    struct Case {
        const char* what;
        std::string wanted;
        std::optional<std::string> own;
        std::vector<std::string> others;
        std::string shown;
    };
    const std::string long_name(64, 'x');
    const Case cases[] = {
        {"free", "Pixel 8 (Chrome)", {}, {"iPhone (Safari)"}, "Pixel 8 (Chrome)"},
        {"taken", "Pixel 8 (Chrome)", {}, {"Pixel 8 (Chrome)"}, "Pixel 8 (Chrome) 2"},
        {"a gap is filled", "P", {}, {"P", "P 3"}, "P 2"},
        {"the next after two", "P", {}, {"P", "P 2"}, "P 3"},
        {"its own number kept while free", "P", "P 3", {"P"}, "P 3"},
        {"its own name, no number for itself", "P", "P", {"P 2"}, "P"},
        {"its own number taken meanwhile", "P", "P 2", {"P", "P 2"}, "P 3"},
        {"an own name of another family is no claim", "P", "Q", {}, "P"},
        {"an own name that only looks numbered", "P", "P 02", {"P"}, "P 2"},
        {"numbers stay within the length", long_name, {}, {long_name}, std::string(62, 'x') + " 2"},
        {"a cut own number is kept", long_name, std::string(62, 'x') + " 2", {long_name},
         std::string(62, 'x') + " 2"},
        {"the wanted name is cut first", std::string(70, 'y'), {}, {}, std::string(64, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string_view> own = c.own ? std::optional<std::string_view>(*c.own) : std::nullopt;
        EXPECT_EQ(distinct_name(c.wanted, own, c.others), c.shown);
    }
}

TEST(PhoneNames, ANumberedFormIsOnlyWhatTheRuleGives) {
    EXPECT_TRUE(named_after("P", "P"));
    EXPECT_TRUE(named_after("P 2", "P"));
    EXPECT_TRUE(named_after("P 17", "P"));
    for (const char* other : {"P 1", "P 0", "P 02", "P2", "P 2 2", "Q 2", "P x", "P -2", "P "}) {
        EXPECT_FALSE(named_after(other, "P")) << other;
    }
}

}  // namespace
}  // namespace tovarek
