// POSIX: the port's holder as lsof or ss name it.
#include "app/port_problem.h"

#include <chrono>
#include <vector>

#include "core/process.h"

namespace tovarek {

std::optional<std::string> port_holder(std::uint16_t port) {
    // Short limits: the message is due within a couple of seconds, with or without the holder.
    const ChildWatch watch{.limit = std::chrono::milliseconds(700)};
    const std::string text = std::to_string(port);
    if (const auto lsof = run_child_for_output({"lsof", "-nP", "-iTCP:" + text, "-sTCP:LISTEN", "-Fpc"}, watch)) {
        if (auto holder = holder_from_lsof(lsof->output)) return holder;
    }
    if (const auto ss = run_child_for_output({"ss", "-Hltnp", "sport = :" + text}, watch)) {
        return holder_from_ss(ss->output);
    }
    return std::nullopt;
}

}  // namespace tovarek
