#include "input/worker.h"

#include <type_traits>

namespace tovarek {

void InputWorker::handle(const ClientMessage& message) {
    std::visit(
        [this](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ClientMessage::Hello>) {
                // Already answered by the connection handler.
            }
        },
        message.kind);
}

void InputWorker::shortcut(const std::vector<std::string>&) {}

}  // namespace tovarek
