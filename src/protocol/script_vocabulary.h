#pragma once

// The volume scripts of the mute toggle, the one thing the agent still hands osascript: the agent
// runs them (macOS's own osascript, or the Linux helper that stands in for it, which reads them
// back), so their texts are written here once and the two sides cannot drift apart. Keys never
// become scripts. Header-only.

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace tovarek {

enum class VolumeScript {
    query_muted,  // answers "true" or "false"
    mute,
    unmute,
};

inline constexpr std::array<std::pair<VolumeScript, std::string_view>, 3> volume_scripts{{
    {VolumeScript::query_muted, "output muted of (get volume settings)"},
    {VolumeScript::mute, "set volume with output muted"},
    {VolumeScript::unmute, "set volume without output muted"},
}};

static_assert(volume_scripts[static_cast<std::size_t>(VolumeScript::unmute)].first == VolumeScript::unmute);

constexpr std::string_view volume_script_text(VolumeScript script) {
    return volume_scripts[static_cast<std::size_t>(script)].second;
}

}  // namespace tovarek
