#include "app/startup.h"

#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "core/utf8.h"
#include "core/log.h"
#include "link/server.h"
#include "presence/discovery.h"

namespace tovarek {
namespace {

void run_runtime(SharedState state) {
    namespace asio = boost::asio;
    // Discovery starts before the listener, so that a taken port does not hide the agent.
    try {
        spawn_discovery_responder(state);
    } catch (const std::system_error& error) {
        log_error(std::string("failed to spawn thread: ") + error.what());
        return;
    }

    const unsigned pool_size = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    asio::io_context runtime(static_cast<int>(pool_size));

    asio::co_spawn(runtime, run_server(std::move(state)),
                   [&runtime](std::exception_ptr, boost::system::error_code) {
                       // The server ended (bind or accept failed); shutting the runtime down
                       // cancels every handler, which closes its input queue.
                       runtime.stop();
                   });

    std::vector<std::thread> pool;
    try {
        for (unsigned i = 1; i < pool_size; ++i) pool.emplace_back([&runtime] { runtime.run(); });
    } catch (const std::system_error&) {
        // The runtime cannot be built: the window keeps running without a server.
        runtime.stop();
        for (auto& thread : pool) thread.join();
        return;
    }
    runtime.run();
    for (auto& thread : pool) thread.join();
}

}  // namespace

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

void start_server_thread(SharedState state) {
    std::thread(run_runtime, std::move(state)).detach();
}

}  // namespace tovarek
