#pragma once

// The per-user named objects that make one agent per user: a mutex held while the agent runs, and
// an event that a second start signals to bring the first one's window to the front.

#include <memory>
#include <string>

#include "core/result.h"

namespace tovarek::windows {

// "Local\Tovarek.<what>.<the user's SID>": the session's namespace, one name per user, so that
// two users of one machine (fast user switching, runas) each have their own agent.
Result<std::wstring> user_object_name(const std::wstring& what);

class InstanceObjects {
public:
    // Takes the user's instance mutex. Null when another agent of this user holds it; an error
    // when the objects could not be made at all.
    static Result<std::unique_ptr<InstanceObjects>> take();
    ~InstanceObjects();
    InstanceObjects(const InstanceObjects&) = delete;
    InstanceObjects& operator=(const InstanceObjects&) = delete;

    // Whether a later start asked for the window since the last call. Never blocks.
    bool take_show_request();

private:
    InstanceObjects(void* mutex, void* show_event) : mutex_(mutex), show_event_(show_event) {}
    void* mutex_;
    void* show_event_;
};

// From a later start: signals the running agent's show event, and lets that agent take the
// foreground (Windows gives it only to a process the user just worked with). False when no agent
// of this user is there to ask.
bool signal_running_instance();

}  // namespace tovarek::windows
