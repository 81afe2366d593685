#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "protocol/script_vocabulary.h"
#include "platform/input_device.h"
#include "protocol/protocol.h"

namespace tovarek {

// The media key whose own event performs the action (volume, brightness and media), or nothing.
// Where the key cannot be posted, the action posts its key combination (system_action_keys) instead.
std::optional<platform::MediaKey> media_key_for(SystemAction action);

enum class MuteState { muted, unmuted };

// The state a mute toggle sets, from the answer to "output muted of (get volume settings)":
// unmuted exactly when the trimmed answer is "true" in any ASCII case; muted otherwise,
// a failed query included.
MuteState mute_toggle_target(const Result<std::string>& query_output);

// "set volume with output muted" or "set volume without output muted".
std::string set_mute_script(MuteState state);

// The keys an action presses; nothing for the screenshot and the mute toggle, which are
// not key presses.
std::optional<KeyAction> system_action_keys(SystemAction action);

}  // namespace tovarek
