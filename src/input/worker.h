#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/notices.h"
#include "core/thread_check.h"
#include "protocol/protocol.h"
#include "platform/input_device.h"

namespace tovarek {

class InputChannel;

struct Vec2 {
    double x = 0;
    double y = 0;
};

// The state of one connection's input worker. Owned by its thread alone.
struct InputWorker {
    ThreadAffinity thread;
    platform::InputDevicePtr device;
    // The buttons this phone pressed and has not released, by platform::Button: released when
    // the phone goes, also mid-drag.
    std::array<bool, 3> held_buttons{};
    // The modifiers held from a button's press (the page's Control-drag) until its release or
    // until the phone goes.
    Modifiers held_modifiers;
    std::shared_ptr<Notices> notices;  // never null while the worker runs
    Vec2 pointer_remainder;
    Vec2 pointer_velocity;
    Vec2 scroll_remainder;
    double zoom_remainder = 0;
    std::u32string left_out_named;  // control characters the log has named as left out
    const InputChannel* channel = nullptr;  // the worker's queue, once it runs

    // Performs one message. Never fails toward the caller: failures are dropped.
    void handle(const ClientMessage& message);

    // Whether the agent is shutting down: a long action stops between its steps.
    bool stopping() const;

    // Whether the phone has gone: a long run of taps stops between its slices.
    bool phone_gone() const;
};

// The worker's loop: takes what the channel holds, a batch at a time, and performs it in
// arrival order until the channel is closed and drained. Pointer motion is flushed once per
// batch, and before any message that posts some other way, so that nothing overtakes it.
void perform_until_closed(InputChannel& channel, InputWorker& worker);

// Releases every button the worker's phone holds, then the modifiers held with them.
void release_held_buttons(InputWorker& worker);

}  // namespace tovarek
