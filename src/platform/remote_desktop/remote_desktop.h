#pragma once

// One remote-desktop session on the session bus, through which the pointer and keys go: mutter's
// own interface (GNOME; no dialog), or the desktop portal's (any desktop whose portal backend
// has it; asks the user). Both take the same events with slightly different calls.

#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "platform/dbus/bus.h"

namespace tovarek::platform::remote_desktop {

enum class Service { mutter, portal };

inline constexpr const char* mutter_name = "org.gnome.Mutter.RemoteDesktop";
inline constexpr const char* mutter_path = "/org/gnome/Mutter/RemoteDesktop";
inline constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
inline constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
inline constexpr const char* portal_interface = "org.freedesktop.portal.RemoteDesktop";

class RemoteDesktop {
public:
    // A started session on mutter's interface. An error when mutter is absent or refuses.
    static Result<std::unique_ptr<RemoteDesktop>> open_mutter();

    // Takes over a session that is already started; watches for its end.
    RemoteDesktop(std::unique_ptr<dbus::Bus> bus, Service service, std::string session_path);
    // Ends the session, so that the desktop drops its devices (and stops showing that it is used).
    ~RemoteDesktop();
    RemoteDesktop(const RemoteDesktop&) = delete;
    RemoteDesktop& operator=(const RemoteDesktop&) = delete;

    Service service() const { return service_; }

    // The events. Each is sent at once and waits for nothing; false when the connection broke.
    bool motion(double dx, double dy);
    bool button(std::uint32_t evdev_button, bool pressed);
    // Whole wheel steps; positive steps scroll down (vertical) or right (horizontal).
    bool scroll(bool vertical, std::int32_t steps);
    bool keysym(std::uint32_t keysym, bool pressed);

    // Reads what the bus sent meanwhile. False once the session was closed by the desktop (the
    // user revoked it, the compositor restarted) or the bus went away.
    bool alive();

    // Waits until the desktop has handled every event sent so far: a call that needs an answer
    // goes the same way as the events, so its answer comes after theirs.
    bool sync(std::chrono::milliseconds limit = std::chrono::seconds(2));

private:
    Result<dbus::MessagePtr> notify(const char* member);
    bool send(sd_bus_message* message);

    std::unique_ptr<dbus::Bus> bus_;
    Service service_;
    std::string session_path_;
    dbus::SlotPtr closed_watch_;
    dbus::SlotPtr owner_watch_;
    bool closed_ = false;
};

}  // namespace tovarek::platform::remote_desktop
