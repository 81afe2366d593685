#include "core/log.h"

#include <unistd.h>

#include <string>

namespace tovarek {

void log_error(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    std::string_view rest = whole;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) return;  // nowhere to report that reporting failed
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace tovarek
