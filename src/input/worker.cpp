#include "input/worker.h"

#include <variant>
#include <vector>

#include "input/actions.h"
#include "input/channel.h"

namespace tovarek {

void InputWorker::handle(const ClientMessage& message) {
    thread.check("an input worker's state");
    std::visit([this](const auto& kind) { perform(*this, kind); }, message.kind);
}

bool InputWorker::stopping() const { return channel != nullptr && channel->abandoned(); }

void perform_until_closed(InputChannel& channel, InputWorker& worker) {
    platform::prepare_input_thread();
    worker.channel = &channel;
    std::vector<ClientMessage> batch;
    while (channel.receive_all(batch)) {
        for (const ClientMessage& message : batch) {
            // Shutting down: the rest of the batch is dropped, as the queue was.
            if (channel.abandoned()) break;
            const bool moves = std::holds_alternative<ClientMessage::PointerMove>(message.kind);
            if (!moves && worker.device) worker.device->flush();
            worker.handle(message);
            // While the connection waits for room, every message done counts at once.
            if (channel.sender_waits()) channel.performed(message);
        }
        if (worker.device) worker.device->flush();
    }
}

// The connection answers hellos itself and never queues one.
void perform(InputWorker&, const ClientMessage::Hello&) {}

}  // namespace tovarek
