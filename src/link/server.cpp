#include "link/server.h"

namespace tovarek {

boost::asio::awaitable<boost::system::error_code> run_server(SharedState, ServerPorts) {
    co_return boost::system::error_code{};
}

}  // namespace tovarek
