#pragma once

// The lock that makes this process the user's one running agent, and the way a second start
// asks the running one to show its window.

#include <memory>

#include "core/result.h"

namespace tovarek::platform {

// Held until it is released (at the latest when the process ends).
struct InstanceLock;

struct InstanceLockDeleter {
    void operator()(InstanceLock* lock) const;
};
using InstanceLockPtr = std::unique_ptr<InstanceLock, InstanceLockDeleter>;

// Takes the user's single-instance lock. Null when another agent of this user holds it; an
// error when no lock could be made at all (the caller may then go on without one).
Result<InstanceLockPtr> lock_single_instance();

// Asks the agent that holds the lock to bring its window to the front, through a socket beside
// the lock that only this user can reach. False when that agent could not be reached.
bool ask_running_instance_to_show();

// On the agent that holds the lock: whether another start asked for the window since the last
// call. Never blocks.
bool take_show_requests(InstanceLock& lock);

}  // namespace tovarek::platform
