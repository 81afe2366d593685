#include "platform/remote_desktop/layout.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

#include "platform/wayland/connection.h"

namespace tovarek::platform::remote_desktop {

struct Layout::Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~Keymap() {
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        if (context != nullptr) xkb_context_unref(context);
    }
};

Layout::Layout(std::unique_ptr<Keymap> keymap) : keymap_(std::move(keymap)) {}
Layout::~Layout() = default;

std::unique_ptr<Layout> Layout::from_text(const std::string& keymap_text) {
    auto keymap = std::make_unique<Keymap>();
    keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (keymap->context == nullptr) return nullptr;
    if (!keymap_text.empty()) {
        keymap->keymap = xkb_keymap_new_from_string(keymap->context, keymap_text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (keymap->keymap == nullptr) {
        keymap->keymap = xkb_keymap_new_from_names(keymap->context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (keymap->keymap == nullptr) return nullptr;
    return std::unique_ptr<Layout>(new Layout(std::move(keymap)));
}

bool Layout::types(std::uint32_t keysym) const {
    xkb_keymap* keymap = keymap_->keymap;
    const xkb_keycode_t max = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= max; ++keycode) {
        const xkb_level_index_t levels = std::min<xkb_level_index_t>(xkb_keymap_num_levels_for_key(keymap, keycode, 0), 4);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, level, &syms) == 1 && syms[0] == keysym) return true;
        }
    }
    return false;
}

CompositorKeymap read_compositor_keymap() {
    CompositorKeymap found;
    const auto connection = wayland::Connection::open();
    if (!connection) return found;
    found.reached = true;
    found.has_keyboard = connection->seat_has_keyboard();
    found.text = connection->seat_keymap();
    return found;
}

}  // namespace tovarek::platform::remote_desktop
