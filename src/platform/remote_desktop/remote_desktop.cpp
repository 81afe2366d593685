#include "platform/remote_desktop/remote_desktop.h"

#include <string>

#include "core/log.h"

namespace tovarek::platform::remote_desktop {

using namespace std::chrono_literals;
using dbus::Bus;
using dbus::MessagePtr;
namespace {

constexpr const char* mutter_session_interface = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* portal_session_interface = "org.freedesktop.portal.Session";

int on_closed(sd_bus_message*, void* data, sd_bus_error*) {
    *static_cast<bool*>(data) = true;
    return 0;
}

// The service's name lost its owner (the compositor or the portal exited or restarted).
int on_owner_changed(sd_bus_message* message, void* data, sd_bus_error*) {
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) >= 0 && old_owner != nullptr &&
        old_owner[0] != '\0') {
        *static_cast<bool*>(data) = true;
    }
    return 0;
}

}  // namespace

Result<std::unique_ptr<RemoteDesktop>> RemoteDesktop::open_mutter() {
    auto bus = Bus::open_session();
    if (!bus) return bus.error();
    auto create = (*bus)->new_call(mutter_name, mutter_path, mutter_name, "CreateSession");
    if (!create) return create.error();
    auto created = (*bus)->call(create->get());
    if (!created) return Error{"GNOME's remote desktop refused a session: " + created.error().message};
    const char* path = nullptr;
    if (sd_bus_message_read(created->get(), "o", &path) < 0 || path == nullptr) {
        return Error{"GNOME's remote desktop gave no session"};
    }
    auto session = std::make_unique<RemoteDesktop>(std::move(*bus), Service::mutter, path);
    auto start = session->bus_->new_call(mutter_name, path, mutter_session_interface, "Start");
    if (!start) return start.error();
    auto started = session->bus_->call(start->get());
    if (!started) return Error{"GNOME's remote desktop did not start the session: " + started.error().message};
    return session;
}

RemoteDesktop::RemoteDesktop(std::unique_ptr<Bus> bus, Service service, std::string session_path)
    : bus_(std::move(bus)), service_(service), session_path_(std::move(session_path)) {
    const bool mutter = service_ == Service::mutter;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(bus_->get(), &slot, mutter ? mutter_name : portal_name, session_path_.c_str(),
                            mutter ? mutter_session_interface : portal_session_interface, "Closed", on_closed,
                            &closed_) >= 0) {
        closed_watch_.reset(slot);
    }
    const std::string owner_match = std::string("type='signal',sender='org.freedesktop.DBus',"
                                                "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                                    (mutter ? mutter_name : portal_name) + "'";
    slot = nullptr;
    if (sd_bus_add_match(bus_->get(), &slot, owner_match.c_str(), on_owner_changed, &closed_) >= 0) {
        owner_watch_.reset(slot);
    }
}

RemoteDesktop::~RemoteDesktop() {
    if (closed_ || !bus_->is_open()) return;
    const bool mutter = service_ == Service::mutter;
    auto stop = mutter ? bus_->new_call(mutter_name, session_path_.c_str(), mutter_session_interface, "Stop")
                       : bus_->new_call(portal_name, session_path_.c_str(), portal_session_interface, "Close");
    if (!stop) return;
    // Waited for: the events sent before it are handled, and the devices gone, before the process ends.
    if (auto stopped = bus_->call(stop->get(), 1000ms); !stopped) {
        log_error("remote desktop: closing the session: " + stopped.error().message);
    }
}

Result<MessagePtr> RemoteDesktop::notify(const char* member) {
    const bool mutter = service_ == Service::mutter;
    auto message = mutter ? bus_->new_call(mutter_name, session_path_.c_str(), mutter_session_interface, member)
                          : bus_->new_call(portal_name, portal_path, portal_interface, member);
    if (!message || mutter) return message;
    // The portal's calls name the session and carry an (empty) options dictionary first.
    if (sd_bus_message_append(message->get(), "o", session_path_.c_str()) < 0 ||
        sd_bus_message_open_container(message->get(), 'a', "{sv}") < 0 ||
        sd_bus_message_close_container(message->get()) < 0) {
        return Error{std::string("cannot build ") + member};
    }
    return message;
}

bool RemoteDesktop::send(sd_bus_message* message) { return !closed_ && bus_->send(message); }

bool RemoteDesktop::motion(double dx, double dy) {
    auto message = notify(service_ == Service::mutter ? "NotifyPointerMotionRelative" : "NotifyPointerMotion");
    return message && sd_bus_message_append(message->get(), "dd", dx, dy) >= 0 && send(message->get());
}

bool RemoteDesktop::button(std::uint32_t evdev_button, bool pressed) {
    auto message = notify("NotifyPointerButton");
    if (!message) return false;
    const auto code = static_cast<std::int32_t>(evdev_button);
    const int appended = service_ == Service::mutter
                             ? sd_bus_message_append(message->get(), "ib", code, static_cast<int>(pressed))
                             : sd_bus_message_append(message->get(), "iu", code, static_cast<std::uint32_t>(pressed));
    return appended >= 0 && send(message->get());
}

bool RemoteDesktop::scroll(bool vertical, std::int32_t steps) {
    auto message = notify("NotifyPointerAxisDiscrete");
    // Axis 0 is vertical, 1 horizontal, as wl_pointer numbers them.
    return message && sd_bus_message_append(message->get(), "ui", vertical ? 0u : 1u, steps) >= 0 &&
           send(message->get());
}

bool RemoteDesktop::keysym(std::uint32_t keysym, bool pressed) {
    auto message = notify("NotifyKeyboardKeysym");
    if (!message) return false;
    const int appended = service_ == Service::mutter
                             ? sd_bus_message_append(message->get(), "ub", keysym, static_cast<int>(pressed))
                             : sd_bus_message_append(message->get(), "iu", static_cast<std::int32_t>(keysym),
                                                     static_cast<std::uint32_t>(pressed));
    return appended >= 0 && send(message->get());
}

bool RemoteDesktop::alive() {
    if (closed_) return false;
    if (!bus_->process()) closed_ = true;
    return !closed_;
}

bool RemoteDesktop::sync(std::chrono::milliseconds limit) {
    if (!alive()) return false;
    const bool mutter = service_ == Service::mutter;
    auto get = bus_->new_call(mutter ? mutter_name : portal_name, mutter ? session_path_.c_str() : portal_path,
                              "org.freedesktop.DBus.Properties", "Get");
    if (!get) return false;
    if (sd_bus_message_append(get->get(), "ss", mutter ? mutter_session_interface : portal_interface,
                              mutter ? "SessionId" : "version") < 0) {
        return false;
    }
    return static_cast<bool>(bus_->call(get->get(), limit));
}

}  // namespace tovarek::platform::remote_desktop
