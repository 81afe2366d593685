#pragma once

#include <string>
#include <vector>

#include "core/thread_check.h"
#include "protocol/protocol.h"
#include "platform/platform.h"

namespace tovarek {

struct Vec2 {
    double x = 0;
    double y = 0;
};

// The state of one connection's input worker. Owned by its thread alone.
struct InputWorker {
    ThreadAffinity thread;
    platform::InputDevicePtr device;
    Vec2 pointer_remainder;
    Vec2 pointer_velocity;
    Vec2 scroll_remainder;
    double zoom_remainder = 0;

    // Performs one message. Never fails toward the caller: failures are dropped.
    void handle(const ClientMessage& message);

    // Performs a key list as one shortcut; the outcome is dropped.
    void shortcut(const std::vector<std::string>& keys);
};

}  // namespace tovarek
