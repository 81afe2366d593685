// Test witness for the Wayland input: a fullscreen window that writes every pointer and key
// event it receives as one JSON line to stdout. It reads keys as ordinary Wayland
// applications do: the keymap the compositor sends, through xkbcommon. "ready" is printed once
// the window is on screen; the keyboard focus comes once the seat has a keyboard.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "xdg-shell-client-protocol.h"

namespace {

// A Wayland client that binds the compositor, shared memory, window manager base and first seat
// from the registry, shows a fullscreen white toplevel and prints each pointer and keyboard event
// it receives as one JSON line on stdout. Recorder holds every object the listener callbacks
// share, and reaches them through the data pointer each listener was added with. The keymap event
// builds the xkb state that the key, modifiers and button handlers read, so until a keymap arrives
// key presses are dropped and button lines list no modifiers. Output starts only after main's
// registry roundtrip has bound all four globals and the first configure has put a buffer on the
// surface.
struct Recorder {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    int keymaps = 0;
    bool shown = false;
    bool announced = false;
};

std::string json_string(const std::string& bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Events carry the CLOCK_MONOTONIC time they were read at, in milliseconds, for benchmarks.
void line(std::string text) {
    // Only object lines get a stamp: their closing brace is replaced by the time field and a new
    // brace, so {"ev":"leave"} comes out as {"ev":"leave","t":...}. "ready" has no brace and
    // prints as it is.
    if (text.size() > 1 && text.back() == '}') {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char stamp[48];
        std::snprintf(stamp, sizeof stamp, ",\"t\":%.3f}", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
        text.pop_back();
        text += stamp;
    }
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushed on every line, so that a reader on a pipe sees each event as it happens rather than
    // when the buffer fills.
    std::fflush(stdout);
}

void announce(Recorder& r) {
    // A later configure, from a resize for example, sets shown again, but announced keeps "ready"
    // to a single line.
    if (r.shown && !r.announced) {
        r.announced = true;
        line("ready");
    }
}

// XRGB8888 takes 4 bytes a pixel, so 640x480 gives a stride of 2560 and 1,228,800 bytes. Filling
// every byte with 0xff makes the surface white; if mmap fails, the memory stays as ftruncate left
// it.
wl_buffer* white_buffer(Recorder& r, int width, int height) {
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("recorder", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels != MAP_FAILED) {
        std::memset(pixels, 0xff, size);
        munmap(pixels, size);
    }
    // Once the buffer exists, the pool and the descriptor can go: the buffer keeps the shared
    // memory alive on the compositor's side.
    wl_shm_pool* pool = wl_shm_create_pool(r.shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// Answering each ping with a pong keeps the compositor from treating the window as unresponsive.
const xdg_wm_base_listener wm_base_listener{
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

// Written by the toplevel configure and read by the surface configure that ends the same sequence.
// Zero means the compositor leaves the size to the client.
int pending_width = 0, pending_height = 0;

const xdg_toplevel_listener toplevel_listener{
    .configure = [](void*, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
        pending_width = width;
        pending_height = height;
    },
    .close = [](void*, xdg_toplevel*) {},
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const xdg_surface_listener surface_listener{
    .configure =
        [](void* data, xdg_surface* xdg, std::uint32_t serial) {
            auto& r = *static_cast<Recorder*>(data);
            // The ack comes before the commit below, so that the committed buffer answers this
            // configure.
            xdg_surface_ack_configure(xdg, serial);
            // A zero size falls back to 640x480.
            const int width = pending_width > 0 ? pending_width : 640;
            const int height = pending_height > 0 ? pending_height : 480;
            // Each configure replaces the buffer with one of the new size, and the old one is
            // destroyed first.
            if (r.buffer != nullptr) wl_buffer_destroy(r.buffer);
            r.buffer = white_buffer(r, width, height);
            wl_surface_attach(r.surface, r.buffer, 0, 0);
            wl_surface_damage(r.surface, 0, 0, width, height);
            wl_surface_commit(r.surface);
            line("{\"ev\":\"configure\",\"w\":" + std::to_string(width) + ",\"h\":" + std::to_string(height) + "}");
            r.shown = true;
            announce(r);
        },
};

// wl_fixed_t is converted to double and printed with two decimals.
std::string fixed(wl_fixed_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", wl_fixed_to_double(value));
    return text;
}

const wl_pointer_listener pointer_listener{
    .enter =
        [](void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
            line("{\"ev\":\"enter\",\"x\":" + fixed(x) + ",\"y\":" + fixed(y) + "}");
        },
    .leave = [](void*, wl_pointer*, std::uint32_t, wl_surface*) { line("{\"ev\":\"leave\"}"); },
    .motion =
        [](void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            line("{\"ev\":\"motion\",\"x\":" + fixed(x) + ",\"y\":" + fixed(y) + "}");
        },
    .button =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
            // The modifiers in force as the application sees them: the names of those active.
            auto& r = *static_cast<Recorder*>(data);
            std::string mods;
            for (const char* name : {XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT, XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_LOGO}) {
                // Skipped until a keymap has built the state, and when the name is not active (the
                // call returns zero or less). Names keep the list's order, so Control with Shift
                // held lists those two in that order.
                if (r.state == nullptr || xkb_state_mod_name_is_active(r.state, name, XKB_STATE_MODS_EFFECTIVE) <= 0) continue;
                if (!mods.empty()) mods += ',';
                mods += json_string(name);
            }
            line("{\"ev\":\"button\",\"button\":" + std::to_string(button) + ",\"state\":" + std::to_string(state) +
                 ",\"mods\":[" + mods + "]}");
        },
    .axis =
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
            line("{\"ev\":\"axis\",\"axis\":" + std::to_string(axis) + ",\"value\":" + fixed(value) + "}");
        },
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete =
        [](void*, wl_pointer*, std::uint32_t axis, std::int32_t steps) {
            // Steps come only from a seat bound at version 5 or later, which the registry handler
            // asks for when the compositor offers it.
            line("{\"ev\":\"discrete\",\"axis\":" + std::to_string(axis) + ",\"steps\":" + std::to_string(steps) + "}");
        },
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

const wl_keyboard_listener keyboard_listener{
    .keymap =
        [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
            auto& r = *static_cast<Recorder*>(data);
            // Only an XKB v1 keymap is mapped. The descriptor is closed in every case, and the
            // mapping stays valid after the close.
            void* mapped = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                                                                      : MAP_FAILED;
            close(fd);
            if (mapped == MAP_FAILED) return;
            xkb_keymap* keymap = xkb_keymap_new_from_string(r.context, static_cast<const char*>(mapped),
                                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(mapped, size);
            if (keymap == nullptr) return;
            // A new keymap replaces both the state and the keymap. The fresh state has no
            // modifiers set until the next modifiers event.
            if (r.state != nullptr) xkb_state_unref(r.state);
            if (r.keymap != nullptr) xkb_keymap_unref(r.keymap);
            r.keymap = keymap;
            r.state = xkb_state_new(keymap);
            const char* layout = xkb_keymap_layout_get_name(keymap, 0);
            // n counts every keymap received, so a test can tell when a keyboard that came back
            // has sent its keymap.
            line("{\"ev\":\"keymap\",\"n\":" + std::to_string(++r.keymaps) +
                 ",\"keys\":" + std::to_string(xkb_keymap_max_keycode(keymap)) +
                 ",\"layout\":" + json_string(layout != nullptr ? layout : "") + "}");
        },
    .enter =
        [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
            line("{\"ev\":\"focus\"}");
        },
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) { line("{\"ev\":\"focus_lost\"}"); },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
            auto& r = *static_cast<Recorder*>(data);
            // Only presses are recorded; releases, and any key that arrives before a keymap, are
            // dropped.
            if (r.state == nullptr || state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
            // Wayland sends evdev key codes, and xkb numbers the same keys 8 higher.
            const xkb_keycode_t keycode = key + 8;
            char name[64] = "";
            xkb_keysym_get_name(xkb_state_key_get_one_sym(r.state, keycode), name, sizeof name);
            char text[64] = "";
            xkb_state_key_get_utf8(r.state, keycode, text, sizeof text);
            const auto mods = xkb_state_serialize_mods(r.state, XKB_STATE_MODS_EFFECTIVE);
            // While Control is active the text is left empty, so Ctrl with a letter shows only by
            // its keysym and the control flag.
            const bool control = xkb_state_mod_name_is_active(r.state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
            line("{\"ev\":\"key\",\"keysym\":" + json_string(name) + ",\"text\":" + json_string(control ? "" : text) +
                 ",\"mods\":" + std::to_string(mods) + ",\"control\":" + (control ? "true" : "false") + "}");
        },
    .modifiers =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked, std::uint32_t group) {
            auto& r = *static_cast<Recorder*>(data);
            // The group is passed as the locked layout, with the depressed and latched layouts at
            // zero. Only the depressed mask is printed.
            if (r.state != nullptr) xkb_state_update_mask(r.state, depressed, latched, locked, 0, 0, group);
            line("{\"ev\":\"modifiers\",\"depressed\":" + std::to_string(depressed) + "}");
        },
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// A seat loses its keyboard when the last keyboard device goes (a helper's virtual keyboard
// lives for one script) and gains one again with the next: the old object then stays silent.
const wl_seat_listener seat_listener{
    .capabilities =
        [](void* data, wl_seat* seat, std::uint32_t capabilities) {
            auto& r = *static_cast<Recorder*>(data);
            const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
            const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
            // A capability that is gained gets a new object with the listener, and one that is
            // lost has its object released. Seeing the same state again changes nothing.
            if (pointer && r.pointer == nullptr) {
                r.pointer = wl_seat_get_pointer(seat);
                wl_pointer_add_listener(r.pointer, &pointer_listener, &r);
            } else if (!pointer && r.pointer != nullptr) {
                wl_pointer_release(r.pointer);
                r.pointer = nullptr;
            }
            if (keyboard && r.keyboard == nullptr) {
                r.keyboard = wl_seat_get_keyboard(seat);
                wl_keyboard_add_listener(r.keyboard, &keyboard_listener, &r);
            } else if (!keyboard && r.keyboard != nullptr) {
                wl_keyboard_release(r.keyboard);
                r.keyboard = nullptr;
            }
        },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_registry_listener registry_listener{
    .global =
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
            auto& r = *static_cast<Recorder*>(data);
            // Binds wl_compositor at version 4, and wl_shm and xdg_wm_base at version 1. Only the
            // first seat announced is bound.
            if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
                r.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
            } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
                r.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
                r.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
                xdg_wm_base_add_listener(r.wm_base, &wm_base_listener, &r);
            } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && r.seat == nullptr) {
                // Version 7: wheel steps come as axis_discrete events.
                r.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 7 ? version : 7));
                wl_seat_add_listener(r.seat, &seat_listener, &r);
            }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

}  // namespace

int main() {
    Recorder r;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("wayland_recorder: no compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &r);
    // One roundtrip lets every global already announced reach the handler. The seat's capabilities
    // can still arrive later, during the dispatch loop.
    wl_display_roundtrip(display);
    if (r.compositor == nullptr || r.shm == nullptr || r.wm_base == nullptr || r.seat == nullptr) {
        std::fputs("wayland_recorder: missing globals\n", stderr);
        return 1;
    }
    // The xdg surface and toplevel roles go on the surface before its first commit.
    r.surface = wl_compositor_create_surface(r.compositor);
    xdg_surface* xdg = xdg_wm_base_get_xdg_surface(r.wm_base, r.surface);
    xdg_surface_add_listener(xdg, &surface_listener, &r);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &r);
    xdg_toplevel_set_title(toplevel, "wayland_recorder");
    // Fullscreen: wherever the pointer is on the output, it is over this window.
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    // This first commit carries no buffer and asks the compositor for a configure; the surface
    // configure handler attaches the buffer.
    wl_surface_commit(r.surface);
    // Events are handled until the connection fails, which ends the program with status 0.
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
