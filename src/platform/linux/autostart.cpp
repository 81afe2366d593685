// Linux: "Start at login" as an XDG autostart entry, which the desktop sessions read at login.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_home.h"
#include "platform/login_items.h"

namespace tovarek::platform {
namespace {

namespace fs = std::filesystem;

// $XDG_CONFIG_HOME/autostart/tovarek.desktop (~/.config/autostart/ by default). Without a
// configuration folder a relative path, which no desktop reads and nothing writes.
fs::path autostart_file() {
    return xdg_config_home().value_or(fs::path(".config")) / "autostart" / "tovarek.desktop";
}

// The running binary as an Exec argument: quoted, with the characters a desktop entry
// reserves inside quotes escaped, whenever it holds anything but plain path characters.
std::string exec_argument(const std::string& path) {
    const bool plain = path.find_first_not_of(
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
                       std::string::npos;
    if (plain) return path;
    std::string quoted = "\"";
    for (const char c : path) {
        // The quoting rule puts a backslash before these; the string rule then doubles every backslash.
        if (c == '\\') {
            quoted += "\\\\\\\\";
        } else if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A binary inside a CMake build folder, which `make clean` or a new checkout takes away: login
// must not start that one.
bool in_build_folder(const fs::path& binary) {
    std::error_code ignored;
    for (fs::path folder = binary.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (fs::exists(folder / "CMakeCache.txt", ignored)) return true;
        if (folder == folder.root_path()) break;
    }
    return false;
}

bool usable_agent(const fs::path& binary) {
    return ::access(binary.c_str(), X_OK) == 0 && !in_build_folder(binary);
}

// The copy of the agent that login starts: this one when it is installed; otherwise the first
// installed one on the search path, the one `make install` put in the configured prefix, or the
// Debian package's.
std::optional<fs::path> installed_agent() {
    std::error_code error;
    const fs::path running = fs::read_symlink("/proc/self/exe", error);
    if (!error && usable_agent(running)) return running;
    std::vector<fs::path> candidates;
    const char* search = std::getenv("PATH");
    std::string_view rest = search != nullptr ? search : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Only absolute entries: a relative one depends on where the session happens to start.
        if (folder.starts_with('/')) candidates.push_back(fs::path(folder) / "tovarek");
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    candidates.emplace_back(TOVAREK_INSTALLED_BINARY);
    candidates.emplace_back("/usr/bin/tovarek");
    for (const fs::path& candidate : candidates) {
        if (usable_agent(candidate)) return candidate;
    }
    return std::nullopt;
}

Result<std::string> entry_text() {
    const std::optional<fs::path> agent = installed_agent();
    if (!agent) return Error{std::string(*start_at_login_unavailable())};
    const std::string exe = agent->string();
    // A line break would end the Exec line early; no quoting carries one.
    if (exe.find_first_of("\n\r") != std::string::npos) {
        return Error{"Could not write the autostart entry: the agent's path holds a line break"};
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tovarek\n"
           "Comment=Use a phone as a touchpad and keyboard for this computer\n"
           "Exec=" + exec_argument(exe) + "\n"
           "Icon=tovarek\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

Error failure(std::string_view doing, const fs::path& path, int error) {
    return Error{"Could not " + std::string(doing) + " " + path.string() + ": " + std::strerror(error)};
}

// Writes the whole text to a new file beside path and renames it over path, so that a session
// logging in meanwhile never reads half an entry.
Result<void> write_file(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("write", path, errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporary.c_str());
            return failure("write", path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("write", path, error);
    }
    return {};
}

}  // namespace

std::optional<std::string> start_at_login_unavailable() {
    if (installed_agent()) return std::nullopt;
    return std::string("Only an installed Tovarek can start at login: this one runs from its build "
                       "folder, which a clean build removes. Install it first (sudo make install).");
}

StartAtLoginStatus start_at_login_status() {
    // An entry with Hidden=true is how a user switches off an autostart entry without deleting it.
    std::ifstream file(autostart_file());
    if (!file) return StartAtLoginStatus::off;
    for (std::string line; std::getline(file, line);) {
        if (line == "Hidden=true") return StartAtLoginStatus::off;
    }
    return StartAtLoginStatus::on;
}

// The desktop starts whatever entry it finds: nothing waits for an approval.
void open_login_items_settings() {}

Result<void> set_start_at_login(bool enabled) {
    const fs::path path = autostart_file();
    if (!enabled) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure("remove", path, errno);
        return {};
    }
    const Result<std::string> text = entry_text();
    if (!text) return text.error();
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return failure("create", path.parent_path(), error.value());
    return write_file(path, *text);
}

}  // namespace tovarek::platform
