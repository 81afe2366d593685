/*
 * Wraps one sd-bus connection that the Bus alone owns from open_session until its destructor.
 * new_call builds method calls; call waits for a reply, send does not, and process and wait_until
 * drain what arrives. Failures come back as Error text built from sd-bus's negative errno codes
 * and, where present, the D-Bus error's name and message.
 */
#include "platform/dbus/bus.h"

#include <cstring>

namespace tovarek::platform::dbus {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// sd-bus reports failures as negative errno values, so the sign is dropped first: -ENOENT and
// ENOENT give the same text.
std::string bus_error_text(int code) { return std::strerror(code < 0 ? -code : code); }

Result<std::unique_ptr<Bus>> Bus::open_session() {
    sd_bus* bus = nullptr;
    const int opened = sd_bus_open_user(&bus);
    if (opened < 0) return Error{"no session bus: " + bus_error_text(opened)};
    // The Bus takes over the connection's reference; the destructor is the only place it is
    // released.
    return std::unique_ptr<Bus>(new Bus(bus));
}

// Flushing before closing writes out messages still queued, such as the no-reply calls from send.
Bus::~Bus() { sd_bus_flush_close_unref(bus_); }

bool Bus::is_open() const { return sd_bus_is_open(bus_) > 0; }

std::string Bus::unique_name() const {
    const char* name = nullptr;
    // An empty string stands for no name, also when the connection has none yet.
    if (sd_bus_get_unique_name(bus_, &name) < 0 || name == nullptr) return {};
    return name;
}

Result<MessagePtr> Bus::new_call(const char* destination, const char* path, const char* interface,
                                 const char* member) {
    sd_bus_message* message = nullptr;
    const int made = sd_bus_message_new_method_call(bus_, &message, destination, path, interface, member);
    if (made < 0) return Error{std::string("cannot make the call ") + member + ": " + bus_error_text(made)};
    return MessagePtr(message);
}

Result<MessagePtr> Bus::call(sd_bus_message* message, std::chrono::milliseconds limit) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // A limit of zero is read by sd-bus as its own default timeout, not as no waiting.
    const auto usec = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(limit).count());
    const int done = sd_bus_call(bus_, message, usec, &error, &reply);
    if (done < 0) {
        std::string text = error.message != nullptr ? error.message : bus_error_text(done);
        if (error.name != nullptr) text = std::string(error.name) + ": " + text;
        sd_bus_error_free(&error);
        return Error{text};
    }
    // The error is freed on success too, since sd_bus_error may hold allocations either way.
    sd_bus_error_free(&error);
    return MessagePtr(reply);
}

bool Bus::send(sd_bus_message* message) {
    // With no reply expected, the bus sends no answer and nothing here waits for one.
    if (sd_bus_message_set_expect_reply(message, 0) < 0) return false;
    return sd_bus_send(bus_, message, nullptr) >= 0;
}

bool Bus::process() {
    // sd_bus_process handles one message per call, returning positive while there may be more, so
    // it loops until it returns zero.
    while (true) {
        const int handled = sd_bus_process(bus_, nullptr);
        if (handled < 0) return false;
        if (handled == 0) return is_open();
    }
}

bool Bus::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        if (!process()) return false;
        if (done()) return true;
        // done() is checked before the deadline, so a condition already met succeeds even with a
        // zero limit.
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        if (sd_bus_wait(bus_, static_cast<std::uint64_t>(usec)) < 0) return false;
    }
}

}  // namespace tovarek::platform::dbus
