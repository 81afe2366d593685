#include "presence/windows/winsock.h"

#include <winsock2.h>

namespace tovarek::windows {

void start_winsock() {
    // Kept started for the rest of the run: sockets may be made from any thread until the end.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

}  // namespace tovarek::windows
