#include "input/sender.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/log.h"
#include "core/process.h"
#include "input/channel.h"
#include "input/worker.h"

namespace tovarek {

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

InputWorkers::InputWorkers(std::shared_ptr<Notices> notices, std::shared_ptr<platform::InputRoute> route)
    : notices_(std::move(notices)), route_(std::move(route)) {
    joiner_ = std::thread([this] { join_ended(); });
}

InputWorkers::~InputWorkers() { stop(); }

// The worker thread: performs the connection's messages in order until the handler has closed
// the queue and everything queued is done.
void InputWorkers::run(const std::shared_ptr<InputChannel>& channel) {
    {
        InputWorker worker;
        worker.notices = notices_;
        worker.device = route_->open_device();
        if (!worker.device) {
            // Gone before the message is written, so that every later send fails.
            channel->close_receiving();
            log_error("Failed creating event source");
        } else {
            perform_until_closed(*channel, worker);
            // A phone that vanished mid-drag must not leave the button held down.
            release_held_buttons(worker);
            // The device is closed before the worker counts as ended.
            worker.device.reset();
            channel->close_receiving();
        }
    }
    std::lock_guard lock(mutex_);
    ended_.push_back(channel.get());
    worker_ended_.notify_one();
}

void InputWorkers::join_ended() {
    std::unique_lock lock(mutex_);
    while (true) {
        worker_ended_.wait(lock, [this] { return stopped_ || !ended_.empty(); });
        if (stopped_) return;  // stop() joins the rest
        // Only the workers that said so: a queue closes just before its worker says it ended,
        // and a worker taken early would be counted again later, keeping this loop awake.
        // Each named worker is in the list: it was added before its thread could get the lock.
        std::vector<Worker> finished;
        std::erase_if(workers_, [&](Worker& worker) {
            if (std::find(ended_.begin(), ended_.end(), worker.channel.get()) == ended_.end()) return false;
            finished.push_back(std::move(worker));
            return true;
        });
        ended_.clear();
        lock.unlock();
        // Each has returned from run() or is about to: the joins are short, and no one waits for them.
        for (auto& worker : finished) worker.thread.join();
        lock.lock();
    }
}

InputSender InputWorkers::start() {
    auto channel = std::make_shared<InputChannel>();
    std::lock_guard lock(mutex_);
    if (stopped_) throw std::system_error(std::make_error_code(std::errc::operation_canceled), "shutting down");
    workers_.push_back({std::thread([this, channel] { run(channel); }), channel});
    return InputSender(std::move(channel));
}

void InputWorkers::stop(std::chrono::milliseconds child_grace) {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        workers.swap(workers_);
        worker_ended_.notify_one();
    }
    if (joiner_.joinable()) joiner_.join();
    // A worker waiting for the user's answer to a dialog is not kept waiting.
    if (route_) route_->stop();
    if (workers.empty()) return;
    for (auto& worker : workers) worker.channel->abandon();
    // A worker blocked on a child (a slow osascript) is freed by ending the child.
    const auto children_ended = end_children(child_grace);
    for (auto& worker : workers) worker.thread.join();
}

}  // namespace tovarek
