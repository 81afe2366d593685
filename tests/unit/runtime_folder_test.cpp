// The private runtime folder used when the session has none: made 0700, and never another
// user's, a link or a file planted under its name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/runtime_folder.h"

namespace tovarek {
namespace {

namespace fs = std::filesystem;

TEST(PrivateRuntimeFolder, MadePrivateAndOnlyEverOurOwn) {
    // Each row plants something at the expected path before the call and says whether
    // private_runtime_folder should accept what it finds.
    const struct {
        const char* what;
        void (*plant)(const fs::path& at, const fs::path& parent);  // what is there first
        bool usable;
    } rows[] = {
        {"nothing yet", [](const fs::path&, const fs::path&) {}, true},
        {"our own folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); ::chmod(at.c_str(), 0700); }, true},
        {"our own folder, open to all", [](const fs::path& at, const fs::path&) { fs::create_directory(at); ::chmod(at.c_str(), 0777); }, true},
        {"a link to a folder", [](const fs::path& at, const fs::path& parent) {
             fs::create_directory(parent / "elsewhere");
             fs::create_directory_symlink(parent / "elsewhere", at);
         }, false},
        {"a file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "x"; }, false},
        {"another user's folder", [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             // Only root can hand the folder to another owner, and chown's result is ignored. Run
             // as an ordinary user the folder stays the caller's, so the row expects success; as
             // root it expects refusal.
             if (::getuid() == 0) (void)::chown(at.c_str(), 65534, 65534);
         }, ::getuid() != 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        char pattern[] = "/tmp/tovarek-runtime-XXXXXX";
        // mkdtemp fills in the XXXXXX in place and creates a fresh folder, so each row starts from
        // an empty parent.
        const fs::path parent = ::mkdtemp(pattern);
        // The name the code must choose is tovarek- followed by the numeric user id, e.g.
        // tovarek-1000 for uid 1000.
        const fs::path expected = parent / ("tovarek-" + std::to_string(::getuid()));
        row.plant(expected, parent);
        const auto folder = private_runtime_folder(parent);
        // On a mismatch, the accepted path or the refusal's message is printed.
        EXPECT_EQ(folder.ok(), row.usable) << (folder ? folder->string() : folder.error().message);
        if (folder) {
            EXPECT_EQ(*folder, expected);
            struct stat info {};
            // lstat, not stat, so a symlink at the path is reported as a link and not as the
            // folder it points to.
            ASSERT_EQ(::lstat(folder->c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            // The row planted with mode 0777 must also come back 0700, so an existing folder of
            // our own has its mode tightened.
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, ::getuid());
        } else {
            EXPECT_EQ(folder.error().kind, ErrorKind::refused);
        }
        fs::remove_all(parent);
    }
}

}  // namespace
}  // namespace tovarek
