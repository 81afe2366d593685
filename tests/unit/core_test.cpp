/*
 * Checks the core helpers: state shared between copies, the list of notices, the fallback device
 * name, the UTF-8 routines and run_child. SharedState copies share their guarded fields across
 * threads but keep their own name. Notices keeps one entry per kind and calls its change callback
 * only when the list really changes. The run_child tests cover captured output, the error text for
 * each way a child can fail, and how end_children stops running children and refuses new ones
 * until it is released.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/process.h"
#include "core/notices.h"
#include "core/shared_state.h"
#include "app/startup.h"
#include "core/utf8.h"

namespace tovarek {
namespace {

// local_ips and server_ready are reached through -> and are shared by every copy, while
// device_name is a plain value, so changing it on the original leaves the copy's unchanged.
TEST(SharedState, CopiesShareTheGuardedFieldsAndOwnTheName) {
    SharedState original("studio", {"10.0.0.1"});
    SharedState copy = original;
    original.local_ips->set({"192.168.1.5"});
    original.server_ready->set(true);
    EXPECT_EQ(copy.local_ips->get(), std::vector<std::string>{"192.168.1.5"});
    EXPECT_TRUE(copy.server_ready->get());
    original.device_name = "changed";
    EXPECT_EQ(copy.device_name, "studio");
}

TEST(SharedState, CopyOnAnotherThreadSeesUpdates) {
    SharedState state("studio", {});
    // The lambda captures its own copy; a set made on the other thread is seen through the
    // original once the thread is joined.
    std::thread([copy = state] { copy.server_ready->set(true); }).join();
    EXPECT_TRUE(state.server_ready->get());
}

// raise returns true only when the list changes. Tracing the wakes: the first raise makes 1, the
// identical raise adds none, the same kind with new text replaces the entry and makes 2, the first
// clear makes 3 and clearing what is already gone adds none.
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

// A missing name or one that is not valid UTF-8 becomes "Desktop"; valid non-ASCII names are kept
// as they are.
TEST(DeviceName, FallsBackToDesktop) {
    EXPECT_EQ(device_name_from(std::nullopt), "Desktop");
    EXPECT_EQ(device_name_from(std::string("bad\xFF" "name")), "Desktop");
    EXPECT_EQ(device_name_from(std::string("Ana's MacBook.local")), "Ana's MacBook.local");
    EXPECT_EQ(device_name_from(std::string("Zoë")), "Zoë");
}

TEST(Utf8, LossyDecodingReplacesEachBadSequence) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},              // truncated euro sign: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong slash
        {"", ""},
    };
    // is_valid_utf8 must agree with the lossy decoder: input is valid exactly when decoding leaves
    // it unchanged, so the empty string counts as valid.
    for (const auto& c : cases) {
        EXPECT_EQ(decode_utf8_lossy(c.in), c.out) << c.in;
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
    }
}

TEST(Utf8, DecodesOneCodePointOrSaysWhereItBreaks) {
    struct Case {
        std::string in;
        char32_t code_point;
        std::size_t length;
        bool valid;
        std::size_t fault_at;
    };
    const Case cases[] = {
        {"a", U'a', 1, true, 0},
        {"\xC3\xA9x", U'\u00E9', 2, true, 0},
        {"\xE2\x82\xAC", U'\u20AC', 3, true, 0},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true, 0},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true, 0},
        {"\x80", 0xFFFD, 1, false, 0},          // a continuation byte first
        {"\xC0\xAF", 0xFFFD, 1, false, 0},     // overlong lead
        {"\xE2\x82", 0xFFFD, 2, false, 2},     // cut short
        {"\xE2\x82x", 0xFFFD, 2, false, 2},    // broken by an ASCII byte
        {"\xED\xA0\x80", 0xFFFD, 1, false, 1}, // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false, 1}, // above U+10FFFF
    };
    // decode_next reads only the first sequence; for invalid input, length is how many bytes it
    // consumed, and fault_at is 0 in every valid case.
    for (const auto& c : cases) {
        const auto d = decode_next(c.in);
        EXPECT_EQ(d.code_point, c.code_point) << c.in;
        EXPECT_EQ(d.length, c.length) << c.in;
        EXPECT_EQ(d.valid, c.valid) << c.in;
        EXPECT_EQ(d.fault_at, c.fault_at) << c.in;
        // Valid code points must encode back through append_utf8 to the exact bytes they were read
        // from.
        if (c.valid) {
            std::string encoded;
            append_utf8(encoded, c.code_point);
            EXPECT_EQ(encoded, c.in.substr(0, c.length)) << c.in;
        }
    }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAndCountsCodePoints) {
    struct Case {
        std::string in, trimmed, leading_trimmed;
        std::size_t code_points;
    };
    const Case cases[] = {
        {"", "", "", 0},
        {" \t\n\r\v\f", "", "", 6},
        {"\xC2\xA0" "a b\xE3\x80\x80", "a b", "a b\xE3\x80\x80", 5},
        {"\xE2\x80\xAFx\xC2\x85", "x", "x\xC2\x85", 3},
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", 2},  // zero width space is not white space
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", 5},
    };
    // Trimming removes white space at both ends and leading trimming only at the start, while
    // count_code_points counts the untrimmed input, so six ASCII white space characters count as
    // six.
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.in), c.trimmed) << c.in;
        EXPECT_EQ(trim_leading_white_space(c.in), c.leading_trimmed) << c.in;
        EXPECT_EQ(count_code_points(c.in), c.code_points) << c.in;
    }
    // Code points named directly, beyond those in the strings, that must and must not count as
    // white space.
    for (const char32_t c : {U'\u1680', U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u205F'}) {
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    }
    for (const char32_t c : {U'\u180E', U'\u200B', U'\uFEFF', U'\u0008', U'\u001F'}) {
        EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
    }
}

// On success run_child returns the captured standard output; failures read as the program name
// followed by its exit status, "cannot run", or the signal that ended it.
TEST(RunChild, CapturesOutputAndReportsStatus) {
    const auto echo = run_child({"printf", "%s\\n", "a b"}, ChildStreams::capture_output);
    ASSERT_TRUE(echo);
    EXPECT_EQ(*echo, "a b\n");

    const auto failing = run_child({"false"}, ChildStreams::capture_output);
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().message, "false exited with status 1");

    const auto missing = run_child({"tovarek-no-such-program"}, ChildStreams::inherit);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, cannot_run("tovarek-no-such-program"));
    EXPECT_EQ(missing.error().message, "cannot run tovarek-no-such-program");

    // The shell sends itself SIGTERM, which is signal 15.
    const auto killed = run_child({"sh", "-c", "kill -TERM $$"}, ChildStreams::inherit);
    ASSERT_FALSE(killed);
    EXPECT_EQ(killed.error().message, "sh ended by signal 15");
}

TEST(RunChild, EndChildrenEndsARunningChildAndWhatItStarted) {
    const auto marker = std::filesystem::temp_directory_path() / ("tovarek-child-" + std::to_string(::getpid()));
    std::filesystem::remove(marker);
    std::optional<Result<std::string>> outcome;
    std::thread waiter([&] {
        // The shell script receives the marker path as $0, starts a background sleep and then
        // creates the marker, so the marker appearing means both are running.
        outcome = run_child({"sh", "-c", "sleep 30 & : > \"$0\"; wait", marker.string()}, ChildStreams::inherit);
    });
    // The child says it runs, and its sleep with it, by creating the marker.
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 5 ms for up to 30 s; the assertion below fails the test if the marker never
    // appears.
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < given_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
    const auto started = std::chrono::steady_clock::now();
    {
        // While the value returned by end_children is alive, new children are refused; it is
        // destroyed at the end of this block, after which run_child works again.
        const auto no_new = end_children(std::chrono::milliseconds(300));
        waiter.join();
        EXPECT_FALSE(run_child({"true"}, ChildStreams::inherit)) << "started while shutting down";
    }
    // The run must end well before its 30 s sleep would, which shows that the sleep started by the
    // child was ended too.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    EXPECT_TRUE(run_child({"true"}, ChildStreams::inherit)) << "children are started again afterwards";
}

TEST(RunChild, ArgumentsNeverPassThroughAShell) {
    // The arguments reach printf unchanged, so the command substitution and backquotes are printed
    // instead of run.
    const auto result = run_child({"printf", "%s", "$(echo hi); `id`"}, ChildStreams::capture_output);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "$(echo hi); `id`");
}

}  // namespace
}  // namespace tovarek
