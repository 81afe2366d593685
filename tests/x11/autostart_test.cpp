// Linux: "Start at login" as an XDG autostart entry, in a scratch HOME and XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/login_items.h"

namespace tovarek {
namespace {

namespace fs = std::filesystem;

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string read(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// HOME and XDG_CONFIG_HOME for one test, restored afterwards.
class ScratchHome : public ::testing::Test {
protected:
    // Saves HOME, XDG_CONFIG_HOME and PATH, makes a scratch root and points HOME at root/home,
    // which is not created here.
    void SetUp() override {
        saved_home_ = get("HOME");
        saved_config_ = get("XDG_CONFIG_HOME");
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/tovarek-autostart-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        // This test program runs from the build folder, which login must never start from: an
        // installed agent stands on the search path.
        saved_path_ = get("PATH");
        fs::create_directories(root_ / "bin");
        std::ofstream(root_ / "bin/tovarek") << "#!/bin/sh\n";
        // The stub must be executable, or a PATH search would pass over it; the PATH set next puts
        // root/bin after a relative entry.
        fs::permissions(root_ / "bin/tovarek", fs::perms::owner_all);
        ::setenv("PATH", ("relative/bin:" + (root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }
    // Restores the environment before removing the scratch tree.
    void TearDown() override {
        restore("PATH", saved_path_);
        restore("HOME", saved_home_);
        restore("XDG_CONFIG_HOME", saved_config_);
        fs::remove_all(root_);
    }
    // An optional keeps an unset variable apart from one set to an empty string.
    static std::optional<std::string> get(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    fs::path root_;
    std::optional<std::string> saved_home_, saved_config_, saved_path_;
};

TEST_F(ScratchHome, EntryGoesUnderTheXdgConfigHome) {
    struct Case {
        std::optional<std::string> config_home;  // relative to root_ when absolute
        fs::path expected;                       // relative to root_
    };
    // An absolute XDG_CONFIG_HOME is used as given; when it is unset, empty or relative, the entry
    // goes under HOME/.config, as the XDG base directory rules require.
    const Case cases[] = {
        {"/config", "config/autostart/tovarek.desktop"},
        {std::nullopt, "home/.config/autostart/tovarek.desktop"},
        {"", "home/.config/autostart/tovarek.desktop"},
        {"relative/config", "home/.config/autostart/tovarek.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config_home.value_or("(unset)"));
        if (!c.config_home) ::unsetenv("XDG_CONFIG_HOME");
        else if (c.config_home->starts_with("/")) ::setenv("XDG_CONFIG_HOME", (root_.string() + *c.config_home).c_str(), 1);
        else ::setenv("XDG_CONFIG_HOME", c.config_home->c_str(), 1);

        // Each case starts off, because the previous case switched its entry off again.
        EXPECT_EQ(platform::start_at_login_status(), platform::StartAtLoginStatus::off);
        ASSERT_TRUE(platform::set_start_at_login(true).ok());
        EXPECT_EQ(platform::start_at_login_status(), platform::StartAtLoginStatus::on);
        // The entry file lands at the expected place for this case.
        EXPECT_TRUE(fs::exists(root_ / c.expected));
        ASSERT_TRUE(platform::set_start_at_login(false).ok());
        EXPECT_EQ(platform::start_at_login_status(), platform::StartAtLoginStatus::off);
        // Switching off removes the file itself.
        EXPECT_FALSE(fs::exists(root_ / c.expected));
        // Switching off what is already off is no failure.
        EXPECT_TRUE(platform::set_start_at_login(false).ok());
    }
}

TEST_F(ScratchHome, EntryStartsTheInstalledAgentNeverTheBuildFoldersCopy) {
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // nullopt means nothing stops start at login here.
    EXPECT_EQ(platform::start_at_login_unavailable(), std::nullopt);
    ASSERT_TRUE(platform::set_start_at_login(true).ok());
    const std::string text = read(root_ / "config/autostart/tovarek.desktop");
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\nName=Tovarek\n")) << text;
    // Exec names the stub found on PATH, never the path of this test program.
    EXPECT_NE(text.find("\nExec=" + (root_ / "bin/tovarek").string() + "\n"), std::string::npos) << text;
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "config/autostart"), fs::directory_iterator()), 1);
}

// An entry with Hidden=true counts as off, and turning on must overwrite it so the status reads
// on.
TEST_F(ScratchHome, AnEntryTheUserHidIsOff) {
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    fs::create_directories(root_ / "config/autostart");
    std::ofstream(root_ / "config/autostart/tovarek.desktop") << "[Desktop Entry]\nType=Application\nHidden=true\n";
    EXPECT_EQ(platform::start_at_login_status(), platform::StartAtLoginStatus::off);
    ASSERT_TRUE(platform::set_start_at_login(true).ok());
    EXPECT_EQ(platform::start_at_login_status(), platform::StartAtLoginStatus::on);
}

TEST_F(ScratchHome, WithoutAnInstalledAgentNothingIsWrittenAndTheWindowIsToldWhy) {
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("PATH", "/usr/bin:/bin", 1);
    // TOVAREK_INSTALLED_BINARY is a path supplied when building; with an agent there the
    // unavailable case cannot arise.
    if (fs::exists("/usr/bin/tovarek") || fs::exists(TOVAREK_INSTALLED_BINARY)) GTEST_SKIP() << "an agent is installed";
    const auto reason = platform::start_at_login_unavailable();
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("installed"), std::string::npos) << *reason;
    const Result<void> result = platform::set_start_at_login(true);
    ASSERT_FALSE(result.ok());
    // Setting fails with exactly the reason the window is given.
    EXPECT_EQ(result.error().message, *reason);
    // Not even the autostart folder is created.
    EXPECT_FALSE(fs::exists(root_ / "config/autostart"));
}

TEST_F(ScratchHome, AFailedWriteSaysWhatAndWhy) {
    // A file where the folder should be fails for root too, unlike a folder without write permission.
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // A regular file at the config path makes creating the folder fail with ENOTDIR, whose text is
    // "Not a directory".
    std::ofstream(root_ / "config") << "not a folder";
    const Result<void> result = platform::set_start_at_login(true);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find((root_ / "config").string()), std::string::npos) << result.error().message;
    EXPECT_NE(result.error().message.find("Not a directory"), std::string::npos) << result.error().message;
    // After the failed write the status still reads off.
    EXPECT_EQ(platform::start_at_login_status(), platform::StartAtLoginStatus::off);
}

}  // namespace
}  // namespace tovarek
