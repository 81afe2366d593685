#include "platform/remote_desktop/layout.h"

#include <sys/mman.h>
#include <unistd.h>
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
    if (!found.has_keyboard) return found;
    std::string& text = found.text;
    wl_keyboard* keyboard = wl_seat_get_keyboard(connection->seat());
    static const wl_keyboard_listener listener{
        .keymap =
            [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
                if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
                    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                    if (mapped != MAP_FAILED) {
                        const char* bytes = static_cast<const char*>(mapped);
                        static_cast<std::string*>(data)->assign(bytes, ::strnlen(bytes, size));
                        ::munmap(mapped, size);
                    }
                }
                ::close(fd);
            },
        .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
        .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
        .key = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
        .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {},
        .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
    };
    wl_keyboard_add_listener(keyboard, &listener, &text);
    connection->roundtrip();
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(keyboard);
    } else {
        wl_keyboard_destroy(keyboard);
    }
    return found;
}

}  // namespace tovarek::platform::remote_desktop
