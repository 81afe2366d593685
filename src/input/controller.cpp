#include "input/controller.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "input/channel.h"
#include "input/worker.h"
#include "platform/platform.h"

namespace tovarek {
namespace {

// The worker thread: performs the connection's messages in order until the handler
// has closed the queue and everything queued is done.
void run_input_worker(std::shared_ptr<InputChannel> channel) {
    InputWorker worker;
    worker.input = platform::create_input();
    if (!worker.input) {
        // Gone before the message is written, so that every later send fails.
        channel->close_receiving();
        std::fputs("Failed creating event source\n", stderr);
        return;
    }
    while (auto message = channel->receive()) worker.handle(*message);
    // A phone that vanished mid-drag must not leave the button held down.
    platform::release_held_buttons(*worker.input);
    channel->close_receiving();
}

}  // namespace

InputController::InputController() : sender_(std::make_shared<InputChannel>()) {
    std::thread(run_input_worker, sender_).detach();
}

InputController::~InputController() {
    if (sender_) sender_->close_sending();
}

InputController::InputController(InputController&& other) noexcept = default;

InputController& InputController::operator=(InputController&& other) noexcept {
    if (this != &other) {
        if (sender_) sender_->close_sending();
        sender_ = std::move(other.sender_);
    }
    return *this;
}

std::optional<std::string> InputController::send(ClientMessage message) {
    return sender_->send(std::move(message));
}

}  // namespace tovarek
