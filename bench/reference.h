#pragma once

#include <cstdint>
#include <memory>

namespace bench {

// The fair floor for a server of the agent's design: one thread that reads a phone's
// pointer_move frame, finds dx and dy, runs the agent's smoothing and acceleration, and posts
// the relative XTest motion with a flush, before it reads the next frame. No queue, no second
// thread. It serves one phone on an ephemeral 127.0.0.1 port and needs $DISPLAY.
struct ReferenceServer;
struct ReferenceServerDeleter {
    void operator()(ReferenceServer* server) const;
};
using ReferenceServerHandle = std::unique_ptr<ReferenceServer, ReferenceServerDeleter>;

// Throws std::runtime_error without a display or XTEST.
ReferenceServerHandle start_reference_server();
std::uint16_t reference_port(const ReferenceServer& server);

}  // namespace bench
