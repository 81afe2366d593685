#include "input/worker.h"

#include "input/actions.h"

namespace tovarek {

void InputWorker::handle(const ClientMessage& message) {
    thread.check("an input worker's state");
    std::visit([this](const auto& kind) { perform(*this, kind); }, message.kind);
}

// The hello has already been answered by the connection handler.
void perform(InputWorker&, const ClientMessage::Hello&) {}

}  // namespace tovarek
