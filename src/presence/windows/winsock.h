#pragma once

namespace tovarek::windows {

// Starts Winsock for this process, once; the sockets of presence/ need it before their first call.
// Asio starts it too for its own sockets; Winsock counts the starts.
void start_winsock();

}  // namespace tovarek::windows
