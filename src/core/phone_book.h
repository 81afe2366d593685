#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/approvals.h"
#include "core/phone_book_format.h"
#include "core/phone_book_file.h"

namespace tovarek {

// What a connection's pairing asks the list to remember.
struct Remember {
    enum class What {
        device_key,     // a new device key for phone: id and key
        seen_by_key,    // the phone holding key id came back, from phone
        seen_by_address,  // a phone remembered by address and name came back
    };
    What what = What::device_key;
    Phone phone;
    std::string id;
    std::string key;  // hexadecimal; never shown, logged or sent
};

// The remembered phones, kept in a private file (see phone_book_file.h) until the user forgets
// them. Changes are made in memory at once and written by the list's own writer thread, never
// on the caller's thread and never under the list's lock, so that a connection's strand never
// waits on the disk. A damaged file is set aside under another name, never overwritten, and the
// list starts empty; problem() then says so. Thread-safe.
class PhoneBook {
public:
    using Now = std::function<std::int64_t()>;

    // file: where the list is kept; nothing keeps it for this run only. now: the clock of
    // "last seen".
    explicit PhoneBook(std::optional<std::filesystem::path> file = std::nullopt, Now now = {});
    // Writes what is not written yet, then stops the writer.
    ~PhoneBook();
    PhoneBook(const PhoneBook&) = delete;
    PhoneBook& operator=(const PhoneBook&) = delete;

    // Reads the file, if there is one. Never throws.
    void load();

    // The key named id, if it is remembered.
    std::optional<std::string> key_of(std::string_view id) const;

    // Whether phone is remembered by its address and name.
    bool knows_address(const Phone& phone) const;

    void remember(const Remember& what);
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

    // Waits until the file holds every change made before the call (tests, and the end of a run).
    void flush();

private:
    void add(RememberedPhone phone);  // with the lock held
    void changed(std::unique_lock<std::mutex>& lock, bool to_disk = true);
    void write_while_running();

    std::optional<std::filesystem::path> file_;
    Now now_;
    mutable std::mutex mutex_;
    std::vector<RememberedPhone> phones_;
    std::optional<std::string> problem_;
    bool read_only_ = false;  // the file could not be read or set aside: it is left as it is
    bool save_failed_ = false;  // problem_ says so
    std::uint64_t version_ = 0;
    std::function<void()> on_change_;

    // The writer: it writes whenever wanted_ passes written_.
    std::condition_variable wake_writer_;
    std::condition_variable written_now_;
    std::uint64_t wanted_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace tovarek
