#pragma once

// The way input goes on this system for one run of the agent, and what every phone's device
// shares on it (on Linux a remote-desktop session or the one virtual keyboard). The runtime
// makes it at start, stops it when it stops, and it ends what it holds when destroyed, after
// every device it made is gone.

#include <memory>
#include <string>
#include <vector>

#include "platform/input_device.h"

namespace tovarek::platform {

class InputRoute {
public:
    InputRoute() = default;
    InputRoute(const InputRoute&) = delete;
    InputRoute& operator=(const InputRoute&) = delete;
    virtual ~InputRoute() = default;

    // A device for one phone's input worker, called on that worker's thread. Null when none can
    // be made (no display, no XTEST, no CoreGraphics event source).
    virtual InputDevicePtr open_device() = 0;

    // Whether the system lets this process post input (macOS: the event-posting permission; on
    // Linux, whether the route can post). Asked afresh on every call; macOS may go on answering
    // yes for a permission switched off while the agent runs, until it restarts. Asked from the
    // window's thread; never waits for a phone's input.
    virtual bool input_allowed() = 0;

    // True where the desktop lets the agent's input reach only some applications: a Wayland
    // session whose compositor offers no virtual pointer and keyboard, where the input goes
    // through X11 and reaches only the applications running under Xwayland.
    virtual bool reaches_only_x11_applications() = 0;

    // What the window says about the way input goes where it is not the system's plain one, a
    // line each: the route ("Input: GNOME remote desktop"), whether a dialog waits for the
    // user's answer, the characters the keyboard layout cannot type. Empty elsewhere. Never waits.
    virtual std::vector<std::string> status_lines() = 0;

    // The agent is stopping: a dialog still waiting for the user's answer is given up at once,
    // and none is asked for again, so that no worker waits for one. Devices may still release
    // what they hold. Safe to call more than once.
    virtual void stop() = 0;
};

// The route of this system (on Linux chosen once here, from the session and what answers).
// Asks no one for anything: what needs the user's answer is asked for when a phone first needs it.
std::shared_ptr<InputRoute> open_input_route();

}  // namespace tovarek::platform
