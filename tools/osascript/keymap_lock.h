#pragma once

// Keymap borrowing across helper processes. Two helpers typing on one display at once would
// overwrite each other's borrowed keycodes, and a helper killed mid-text would leave its
// bindings behind. So typing holds a per-display lock (flock on a file in $XDG_RUNTIME_DIR,
// else the temporary directory) from before the keymap is read until the borrowed keycodes
// are restored, and writes what it borrows to a record beside the lock; the next helper
// undoes what a killed one left.

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "osascript/borrow_record.h"

namespace tovarek::helper {

// How long a helper waits for another to finish with the keymap.
inline constexpr std::chrono::seconds lock_wait{30};

// The folder of the lock and the record: $XDG_RUNTIME_DIR when it is an absolute path,
// else the temporary directory.
std::string lock_directory();

class KeymapLock {
public:
    // Takes the lock of one X display, waiting at most lock_wait.
    static Result<KeymapLock> acquire(std::string_view display_name);

    KeymapLock(KeymapLock&& other) noexcept;
    KeymapLock& operator=(KeymapLock&&) = delete;
    KeymapLock(const KeymapLock&) = delete;
    ~KeymapLock();  // closing the file releases the lock

    // What a helper that did not finish left in the record.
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

// Puts back each recorded keycode that still carries a keysym its helper lent, on every
// level; keycodes that something else has changed since are left alone.
Result<void> restore_left_behind(Display* display, const std::vector<BorrowRecord>& records);

}  // namespace tovarek::helper
