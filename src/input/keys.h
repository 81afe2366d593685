#pragma once

// How the phone's key names become key actions: named keys, single characters and the
// modifier names of a shortcut.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/keys.h"
#include "core/result.h"
#include "input/worker.h"

namespace tovarek {

// A copy with the ASCII letters A-Z lowered; every other byte, non-ASCII too, unchanged.
std::string ascii_lower(std::string_view text);

// The macOS virtual key code of a named key ("up", "tab", "enter", "=", ...), matched
// exactly; callers lower the name first.
std::optional<MacKeyCode> macos_key_code(std::string_view name);

// The modifier a lowered shortcut key names ("cmd", "alt", "ctrl", "shift", ...), if any.
std::optional<Modifier> modifier_named(std::string_view name);

// The modifiers a page's button holds, named as in a shortcut: each once, in the order named;
// names of no modifier are left out.
Modifiers modifiers_named(const std::vector<std::string>& names);

// A key name with modifiers: a named key as its key code, a single ASCII character as a
// keystroke (lowered). Nothing for any other name.
std::optional<KeyAction> key_action(std::string_view key, Modifiers modifiers);

// A shortcut's key list: the modifiers in order, and the last key that is not a modifier
// as the key. Nothing when that key is missing or has no action.
std::optional<KeyAction> shortcut_action(const std::vector<std::string>& keys);

// The keys of one zoom step on this system: in for a positive step, out otherwise.
KeyAction zoom_keys(std::int64_t step);

// Posts a key action on the worker's device: a key code as one key press, text as typed text,
// each with its modifiers. An error when the worker has no device or the keys were not sent.
Result<void> perform_key_action(InputWorker& worker, const KeyAction& action);

// One press and release of a key name, without modifiers. An error when the name has no
// key or the key could not be sent.
Result<void> send_macos_key_tap(InputWorker& worker, std::string_view key);

}  // namespace tovarek
