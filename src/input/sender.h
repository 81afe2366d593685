#pragma once

#include <memory>
#include "core/result.h"
#include "protocol/protocol.h"

namespace tovarek {

struct InputChannel;

// The sending end of one connection's input queue. Constructing it starts the
// connection's worker thread; destroying it closes the queue, and the worker then
// performs what is still queued and ends.
class InputSender {
public:
    // Throws std::system_error when the worker thread cannot be started.
    InputSender();
    ~InputSender();
    InputSender(InputSender&&) noexcept;
    InputSender& operator=(InputSender&&) noexcept;
    InputSender(const InputSender&) = delete;
    InputSender& operator=(const InputSender&) = delete;

    // Queues without waiting. Fails only when the worker has already ended.
    Result<void> send(ClientMessage message);

private:
    std::shared_ptr<InputChannel> sender_;
};

}  // namespace tovarek
