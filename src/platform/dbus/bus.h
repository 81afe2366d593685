#pragma once

// A connection to the user's session bus through sd-bus, with the few operations the remote
// desktop routes need: calls that wait for their reply (bounded), calls that expect none (the
// input events, which must not wait), and waiting for one signal.

#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"

namespace tovarek::platform::dbus {

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotUnref>;

// An sd-bus failure code as words.
std::string bus_error_text(int code);

class Bus {
public:
    // The session bus of DBUS_SESSION_BUS_ADDRESS (or the user's own). An error when none answers.
    static Result<std::unique_ptr<Bus>> open_session();
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    sd_bus* get() const { return bus_; }

    // A method call to fill with arguments.
    Result<MessagePtr> new_call(const char* destination, const char* path, const char* interface,
                                const char* member);

    // Sends the call and waits for its reply; the D-Bus error's text when it fails.
    Result<MessagePtr> call(sd_bus_message* message, std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Sends the call marked as wanting no reply: it goes out at once and nothing waits.
    bool send(sd_bus_message* message);

    // Handles what has arrived (signals for the matches), without waiting. False when the
    // connection is closed.
    bool process();

    // Handles what arrives until done() turns true or the limit passes; false on the limit or a
    // closed connection.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // The connection's own unique name, as the portal writes it into request paths.
    std::string unique_name() const;

    bool is_open() const;

private:
    explicit Bus(sd_bus* bus) : bus_(bus) {}
    sd_bus* bus_;
};

}  // namespace tovarek::platform::dbus
