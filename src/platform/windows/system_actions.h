#pragma once

// What each of the phone's system actions does on Windows, as a Windows user expects it.

#include <cstdint>
#include <vector>

#include "platform/windows/key_tables.h"
#include "protocol/protocol.h"

namespace tovarek::windows {

// The first build of Windows 11, where the notification centre moved from Win+A to Win+N.
inline constexpr std::uint32_t first_windows_11_build = 22000;

struct SystemActionPlan {
    enum class Kind {
        keys,             // modifiers held in order around one key
        screenshot,       // a PNG in Pictures\Screenshots
        brightness_up,    // WMI, where the display lets it; else nothing (the window does not say so yet)
        brightness_down,
    };
    Kind kind = Kind::keys;
    std::vector<VirtualKey> modifiers;
    VirtualKey key = 0;
    bool operator==(const SystemActionPlan&) const = default;
};

// The plan for an action on the Windows build given (GetVersionEx's dwBuildNumber):
//   Mission Control: Task View (Win+Tab); Spotlight: Search (Win+S); dictation: Win+H;
//   Do Not Disturb: the notification centre, which holds the switch (Win+N on Windows 11,
//   Win+A, the Action Center, on Windows 10); app switching: Alt+Tab, Alt+Shift+Tab;
//   volume, mute and media: the keyboard's media keys.
SystemActionPlan system_action_plan(SystemAction action, std::uint32_t windows_build);

}  // namespace tovarek::windows
