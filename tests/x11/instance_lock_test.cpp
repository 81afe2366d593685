// Linux: the per-user single-instance lock, in a scratch XDG_RUNTIME_DIR and TMPDIR.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_lock.h"

namespace tovarek {
namespace {

namespace fs = std::filesystem;

// Saves XDG_RUNTIME_DIR and TMPDIR, points TMPDIR at a scratch tmp folder and leaves
// XDG_RUNTIME_DIR for each test to set.
class ScratchRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            const char* value = std::getenv(name);
            // saved_ is filled in the same order as the names TearDown restores by index.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        char pattern[] = "/tmp/tovarek-lock-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "runtime");
        fs::create_directories(root_ / "tmp");
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        const char* names[] = {"XDG_RUNTIME_DIR", "TMPDIR"};
        for (int i = 0; i < 2; ++i) {
            if (saved_[i]) ::setenv(names[i], saved_[i]->c_str(), 1);
            else ::unsetenv(names[i]);
        }
        fs::remove_all(root_);
    }
    fs::path root_;
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(ScratchRuntime, OneHolderAtATimeInTheRuntimeDirOrElseTheTemporaryDir) {
    // The fallback lock name carries the numeric user id, so users sharing one temporary folder
    // get separate files.
    const std::string in_temp = "tmp/tovarek-" + std::to_string(::getuid()) + ".lock";
    struct Case {
        std::optional<std::string> runtime_dir;
        std::string lock_file;  // relative to root_
    };
    // An absolute XDG_RUNTIME_DIR holds tovarek.lock; when it is unset, empty or relative, the
    // lock goes in TMPDIR with the user id in its name.
    const Case cases[] = {
        {"runtime", "runtime/tovarek.lock"},
        {std::nullopt, in_temp},
        {"", in_temp},
        {"relative/runtime", in_temp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime_dir.value_or("(unset)"));
        if (!c.runtime_dir) ::unsetenv("XDG_RUNTIME_DIR");
        else if (*c.runtime_dir == "runtime") ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        else ::setenv("XDG_RUNTIME_DIR", c.runtime_dir->c_str(), 1);

        auto first = platform::lock_single_instance();
        ASSERT_TRUE(first.ok()) << first.error().message;
        // A non-null handle means this claim holds the lock.
        ASSERT_TRUE(*first);
        EXPECT_TRUE(fs::exists(root_ / c.lock_file));
        // A second claim opens the file anew, as another process would, and finds it held.
        auto second = platform::lock_single_instance();
        ASSERT_TRUE(second.ok()) << second.error().message;
        // A held lock is reported as success with an empty handle, not as an error.
        EXPECT_FALSE(*second);
        // Releasing the first handle frees the lock, so the third claim gets it.
        first->reset();
        auto third = platform::lock_single_instance();
        ASSERT_TRUE(third.ok()) << third.error().message;
        EXPECT_TRUE(*third);
    }
}

TEST_F(ScratchRuntime, ALockFileOfAnotherUserIsNotTrusted) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    const fs::path path = root_ / "runtime/tovarek.lock";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    // Running as root, the test hands the file to a user id other than root's.
    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    ::close(fd);
    const auto lock = platform::lock_single_instance();
    // The lock refuses a file owned by someone else instead of using it.
    ASSERT_FALSE(lock.ok());
    EXPECT_NE(lock.error().message.find("belongs to another user"), std::string::npos) << lock.error().message;
}

TEST_F(ScratchRuntime, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    // A dangling link stands where the lock file belongs.
    fs::create_symlink(root_ / "elsewhere", root_ / "runtime/tovarek.lock");
    const auto lock = platform::lock_single_instance();
    EXPECT_FALSE(lock.ok());
    // The link's target was never created, so opening did not follow the link.
    EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
}

}  // namespace
}  // namespace tovarek
