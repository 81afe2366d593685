#include "input/sender.h"

#include <thread>
#include <utility>

#include "core/log.h"
#include "input/channel.h"
#include "input/worker.h"
#include "platform/platform.h"

namespace tovarek {
namespace {

// The worker thread: performs the connection's messages in order until the handler
// has closed the queue and everything queued is done.
void run_input_worker(std::shared_ptr<InputChannel> channel) {
    InputWorker worker;
    worker.device = platform::open_input_device();
    if (!worker.device) {
        // Gone before the message is written, so that every later send fails.
        channel->close_receiving();
        log_error("Failed creating event source");
        return;
    }
    perform_until_closed(*channel, worker);
    // A phone that vanished mid-drag must not leave the button held down.
    platform::release_held_buttons(*worker.device);
    channel->close_receiving();
}

}  // namespace

InputSender::InputSender() : sender_(std::make_shared<InputChannel>()) {
    std::thread(run_input_worker, sender_).detach();
}

InputSender::~InputSender() {
    if (sender_) sender_->close_sending();
}

InputSender::InputSender(InputSender&& other) noexcept = default;

InputSender& InputSender::operator=(InputSender&& other) noexcept {
    if (this != &other) {
        if (sender_) sender_->close_sending();
        sender_ = std::move(other.sender_);
    }
    return *this;
}

std::optional<std::string> InputSender::send(ClientMessage message) {
    return sender_->send(std::move(message));
}

}  // namespace tovarek
