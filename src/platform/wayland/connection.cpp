/*
 * Wraps one libwayland-client connection to a compositor. open binds the first seat and both
 * virtual-input managers as the registry announces them, then does two round trips so the globals
 * and the seat's capabilities are known before it returns. flush, dispatch_for and roundtrip all
 * poll the display's socket against a deadline, and roundtrip dispatches until its sync callback
 * fires. seat_keymap borrows the seat's keyboard for one round trip to copy its keymap. The
 * destructor releases the bound objects and flushes before it disconnects.
 */
#include "platform/wayland/connection.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace tovarek::platform::wayland {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 so a passed deadline makes poll return at once instead of getting a negative,
    // endless timeout: 300 ms left gives 300, and 5 ms past gives 0.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

void Connection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
    auto* self = static_cast<Connection*>(data);
    // The null checks bind only the first seat and the first of each manager; any later
    // announcement of the same interface is ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
        // Version 5 has wl_keyboard.release, used after reading the seat's keymap.
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        // Static because libwayland keeps the listener's address for as long as the proxy lives.
        static const wl_seat_listener listener{&Connection::seat_capabilities, &Connection::seat_name};
        wl_seat_add_listener(self->seat_, &listener, self);
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 &&
               self->pointer_manager_ == nullptr) {
        self->pointer_manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
               self->keyboard_manager_ == nullptr) {
        self->keyboard_manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

// Removed globals are ignored; objects already bound stay in use.
void Connection::global_remove(void*, wl_registry*, std::uint32_t) {}

void Connection::seat_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    // Each event overwrites the mask, so seat_has_keyboard sees the latest capabilities.
    static_cast<Connection*>(data)->seat_capabilities_ = capabilities;
}

void Connection::seat_name(void*, wl_seat*, const char*) {}

std::unique_ptr<Connection> Connection::open() {
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Connection> connection(new Connection);
    connection->display_ = wl_display_connect(nullptr);
    // A null display makes the destructor return early, so nothing else is freed.
    if (connection->display_ == nullptr) return nullptr;
    connection->registry_ = wl_display_get_registry(connection->display_);
    static const wl_registry_listener listener{&Connection::global, &Connection::global_remove};
    wl_registry_add_listener(connection->registry_, &listener, connection.get());
    // The first round trip brings the globals, the second the seat's capabilities.
    if (!connection->roundtrip() || !connection->roundtrip()) return nullptr;
    return connection;
}

Connection::~Connection() {
    if (display_ == nullptr) return;
    if (pointer_manager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(pointer_manager_);
    if (keyboard_manager_ != nullptr) zwp_virtual_keyboard_manager_v1_destroy(keyboard_manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    // Sends the queued destroy requests, waiting at most 500 ms, before the socket is closed.
    flush(500ms);
    wl_display_disconnect(display_);
}

bool compositor_offers_virtual_input() {
    const auto connection = Connection::open();
    return connection && connection->offers_virtual_input();
}

bool Connection::broken() const { return wl_display_get_error(display_) != 0; }

std::uint32_t Connection::now_ms() {
    const auto since = Clock::now().time_since_epoch();
    // Keeps the low 32 bits of the milliseconds, so values wrap after about 49.7 days of
    // steady-clock time.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

bool Connection::flush(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        if (wl_display_flush(display_) >= 0) return true;
        // EAGAIN means the socket is full: wait until it is writable for the time left. Any other
        // error fails at once.
        if (errno != EAGAIN) return false;
        pollfd fd{wl_display_get_fd(display_), POLLOUT, 0};
        // A poll that times out or fails ends the flush; a full socket that lasts past the limit
        // gives false.
        if (::poll(&fd, 1, remaining_ms(deadline)) <= 0) return false;
    }
}

bool Connection::dispatch_for(std::chrono::milliseconds timeout) {
    // A read may only be prepared once the queue is empty, so events already queued are dispatched
    // first.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return false;
    }
    // Requests go out before waiting for their answers; every failure path cancels the prepared
    // read, which must be either read or cancelled.
    if (!flush()) {
        wl_display_cancel_read(display_);
        return false;
    }
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    // A zero timeout makes poll return at once, which is how pump avoids waiting.
    const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) {
        wl_display_cancel_read(display_);
        // A timeout with nothing to read still counts as success; a poll error does not.
        return ready == 0;
    }
    if (wl_display_read_events(display_) < 0) return false;
    return wl_display_dispatch_pending(display_) >= 0;
}

void Connection::pump() {
    if (!broken()) dispatch_for(0ms);
}

std::string Connection::seat_keymap() {
    if (!seat_has_keyboard()) return {};
    std::string text;
    wl_keyboard* keyboard = wl_seat_get_keyboard(seat_);
    static const wl_keyboard_listener listener{
        .keymap =
            [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
                // Other formats or an empty keymap leave the text empty; the descriptor is closed
                // in every case.
                if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
                    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                    if (mapped != MAP_FAILED) {
                        const char* bytes = static_cast<const char*>(mapped);
                        // strnlen stops at the terminating NUL within the mapping, so a keymap of
                        // 40000 bytes sent with size 40001 yields 40000 characters.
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
    // data points at the local text, so the keyboard is released before this function returns.
    wl_keyboard_add_listener(keyboard, &listener, &text);
    // If the round trip fails, the text stays empty and callers fall back as for a seat without a
    // keyboard.
    roundtrip();
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(keyboard);
    } else {
        wl_keyboard_destroy(keyboard);
    }
    return text;
}

bool Connection::roundtrip(std::chrono::milliseconds limit) {
    if (broken()) return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    static const wl_callback_listener listener{[](void* data, wl_callback*, std::uint32_t) {
        *static_cast<bool*>(data) = true;
    }};
    wl_callback_add_listener(callback, &listener, &done);
    const auto deadline = Clock::now() + limit;
    while (!done && Clock::now() < deadline) {
        // dispatch_for returns true on a timeout, so the loop ends at the deadline or when done is
        // set; it breaks early only on a broken connection.
        if (!dispatch_for(std::chrono::milliseconds(remaining_ms(deadline)))) break;
    }
    // Destroyed even when the callback never fired, so a late reply cannot write to done after it
    // is gone.
    wl_callback_destroy(callback);
    return done;
}

}  // namespace tovarek::platform::wayland
