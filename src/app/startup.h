#pragma once

#include <optional>
#include <string>

#include "core/shared_state.h"

namespace tovarek {

// The host name if it is valid UTF-8, else "Desktop".
std::string device_name_from(const std::optional<std::string>& host_name);

// The system's host name as raw bytes, or nothing when the query fails.
std::optional<std::string> query_host_name();

// Starts the detached server thread: it starts discovery, builds the runtime and runs
// the WebSocket server on it. Returns at once. Throws std::system_error when the thread
// cannot be created.
void start_server_thread(SharedState state);

}  // namespace tovarek
