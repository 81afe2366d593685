#include "input/sender.h"

#include <system_error>
#include <utility>

#include "core/log.h"
#include "core/process.h"
#include "input/channel.h"
#include "input/worker.h"
#include "platform/platform.h"

namespace tovarek {
namespace {

// The worker thread: performs the connection's messages in order until the handler
// has closed the queue and everything queued is done.
void run_input_worker(const std::shared_ptr<InputChannel>& channel, std::shared_ptr<Notices> notices) {
    InputWorker worker;
    worker.notices = std::move(notices);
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

InputSender::InputSender(std::shared_ptr<InputChannel> channel) : sender_(std::move(channel)) {}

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

Result<QueueRoom> InputSender::send(ClientMessage message) { return sender_->send(std::move(message)); }

void InputSender::when_drained(std::function<void()> wake) { sender_->when_drained(std::move(wake)); }

InputWorkers::~InputWorkers() { stop(); }

InputSender InputWorkers::start() {
    auto channel = std::make_shared<InputChannel>();
    std::vector<Worker> finished;
    std::lock_guard lock(mutex_);
    if (stopped_) throw std::system_error(std::make_error_code(std::errc::operation_canceled), "shutting down");
    // Threads of connections that have ended are joined here, so that they do not pile up.
    std::erase_if(workers_, [&](Worker& worker) {
        if (!worker.channel->ended()) return false;
        finished.push_back(std::move(worker));
        return true;
    });
    for (auto& worker : finished) worker.thread.join();
    workers_.push_back({std::thread(run_input_worker, channel, notices_), channel});
    return InputSender(std::move(channel));
}

void InputWorkers::stop(std::chrono::milliseconds child_grace) {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        workers.swap(workers_);
    }
    if (workers.empty()) return;
    for (auto& worker : workers) worker.channel->abandon();
    // A worker blocked on a child (a slow osascript) is freed by ending the child.
    const auto children_ended = end_children(child_grace);
    for (auto& worker : workers) worker.thread.join();
}

}  // namespace tovarek
