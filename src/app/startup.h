#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/shared_state.h"
#include "platform/input_route.h"

namespace boost::asio {
class io_context;
}

namespace tovarek {

class DiscoveryResponder;
class InputWorkers;

// The host name if it is valid UTF-8, else "Desktop".
std::string device_name_from(const std::optional<std::string>& host_name);

// The system's host name as raw bytes (on Windows its DNS host name in UTF-8), or nothing when the
// query fails. Each system's in its own source (host_name_posix.cpp, host_name_windows.cpp).
std::optional<std::string> query_host_name();

// The agent's network side and the owner of its threads:
// - the discovery thread, which answers discovery requests until stop();
// - the runtime's threads, each running an event loop of its own (the first of them is the
//   server thread, whose loop also runs the accept loop); connections are spread over the loops
//   in turn. They end when the runtime is stopped, or by themselves when the server fails;
// - through InputWorkers, one input worker thread per connection that was let in; each ends
//   once its connection is gone and its queue is done, or at stop(), which drops what is
//   queued and ends a child process still running (SIGTERM, then SIGKILL after a short grace).
// Discovery starts before the listener, so that a taken port does not hide the agent.
class NetworkSide {
public:
    // Starts every thread and returns at once; the input workers post through input, which
    // stop() stops. Throws std::system_error when a thread cannot be started (none is left
    // running then).
    NetworkSide(SharedState state, std::shared_ptr<platform::InputRoute> input);
    ~NetworkSide();
    NetworkSide(const NetworkSide&) = delete;
    NetworkSide& operator=(const NetworkSide&) = delete;

    // Stops and joins every thread above, in that order. Safe to call more than once.
    void stop();

private:
    std::unique_ptr<DiscoveryResponder> discovery_;
    std::shared_ptr<InputWorkers> workers_;
    // One single-threaded loop per thread: a frame is then read, decoded and queued by one
    // thread, where a loop shared by several threads wakes a second one for almost every frame.
    std::vector<std::unique_ptr<boost::asio::io_context>> runtime_;
    std::vector<std::thread> pool_;
};

}  // namespace tovarek
