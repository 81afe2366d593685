// Children that hang are ended at their time limit with what they started, and an ifconfig
// that fails after printing still gives its addresses.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/notices.h"
#include "core/process.h"
#include "integration/support.h"
#include "presence/addresses.h"

namespace tovarek {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A folder of stand-in programs put first on PATH for the test's life.
class StandIns : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tovarek-stand-ins-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        saved_path_ = ::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }

    void program(const std::string& name, const std::string& body) {
        const auto path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // The pid a stand-in wrote to the file name, once it is there.
    std::optional<pid_t> pid_in(const std::string& name) {
        std::optional<pid_t> pid;
        testing::eventually([&] {
            std::ifstream in(dir_ / name);
            pid_t value = 0;
            if (in >> value) pid = value;
            return pid.has_value();
        });
        return pid;
    }

    static bool gone(pid_t pid) { return ::kill(pid, 0) != 0; }

    std::filesystem::path dir_;
    std::string saved_path_;
};

// A command that never ends, with a grandchild that would hold its output pipe open, and one
// that ignores SIGTERM: each is ended with its group within its limit and the run fails, logged
// once by name.
TEST_F(StandIns, AHangingChildIsEndedWithWhatItStartedAtItsLimit) {
    program("hangs", "sleep 300 & echo $! > \"$(dirname \"$0\")/grandchild\"; echo partial; wait\n");
    program("stubborn", "trap '' TERM\necho $$ > \"$(dirname \"$0\")/stubborn.pid\"\nwhile :; do sleep 1; done\n");
    struct Case {
        const char* program;
        ChildStreams streams;
        const char* pid_file;
    };
    const Case cases[] = {
        {"hangs", ChildStreams::capture_output, "grandchild"},
        {"hangs", ChildStreams::inherit, "grandchild"},
        {"stubborn", ChildStreams::capture_output, "stubborn.pid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.streams == ChildStreams::inherit ? ", inherit" : ", capture"));
        std::filesystem::remove(dir_ / c.pid_file);
        const testing::StderrCapture log;
        const auto started = Clock::now();
        const auto ran = run_child({c.program}, c.streams, {.limit = 400ms});
        const auto took = Clock::now() - started;
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error().message, std::string(c.program) + " did not finish within 1 s");
        EXPECT_EQ(ran.error().kind, ErrorKind::timed_out);
        // The limit, SIGTERM's grace, and room for a loaded machine.
        EXPECT_GE(took, 400ms);
        EXPECT_LT(took, 5s);
        const auto pid = pid_in(c.pid_file);
        ASSERT_TRUE(pid);
        EXPECT_TRUE(testing::eventually([&] { return gone(*pid); })) << "left behind: " << *pid;
        const std::string logged = log.text();
        const std::string line = std::string(c.program) + " did not finish within 1 s; ended\n";
        EXPECT_NE(logged.find(line), std::string::npos) << logged;
        EXPECT_EQ(logged.find(line), logged.rfind(line)) << "logged more than once: " << logged;
    }
}

TEST_F(StandIns, OutputCountsWhateverTheExitStatus) {
    program("prints-then-fails", "echo 'inet 192.168.1.23 netmask 0xffffff00'\nexit 1\n");
    program("prints-then-hangs", "echo 'inet 10.0.0.7'\nexec sleep 300\n");
    const auto failed = run_child_for_output({"prints-then-fails"});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->output, "inet 192.168.1.23 netmask 0xffffff00\n");
    ASSERT_FALSE(failed->status);
    EXPECT_EQ(failed->status.error().message, "prints-then-fails exited with status 1");

    const auto hung = run_child_for_output({"prints-then-hangs"}, {.limit = 300ms});
    ASSERT_TRUE(hung);
    EXPECT_EQ(hung->output, "inet 10.0.0.7\n");
    ASSERT_FALSE(hung->status);
    EXPECT_EQ(hung->status.error().kind, ErrorKind::timed_out);

    const auto missing = run_child_for_output({"tovarek-no-such-program"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, cannot_run("tovarek-no-such-program"));
    EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
}

TEST_F(StandIns, AnIfconfigThatFailsAfterPrintingGivesItsAddresses) {
    program("ifconfig",
            "printf 'en0: flags=8863<UP>\\n\\tinet 192.168.1.23 netmask 0xffffff00\\n'\n"
            "echo 'ifconfig: bridge0: cannot read' >&2\nexit 1\n");
    EXPECT_EQ(collect_local_ipv4s(), std::vector<std::string>{"192.168.1.23"});
}

TEST_F(StandIns, AHangingIfconfigIsGivenUpOn) {
    program("ifconfig", "printf '\\tinet 10.1.2.3 netmask 0xff000000\\n'\nexec sleep 300\n");
    const auto started = Clock::now();
    EXPECT_EQ(collect_local_ipv4s(), std::vector<std::string>{"10.1.2.3"});
    EXPECT_LT(Clock::now() - started, 10s);
}

// A slow child is told to the notices while it runs and taken back when it ends; one ended at
// its limit leaves a notice that says so, until a later run of it ends in time.
TEST_F(StandIns, ASlowChildIsShownWhileItRunsAndATimedOutOneStays) {
    program("slow", "sleep 0.6\n");
    program("hangs", "exec sleep 300\n");
    Notices notices;
    std::optional<Result<std::string>> ran;
    std::thread runner([&] { ran = run_child({"slow"}, ChildStreams::inherit, {.notices = &notices, .slow_after = 100ms}); });
    EXPECT_TRUE(testing::eventually([&] { return !notices.current().empty(); }));
    runner.join();
    ASSERT_TRUE(ran && *ran);
    EXPECT_TRUE(notices.current().empty());

    const auto timed_out = run_child({"hangs"}, ChildStreams::inherit, {.limit = 300ms, .notices = &notices, .slow_after = 100ms});
    EXPECT_FALSE(timed_out);
    ASSERT_EQ(notices.current().size(), 1u);
    EXPECT_EQ(notices.current()[0].kind, NoticeKind::slow_command);
    EXPECT_TRUE(notices.current()[0].text.starts_with("hangs did not finish within 1 s and was ended."))
        << notices.current()[0].text;

    program("hangs", "exit 0\n");
    EXPECT_TRUE(run_child({"hangs"}, ChildStreams::inherit, {.notices = &notices}));
    EXPECT_TRUE(notices.current().empty());
}

TEST(ChildLimitForText, TenSecondsOrFortyMillisecondsAByte) {
    const struct {
        std::size_t bytes;
        std::chrono::milliseconds limit;
    } cases[] = {{0, 10s}, {100, 10s}, {250, 10s}, {251, 10'040ms}, {16 * 1024, 655'360ms}};
    for (const auto& c : cases) EXPECT_EQ(child_limit_for_text(c.bytes), c.limit) << c.bytes;
}

}  // namespace
}  // namespace tovarek
