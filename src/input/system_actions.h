#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/protocol.h"
#include "platform/platform.h"

namespace tovarek {

// The media key whose own event performs the action (volume, brightness and media), or nothing.
// Where the key cannot be posted, the action runs its key-code script instead.
std::optional<platform::MediaKey> media_key_for(SystemAction action);

// "{home}/Desktop/brisolde-{seconds}.png". No directory is created.
std::string screenshot_path(std::string_view home, std::uint64_t seconds);

// The HOME value, or "." when it is unset or not valid UTF-8.
std::string home_directory(const char* home_variable);

// Whole seconds since the Unix epoch; 0 for a clock that reads earlier.
std::uint64_t seconds_since_epoch(std::chrono::system_clock::time_point now);

enum class MuteState { muted, unmuted };

// The state a mute toggle sets, from the answer to "output muted of (get volume settings)":
// unmuted exactly when the trimmed answer is "true" in any ASCII case; muted otherwise,
// a failed query included.
MuteState mute_toggle_target(const std::optional<std::string>& query_output);

// "set volume with output muted" or "set volume without output muted".
std::string set_mute_script(MuteState state);

}  // namespace tovarek
