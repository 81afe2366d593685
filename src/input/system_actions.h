#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "protocol/script_vocabulary.h"
#include "platform/input_device.h"
#include "protocol/protocol.h"

namespace tovarek {

// The media key whose own event performs the action (volume, brightness and media), or nothing.
// Where the key cannot be posted, the action runs its key-code script instead.
std::optional<platform::MediaKey> media_key_for(SystemAction action);

// Whole seconds since the Unix epoch; 0 for a clock that reads earlier.
std::uint64_t seconds_since_epoch(std::chrono::system_clock::time_point now);

enum class MuteState { muted, unmuted };

// The state a mute toggle sets, from the answer to "output muted of (get volume settings)":
// unmuted exactly when the trimmed answer is "true" in any ASCII case; muted otherwise,
// a failed query included.
MuteState mute_toggle_target(const Result<std::string>& query_output);

// "set volume with output muted" or "set volume without output muted".
std::string set_mute_script(MuteState state);

// Whether an osascript failure (its status and output) is macOS refusing the script the
// Automation permission to send Apple events: error -1743, errAEEventNotPermitted.
bool refused_for_automation(std::string_view failure);

// What the window says then; its button opens Privacy & Security > Automation.
inline constexpr std::string_view automation_refused_text =
    "macOS did not let Tovarek run its script, so the mute toggle did nothing. Allow Tovarek in "
    "System Settings > Privacy & Security > Automation.";

// The keys an action presses; nothing for the screenshot and the mute toggle, which are
// not key presses.
std::optional<KeyAction> system_action_keys(SystemAction action);

}  // namespace tovarek
