#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/notices.h"
#include "core/result.h"
#include "input/channel.h"
#include "platform/input_route.h"
#include "protocol/protocol.h"

namespace tovarek {

// The sending end of one connection's input queue. Destroying it closes the queue, and the
// worker then performs what is still queued and ends.
class InputSender {
public:
    explicit InputSender(std::shared_ptr<InputChannel> channel);
    ~InputSender();
    InputSender(InputSender&&) noexcept;
    InputSender& operator=(InputSender&&) noexcept;
    InputSender(const InputSender&) = delete;
    InputSender& operator=(const InputSender&) = delete;

    // Queues without waiting. Full when the queue has reached its bound: send no more until
    // when_drained's wake. Fails only when the worker has already ended.
    Result<QueueRoom> send(ClientMessage message);

    // wake is called once, from any thread, when the worker has drained the queue below half
    // of its bound or has ended.
    void when_drained(std::function<void()> wake);

private:
    std::shared_ptr<InputChannel> sender_;
};

// Owns the input worker threads of every connection: one thread per connection that was let
// in, each ending by itself once its queue is closed and drained and its input device is gone.
// Ended workers are joined by a thread of its own, so that no caller of start() (a runtime
// thread) ever waits for another worker; the rest are joined at stop.
class InputWorkers {
public:
    // notices: where the workers tell the window what the user should know. Throws
    // std::system_error when the joining thread cannot be started.
    // route: where the workers' devices come from; stopped at stop().
    explicit InputWorkers(std::shared_ptr<Notices> notices = std::make_shared<Notices>(),
                          std::shared_ptr<platform::InputRoute> route = platform::open_input_route());
    ~InputWorkers();
    InputWorkers(const InputWorkers&) = delete;
    InputWorkers& operator=(const InputWorkers&) = delete;

    // Starts a worker with a queue of its own. Throws std::system_error when the thread cannot
    // be started, or after stop.
    InputSender start();

    // Shutdown: queued input is dropped, child processes still running get SIGTERM and, after
    // child_grace, SIGKILL, and every worker is joined. Safe to call more than once.
    void stop(std::chrono::milliseconds child_grace = std::chrono::milliseconds(300));

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<InputChannel> channel;
    };

    // One worker thread, from start to end.
    void run(const std::shared_ptr<InputChannel>& channel);
    // The joining thread: joins each worker once it has ended, until stop.
    void join_ended();

    std::shared_ptr<Notices> notices_;
    std::shared_ptr<platform::InputRoute> route_;
    std::mutex mutex_;
    std::condition_variable worker_ended_;
    std::vector<Worker> workers_;
    // The queues of workers that ended and are not joined yet, each named once by its worker
    // as its last act; a worker's queue alone cannot tell it, since it closes before that.
    std::vector<const InputChannel*> ended_;
    bool stopped_ = false;
    std::thread joiner_;
};

}  // namespace tovarek
