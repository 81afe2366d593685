#pragma once

// One function per message kind; InputWorker::handle picks the one that fits.
// Each drops its own failures and returns nothing.

#include "input/worker.h"
#include "protocol/protocol.h"

namespace tovarek {

void perform(InputWorker& worker, const ClientMessage::Hello& message);
void perform(InputWorker& worker, const ClientMessage::PointerMove& message);
void perform(InputWorker& worker, const ClientMessage::Scroll& message);
void perform(InputWorker& worker, const ClientMessage::Zoom& message);
void perform(InputWorker& worker, const ClientMessage::MouseButton& message);
void perform(InputWorker& worker, const ClientMessage::KeyTap& message);
void perform(InputWorker& worker, const ClientMessage::Shortcut& message);
void perform(InputWorker& worker, const ClientMessage::TextInput& message);
void perform(InputWorker& worker, const ClientMessage::DeleteBackward& message);
void perform(InputWorker& worker, const ClientMessage::SystemAction& message);

}  // namespace tovarek
