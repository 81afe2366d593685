#include "osascript/borrowed_keys.h"

#include <algorithm>
#include <thread>

namespace tovarek::helper {

BorrowedKeys::BorrowedKeys(Display* display, const Keymap& keymap, KeymapLock& lock)
    : display_(display), lock_(lock), spare_(keymap.spare), keysyms_per_keycode_(keymap.keysyms_per_keycode) {
    const auto per = static_cast<std::size_t>(keysyms_per_keycode_);
    for (const KeyCode keycode : spare_) {
        const auto first = keymap.keysyms.begin() + static_cast<std::ptrdiff_t>((keycode - keymap.min_keycode) * per);
        original_.emplace_back(first, first + static_cast<std::ptrdiff_t>(per));
    }
}

BorrowedKeys::~BorrowedKeys() { give_back(); }

Result<std::vector<KeyCode>> BorrowedKeys::bind(const std::vector<Keysym>& keysyms) {
    if (!lent_.empty()) settle();
    // The record names both what a keycode carries now and what it is about to carry, so
    // that a helper killed between the two still has its binding undone.
    std::vector<BorrowRecord> records;
    for (std::size_t i = 0; i < std::max(lent_.size(), keysyms.size()); ++i) {
        BorrowRecord record{spare_[i], original_[i], {}};
        if (i < lent_.size()) record.lent.push_back(lent_[i]);
        if (i < keysyms.size()) record.lent.push_back(keysyms[i]);
        records.push_back(std::move(record));
    }
    if (auto recorded = lock_.record(records); !recorded) return recorded.error();
    write(keysyms.size(), keysyms);
    if (lent_.size() < keysyms.size()) lent_.resize(keysyms.size());
    std::copy(keysyms.begin(), keysyms.end(), lent_.begin());
    return std::vector<KeyCode>{spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(keysyms.size())};
}

void BorrowedKeys::give_back() {
    if (lent_.empty()) return;
    settle();
    const std::size_t count = lent_.size();
    std::size_t start = 0;
    while (start < count) {
        std::size_t end = start + 1;
        while (end < count && spare_[end] == spare_[end - 1] + 1) ++end;
        std::vector<KeySym> syms;
        for (std::size_t i = start; i < end; ++i) syms.insert(syms.end(), original_[i].begin(), original_[i].end());
        XChangeKeyboardMapping(display_, spare_[start], keysyms_per_keycode_, syms.data(), static_cast<int>(end - start));
        start = end;
    }
    lent_.clear();
    XSync(display_, False);
    lock_.clear();
}

void BorrowedKeys::write(std::size_t count, const std::vector<Keysym>& keysym_per_key) {
    std::size_t start = 0;
    while (start < count) {
        std::size_t end = start + 1;
        while (end < count && spare_[end] == spare_[end - 1] + 1) ++end;
        std::vector<KeySym> syms;
        for (std::size_t i = start; i < end; ++i) syms.insert(syms.end(), keysyms_per_keycode_, keysym_per_key[i]);
        XChangeKeyboardMapping(display_, spare_[start], keysyms_per_keycode_, syms.data(), static_cast<int>(end - start));
        start = end;
    }
}

void BorrowedKeys::settle() {
    XSync(display_, False);
    std::this_thread::sleep_for(settle_time);
}

}  // namespace tovarek::helper
