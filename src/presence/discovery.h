#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/shared_state.h"

namespace tovarek {

// Starts the detached discovery thread, which binds UDP 0.0.0.0:port and answers
// discovery requests until the process ends. Returns at once.
// Throws std::system_error when the thread cannot be started.
void spawn_discovery_responder(SharedState state, std::uint16_t port = DISCOVERY_PORT);

// The answer datagram for one request, or nothing when the request is not a
// well-formed discovery request. host is the address the requester reaches us at.
std::optional<std::string> discovery_answer(std::string_view request, std::string_view host,
                                            std::string_view server_name);

}  // namespace tovarek
