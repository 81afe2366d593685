#include "input/actions.h"
#include "input/applescript.h"
#include "input/keys.h"

namespace tovarek {

// The whole text goes in one keystroke, as received: no change of case, no splitting.
void perform(InputWorker&, const ClientMessage::TextInput& message) {
    (void)perform_key_action(KeyAction{message.text, {}});
}

// One osascript run per backspace; a failing tap drops the rest of the message.
void perform(InputWorker&, const ClientMessage::DeleteBackward& message) {
    const KeyAction backspace{MacKeyCode::backspace, {}};
    for (std::uint64_t i = 0; i < message.count; ++i) {
        if (!perform_key_action(backspace)) return;
    }
}

}  // namespace tovarek
