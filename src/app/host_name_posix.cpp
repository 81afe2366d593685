#include "app/startup.h"

#include <unistd.h>

namespace tovarek {

std::optional<std::string> query_host_name() {
    // 255 bytes is the POSIX limit for host names on every system we run on.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    return std::string(buffer);
}

}  // namespace tovarek
