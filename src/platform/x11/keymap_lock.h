#pragma once

// Keymap borrowing across keyboards: each input worker of this agent, and any other program
// that uses the same lock. Two of them typing on one display at once would overwrite each
// other's borrowed keycodes, and one killed mid-text would leave its bindings behind. So typing
// holds a per-display lock (flock on a file in $XDG_RUNTIME_DIR, else the temporary directory)
// while it uses the keymap, and writes what it borrows to a record beside the lock; the next
// holder undoes what a killed one left.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/x11/borrow_record.h"

namespace tovarek::platform::x11 {

// How long a keyboard waits for another to finish with the keymap.
inline constexpr std::chrono::seconds lock_wait{30};

// The folder of the lock and the record: $XDG_RUNTIME_DIR when it is an absolute path,
// else the temporary directory.
std::string lock_directory();

// The lock file of one X display, kept open; taken and released around each key action. Each
// KeymapLock has its own open file, so two in one process exclude each other like two processes.
class KeymapLock {
public:
    static Result<KeymapLock> open(std::string_view display_name);

    KeymapLock(KeymapLock&& other) noexcept;
    KeymapLock& operator=(KeymapLock&&) = delete;
    KeymapLock(const KeymapLock&) = delete;
    ~KeymapLock();  // closing the file releases the lock

    // Takes the lock, waiting at most wait for its holder.
    Result<void> take(std::chrono::milliseconds wait = lock_wait);
    void release();

    // Whether a holder that did not finish left a record (one file check; the lock is held).
    bool has_record() const;
    // What a holder that did not finish left in the record.
    std::vector<BorrowRecord> left_behind() const;
    // Replaces the record; written before the keymap is changed.
    Result<void> record(const std::vector<BorrowRecord>& records);
    // Empties the record once the keymap is as it was.
    void clear();

private:
    KeymapLock(int lock_fd, std::string record_path) : lock_fd_(lock_fd), record_path_(std::move(record_path)) {}

    int lock_fd_ = -1;
    std::string record_path_;
};

// The lock, taken for the life of this object. Released on every way out.
class HeldKeymapLock {
public:
    explicit HeldKeymapLock(KeymapLock& lock) : lock_(lock) {}
    ~HeldKeymapLock() { lock_.release(); }
    HeldKeymapLock(const HeldKeymapLock&) = delete;
    HeldKeymapLock& operator=(const HeldKeymapLock&) = delete;

private:
    KeymapLock& lock_;
};

}  // namespace tovarek::platform::x11
