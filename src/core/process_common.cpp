// What every system's child processes share: the wording of a failed start and the time limits.
#include "core/process.h"

#include <algorithm>

namespace tovarek {

std::string cannot_run(std::string_view program) { return "cannot run " + std::string(program); }

std::chrono::milliseconds child_limit_for_text(std::size_t bytes) {
    constexpr std::size_t per_byte_ms = 40;
    const std::size_t cap = static_cast<std::size_t>(std::chrono::milliseconds::max().count()) / per_byte_ms;
    return std::max(default_child_limit, std::chrono::milliseconds(std::min(bytes, cap) * per_byte_ms));
}

}  // namespace tovarek
