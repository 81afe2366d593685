#include "osascript/borrowed_keys.h"

#include <algorithm>
#include <thread>

namespace tovarek::helper {

BorrowedKeys::BorrowedKeys(Display* display, const Keymap& keymap)
    : display_(display), spare_(keymap.spare), keysyms_per_keycode_(keymap.keysyms_per_keycode) {}

BorrowedKeys::~BorrowedKeys() { give_back(); }

std::vector<KeyCode> BorrowedKeys::bind(const std::vector<Keysym>& keysyms) {
    if (lent_ > 0) settle();
    write(keysyms.size(), keysyms);
    lent_ = std::max(lent_, keysyms.size());
    return {spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(keysyms.size())};
}

void BorrowedKeys::give_back() {
    if (lent_ == 0) return;
    settle();
    write(lent_, std::vector<Keysym>(lent_, NoSymbol));
    lent_ = 0;
    XSync(display_, False);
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
