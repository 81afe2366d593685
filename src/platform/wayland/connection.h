#pragma once

// One client connection to a Wayland compositor with the globals the agent uses: the first
// seat, the wlroots virtual pointer manager and the virtual keyboard manager.

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;

namespace tovarek::platform::wayland {

using namespace std::chrono_literals;

class Connection {
public:
    // Connects to the compositor named by WAYLAND_DISPLAY (XDG_RUNTIME_DIR/wayland-0 when
    // unset) and learns its globals. Null when no compositor answers in time.
    static std::unique_ptr<Connection> open();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }
    zwlr_virtual_pointer_manager_v1* pointer_manager() const { return pointer_manager_; }
    zwp_virtual_keyboard_manager_v1* keyboard_manager() const { return keyboard_manager_; }
    bool offers_virtual_input() const {
        return seat_ != nullptr && pointer_manager_ != nullptr && keyboard_manager_ != nullptr;
    }
    bool seat_has_keyboard() const { return (seat_capabilities_ & WL_SEAT_CAPABILITY_KEYBOARD) != 0; }

    // The keymap text the seat's keyboard sends its clients (the desktop's layout); empty when
    // the seat has no keyboard or none could be read. Read before our own keyboard joins the seat.
    std::string seat_keymap();

    // True once the compositor has closed the connection or refused a request.
    bool broken() const;

    // Sends every queued request, waiting while the socket is full. False when the
    // connection broke or the compositor read nothing for the whole limit.
    bool flush(std::chrono::milliseconds limit = 2000ms);

    // Sends, then handles whatever events have arrived, without waiting for more. Events the
    // agent ignores must still be read, or the compositor's buffer for us would fill.
    void pump();

    // Waits until the compositor has handled every request sent so far (and delivered the
    // events they caused). False on a timeout or a broken connection.
    bool roundtrip(std::chrono::milliseconds limit = 5000ms);

    // Milliseconds on one steady clock, for the requests that carry a time.
    static std::uint32_t now_ms();

private:
    Connection() = default;
    // Reads and handles events for at most timeout; false when the connection broke.
    bool dispatch_for(std::chrono::milliseconds timeout);

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void global_remove(void* data, wl_registry* registry, std::uint32_t name);
    static void seat_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void seat_name(void* data, wl_seat* seat, const char* name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointer_manager_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboard_manager_ = nullptr;
    std::uint32_t seat_capabilities_ = 0;
};

// Connects once to the compositor of WAYLAND_DISPLAY and tells whether it offers both the
// virtual pointer and the virtual keyboard.
bool compositor_offers_virtual_input();

}  // namespace tovarek::platform::wayland
