#include "app/startup.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "core/utf8.h"
#include "input/sender.h"
#include "link/server.h"
#include "presence/discovery.h"

namespace tovarek {

namespace asio = boost::asio;

std::string device_name_from(const std::optional<std::string>& host_name) {
    if (!host_name || !is_valid_utf8(*host_name)) return "Desktop";
    return *host_name;
}

std::optional<std::string> query_host_name() {
    // 255 bytes is the POSIX limit for host names on every system we run on.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    return std::string(buffer);
}

NetworkSide::NetworkSide(SharedState state)
    : discovery_(std::make_unique<DiscoveryResponder>(state)),
      workers_(std::make_shared<InputWorkers>()) {
    const unsigned pool_size = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    runtime_ = std::make_unique<asio::io_context>(static_cast<int>(pool_size));
    asio::co_spawn(*runtime_, run_server(std::move(state), workers_),
                   [runtime = runtime_.get()](std::exception_ptr, boost::system::error_code) {
                       // The server ended (bind or accept failed); stopping the runtime ends
                       // its threads, and stop() then drops every connection.
                       runtime->stop();
                   });
    try {
        for (unsigned i = 0; i < pool_size; ++i) pool_.emplace_back([runtime = runtime_.get()] { runtime->run(); });
    } catch (const std::system_error&) {
        stop();
        throw;
    }
}

NetworkSide::~NetworkSide() { stop(); }

void NetworkSide::stop() {
    if (runtime_) {
        runtime_->stop();
        for (auto& thread : pool_) thread.join();
        pool_.clear();
        // Destroying the runtime destroys the handlers still in it: their connections drop
        // without a close frame and their input queues close.
        runtime_.reset();
    }
    if (discovery_) discovery_->stop();
    if (workers_) workers_->stop();
}

}  // namespace tovarek
