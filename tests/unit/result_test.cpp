// Result, TRY and ErrorKind: a failure travels up unchanged, its kind and its words alike, and
// nothing after the failed step runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tovarek {
namespace {

Result<int> digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == '?') return Error{"no answer", ErrorKind::timed_out};
    return Error{std::string("not a digit: ") + c, ErrorKind::damaged};
}

Result<void> still_running(bool stopping) {
    if (stopping) return Error{"stopping", ErrorKind::cancelled};
    return {};
}

// Two digits as a number, counting the digits it reads.
Result<int> two_digits(std::string_view text, bool stopping, int& reads) {
    TRY(still_running(stopping));
    ++reads;
    const int tens = TRY(digit(text[0]));
    ++reads;
    const int ones = TRY(digit(text[1]));
    return tens * 10 + ones;
}

TEST(Try, ReturnsTheFirstFailureAsItCameAndStopsThere) {
    struct Case {
        std::string_view text;
        bool stopping;
        int value;  // when it succeeds
        ErrorKind kind;
        std::string message;  // empty when it succeeds
        int reads;
    };
    const Case cases[] = {
        {"42", false, 42, ErrorKind::failed, "", 2},
        {"x2", false, 0, ErrorKind::damaged, "not a digit: x", 1},
        {"4x", false, 0, ErrorKind::damaged, "not a digit: x", 2},
        {"?2", false, 0, ErrorKind::timed_out, "no answer", 1},
        {"42", true, 0, ErrorKind::cancelled, "stopping", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.stopping ? " while stopping" : ""));
        int reads = 0;
        const auto got = two_digits(c.text, c.stopping, reads);
        EXPECT_EQ(reads, c.reads);
        if (c.message.empty()) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, c.value);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().kind, c.kind);
            EXPECT_EQ(got.error().message, c.message);
        }
    }
}

TEST(Try, HandsOverAValueThatCanOnlyBeMoved) {
    const auto make = [](bool ok) -> Result<std::unique_ptr<int>> {
        if (!ok) return Error{"none"};
        return std::make_unique<int>(7);
    };
    const auto doubled = [&](bool ok) -> Result<int> {
        const std::unique_ptr<int> value = TRY(make(ok));
        return *value * 2;
    };
    ASSERT_TRUE(doubled(true));
    EXPECT_EQ(*doubled(true), 14);
    ASSERT_FALSE(doubled(false));
    EXPECT_EQ(doubled(false).error().kind, ErrorKind::failed);  // an Error names no kind unless told
}

}  // namespace
}  // namespace tovarek
