#include "app/startup.h"

#include <algorithm>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/port_problem.h"
#include "core/log.h"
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

NetworkSide::NetworkSide(SharedState state, std::shared_ptr<platform::InputRoute> input)
    : discovery_(std::make_unique<DiscoveryResponder>(state)),
      workers_(std::make_shared<InputWorkers>(state.notices, std::move(input))) {
    const unsigned pool_size = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    ConnectionLoops loops;
    for (unsigned i = 0; i < pool_size; ++i) {
        // A concurrency hint of 1: the loop never wakes another thread for the work it finds.
        runtime_.push_back(std::make_unique<asio::io_context>(1));
        loops.push_back(runtime_.back()->get_executor());
    }
    const auto listen_problem = state.listen_problem;
    asio::co_spawn(*runtime_.front(), run_server(std::move(state), workers_, websocket_port, {}, std::move(loops)),
                   [this, listen_problem](std::exception_ptr, boost::system::error_code ec) {
                       // The server ended (bind or accept failed); stopping the runtime ends
                       // its threads, and stop() then drops every connection.
                       for (auto& loop : runtime_) loop->stop();
                       if (!ec) return;
                       // Said at once, then again with the holder's name when the system gives it.
                       listen_problem->set(port_problem_text(ec, websocket_port, std::nullopt));
                       const std::string text = port_problem_text(ec, websocket_port, port_holder(websocket_port));
                       listen_problem->set(text);
                       log_error(text);
                   });
    try {
        for (auto& loop : runtime_) {
            pool_.emplace_back([loop = loop.get()] {
                // Kept running without work: connections come and go.
                const auto busy = asio::make_work_guard(*loop);
                loop->run();
            });
        }
    } catch (const std::system_error&) {
        stop();
        throw;
    }
}

NetworkSide::~NetworkSide() { stop(); }

void NetworkSide::stop() {
    for (auto& loop : runtime_) loop->stop();
    for (auto& thread : pool_) thread.join();
    pool_.clear();
    // Destroying the loops destroys the handlers still in them: their connections drop
    // without a close frame and their input queues close.
    runtime_.clear();
    if (discovery_) discovery_->stop();
    if (workers_) workers_->stop();
}

}  // namespace tovarek
