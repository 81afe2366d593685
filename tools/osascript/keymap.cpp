#include "osascript/keymap.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace tovarek::helper {
namespace {

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

struct ModifiermapDeleter {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

// The two first-group levels of a key, with the core rule that a lone letter keysym
// stands for its lower case plain and its upper case shifted.
std::pair<Keysym, Keysym> first_group_levels(const Keymap& keymap, std::size_t index) {
    const Keysym* syms = keymap.keysyms.data() + index * static_cast<std::size_t>(keymap.keysyms_per_keycode);
    const Keysym plain = syms[0];
    const Keysym shifted = keymap.keysyms_per_keycode > 1 ? syms[1] : NoSymbol;
    if (shifted != NoSymbol) return {plain, shifted};
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(plain, &lower, &upper);
    return {lower, upper};
}

}  // namespace

Result<Keymap> read_keymap(Display* display) {
    Keymap keymap;
    int max_keycode = 0;
    XDisplayKeycodes(display, &keymap.min_keycode, &max_keycode);
    const int count = max_keycode - keymap.min_keycode + 1;
    std::unique_ptr<KeySym, XFreeDeleter> syms(
        XGetKeyboardMapping(display, static_cast<KeyCode>(keymap.min_keycode), count, &keymap.keysyms_per_keycode));
    std::unique_ptr<XModifierKeymap, ModifiermapDeleter> modifiers(XGetModifierMapping(display));
    if (!syms || !modifiers || keymap.keysyms_per_keycode < 1) return Error{"cannot read the keymap"};
    keymap.keysyms.assign(syms.get(), syms.get() + static_cast<std::size_t>(count) * keymap.keysyms_per_keycode);

    const KeyCode* modifier_keys = modifiers->modifiermap;
    const KeyCode* modifier_end = modifier_keys + 8 * modifiers->max_keypermod;
    for (int i = 0; i < count; ++i) {
        const auto first = keymap.keysyms.begin() + static_cast<std::ptrdiff_t>(i) * keymap.keysyms_per_keycode;
        const bool empty = std::all_of(first, first + keymap.keysyms_per_keycode,
                                       [](Keysym sym) { return sym == NoSymbol; });
        const auto keycode = static_cast<KeyCode>(keymap.min_keycode + i);
        if (empty && std::find(modifier_keys, modifier_end, keycode) == modifier_end) {
            keymap.spare.push_back(keycode);
        }
    }
    return keymap;
}

std::optional<KeyPosition> find_keysym(const Keymap& keymap, Keysym keysym) {
    if (keysym == NoSymbol) return std::nullopt;
    const std::size_t count = keymap.keysyms.size() / static_cast<std::size_t>(keymap.keysyms_per_keycode);
    std::optional<KeyPosition> shifted_match;
    for (std::size_t i = 0; i < count; ++i) {
        const auto keycode = static_cast<KeyCode>(keymap.min_keycode + static_cast<int>(i));
        const auto [plain, shifted] = first_group_levels(keymap, i);
        if (plain == keysym) return KeyPosition{keycode, Level::plain};
        if (shifted == keysym && !shifted_match) shifted_match = KeyPosition{keycode, Level::shifted};
    }
    return shifted_match;
}

}  // namespace tovarek::helper
