#pragma once

// Keys and text through the remote-desktop session: keysyms, which the desktop places on its own
// layout's keys. What the layout lacks is left out and named, never typed as something else.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/remote_desktop/remote_desktop.h"
#include "core/keys.h"

namespace tovarek::platform::remote_desktop {

struct KeyPlan {
    std::vector<std::uint32_t> modifiers;  // keysyms held around the keys, in order of pressing
    std::vector<std::uint32_t> keys;       // keysyms tapped, in order
    std::vector<std::string> skipped;      // characters the layout lacks, each once, in order
};

// What to send for an action, given which keysyms the layout types. A key code or modifier
// without a key in the layout fails the whole action; characters without one are skipped.
Result<KeyPlan> plan_keys(const KeyAction& action, const std::function<bool(std::uint32_t)>& layout_types);

// Plans and sends an action through the session of service: a key with modifiers, or text
// (characters the layout lacks left out, logged once and named in the window's route lines).
Result<void> perform_key_action(Service service, const KeyAction& action);

// Types text with no modifiers held.
Result<void> type_text(Service service, const std::string& text);

// Taps BackSpace count times, all through the session at once.
Result<void> delete_backward(Service service, std::uint64_t count);

}  // namespace tovarek::platform::remote_desktop
