#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

#include "core/approvals.h"

namespace tovarek {

// A phone let in for good, until the user forgets it in the window.
struct RememberedPhone {
    // key: a browser phone that proves it holds the device key it was given; address: a phone of
    // the app, which cannot hold a key, known by its address and name.
    enum class By { key, address };
    By by = By::key;
    std::string id;   // the device key's public name (key only)
    std::string key;  // the device key, hexadecimal (key only); never shown or logged
    Phone phone;      // the address it came from last and its name
    std::int64_t last_seen = 0;  // seconds since the Unix epoch

    bool operator==(const RememberedPhone&) const = default;
};

// The remembered phones, kept in a private file (mode 0600, replaced whole through a rename, so
// that a crash leaves the old list or the new one). A damaged file is set aside under another
// name, never overwritten, and the list starts empty; problem() then says so. Thread-safe.
class PhoneBook {
public:
    using Now = std::function<std::int64_t()>;

    // file: where the list is kept; nothing keeps it for this run only. now: the clock of
    // "last seen".
    explicit PhoneBook(std::optional<std::filesystem::path> file = std::nullopt, Now now = {});

    // Reads the file, if there is one. Never throws.
    void load();

    struct Issued {
        std::string id;
        std::string key;
    };
    // A new device key for phone, remembered at once.
    Issued issue_key(const Phone& phone);

    // The key named id, if it is remembered.
    std::optional<std::string> key_of(std::string_view id) const;

    // The phone holding key id came back from phone's address, under phone's name.
    void seen_by_key(std::string_view id, const Phone& phone);

    // Whether phone is remembered by its address and name; if so it is seen now.
    bool knows_address(const Phone& phone);
    void remember_address(const Phone& phone);

    // Forgets the entry (matched by its id, or by its address and name); whether it was there.
    bool forget(const RememberedPhone& entry);

    std::vector<RememberedPhone> list() const;

    // What the user should know about the file (set aside, cannot be written); nothing when fine.
    std::optional<std::string> problem() const;

    // Changes whenever list() or problem() does.
    std::uint64_t version() const;

    // Called, outside the lock, after each change. Empty to stop.
    void set_on_change(std::function<void()> notify);

private:
    void changed(std::unique_lock<std::mutex>& lock);
    void save();  // with the lock held

    std::optional<std::filesystem::path> file_;
    Now now_;
    mutable std::mutex mutex_;
    std::vector<RememberedPhone> phones_;
    std::optional<std::string> problem_;
    bool read_only_ = false;  // the file could not be read or set aside: it is left as it is
    std::uint64_t version_ = 0;
    std::function<void()> on_change_;
};

// The list's text as kept in the file, and back; nothing when the text is damaged.
std::string phone_book_text(const std::vector<RememberedPhone>& phones);
std::optional<std::vector<RememberedPhone>> parse_phone_book(std::string_view text);

// The user's configuration folder for this program: $XDG_CONFIG_HOME/tovarek (or
// ~/.config/tovarek) on Linux, ~/Library/Application Support/Tovarek on macOS; nothing when
// neither variable names a folder.
std::optional<std::filesystem::path> config_folder();

// Writes text to path through a private temporary file beside it, flushed to the disk before
// it takes path's place.
Result<void> write_atomically(const std::filesystem::path& path, const std::string& text);

}  // namespace tovarek
