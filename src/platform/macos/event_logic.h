#pragma once

// macOS: what the CoreGraphics events carry, as plain functions without Apple headers, so that
// the unit tests run them on every system. input.mm reads the system's state, calls these and
// posts what they return.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

#include "platform/input_device.h"

namespace tovarek::platform::macos {

// Global display coordinates, in points: origin at the top left of the main display, y down.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A display's bounds in the same space (CGDisplayBounds).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Where a relative move lands: the pointer cut to whole points, moved by (dx, dy), and kept on
// the displays: a target on none of them goes to the nearest point of the nearest display (the
// earlier one on a tie, and the main display comes first). With no display known the target is
// left as it is.
Point pointer_target(Point from, std::int32_t dx, std::int32_t dy, std::span<const Rect> displays);

// The mouse event a move posts: a plain move, or a drag of the first held button in the order
// left, right, middle (middle drags with the "other" drag event).
enum class MotionType { moved, left_dragged, right_dragged, other_dragged };

struct Motion {
    MotionType type = MotionType::moved;
    Button button = Button::left;  // the dragged button; left for a plain move
    Point to;
    std::int64_t click_state = 0;  // a drag carries its button's last press count; 0 for a move
    std::int32_t delta_x = 0;      // the motion as asked, also at a display's edge
    std::int32_t delta_y = 0;
    bool operator==(const Motion&) const = default;
};

// held and last_counts are indexed by Button.
Motion plan_motion(Point from, std::int32_t dx, std::int32_t dy, std::span<const Rect> displays,
                   const std::array<bool, 3>& held, const std::array<std::int64_t, 3>& last_counts);

// A media key as the keyboard posts it: an NSEventTypeSystemDefined event of subtype 8
// (NX_SUBTYPE_AUX_CONTROL_BUTTONS) whose data1 holds the key type (NX_KEYTYPE_*) in bits 16 and
// up and the key state in bits 8 to 15: 0xA (NX_KEYDOWN) pressed, 0xB (NX_KEYUP) released.
inline constexpr short media_key_subtype = 8;
inline constexpr int key_down_state = 0xA;
inline constexpr int key_up_state = 0xB;

// NX_KEYTYPE_SOUND_UP 0, SOUND_DOWN 1, BRIGHTNESS_UP 2, BRIGHTNESS_DOWN 3, PLAY 16, NEXT 17,
// PREVIOUS 18 (IOKit/hidsystem/ev_keymap.h).
int media_key_type(MediaKey key);

struct MediaKeyEvent {
    long data1 = 0;
    unsigned long modifier_flags = 0;  // the key state << 8, as the keyboard's own events carry it
    bool operator==(const MediaKeyEvent&) const = default;
};

// The press, then the release.
std::array<MediaKeyEvent, 2> media_key_events(MediaKey key);

// The brightness keys' codes (144 and 145) are no virtual key codes of HIToolbox's Events.h: a key
// event with them does nothing. Posted as the keyboard's media keys instead; nothing for any
// other key.
std::optional<MediaKey> media_key_instead_of(MacKeyCode key);

// The modifier flags a key event carries (CGEventFlags, CGEventTypes.h): kCGEventFlagMaskShift,
// ...Control, ...Alternate (option), ...Command and ...SecondaryFn.
inline constexpr std::uint64_t flag_shift = 1u << 17;
inline constexpr std::uint64_t flag_control = 1u << 18;
inline constexpr std::uint64_t flag_option = 1u << 19;
inline constexpr std::uint64_t flag_command = 1u << 20;
inline constexpr std::uint64_t flag_fn = 1u << 23;

// The flags of a modifier list; a modifier named twice counts once.
std::uint64_t key_flags(const Modifiers& modifiers);

// The virtual key codes (HIToolbox Events.h) that typing uses besides the named keys.
inline constexpr std::uint16_t return_key_code = 36;    // kVK_Return
inline constexpr std::uint16_t tab_key_code = 48;       // kVK_Tab
inline constexpr std::uint16_t backspace_key_code = 51;  // kVK_Delete
// The key a Unicode string rides on where no key of its own is pressed: kVK_ANSI_A. The string
// replaces what the key would type; it never carries modifiers, since an application that reads
// the key code instead would see whatever that key is in the user's layout.
inline constexpr std::uint16_t carrier_key_code = 0;

// The modifier keys (kVK_Command, kVK_Control, kVK_Option, kVK_Shift, kVK_Function), in the order
// of Modifier. A modifier key's event is a flags-changed event: its press sets its flag and its
// release clears it.
inline constexpr std::array<std::uint16_t, 5> modifier_key_codes{55, 59, 58, 56, 63};
inline constexpr std::array<std::uint64_t, 5> modifier_flags{flag_command, flag_control, flag_option, flag_shift,
                                                             flag_fn};

// The flag of a modifier key, or 0 for any other key.
std::uint64_t modifier_key_flag(std::uint16_t key_code);

// Whether a real keyboard's event for the key carries the secondary-fn flag: the arrow keys, the
// navigation keys (Help, Forward Delete, Home, End, Page Up, Page Down) and the F keys. The
// system's own shortcuts on them (Control+Up for Mission Control) look for it.
bool carries_fn(std::uint16_t key_code);

// One key event as posted: its flags replace the source's state.
struct KeyEvent {
    std::uint16_t key_code = carrier_key_code;
    bool down = true;
    std::uint64_t flags = 0;
    std::u16string text;  // the Unicode string, on text strokes only
    bool operator==(const KeyEvent&) const = default;
};

// One key press and release with modifiers held: key_code with text (at most max_unicode_units,
// never half a surrogate pair or a grapheme cut where it fits) as its Unicode string, or, with
// no text, key_code as it stands.
struct KeyStroke {
    std::uint16_t key_code = carrier_key_code;
    std::u16string text;
    std::uint64_t flags = 0;  // the modifiers held: key_flags
    bool operator==(const KeyStroke&) const = default;
};

// The events of a stroke, as a keyboard makes them: each modifier key pressed (in Modifier's
// order), the key pressed and released, the modifier keys released in reverse. Each event's
// flags are the modifiers down at that moment, plus fn on keys that carry it. A stroke of a
// modifier key itself (fn for Dictation) sets its flag on the press and clears it on the release.
std::vector<KeyEvent> key_events(const KeyStroke& stroke);

// The modifier keys' events that go from the modifiers held around clicks (held, as key_flags) to
// those wanted: the keys no longer wanted released in reverse of Modifier's order, then the new
// ones pressed in its order, each event carrying the flags down after it. Held ones still wanted
// send nothing. The clicks between carry the held flags themselves.
std::vector<KeyEvent> hold_events(std::uint64_t held, std::uint64_t wanted);

// What one key of the current keyboard layout types, unshifted or with Shift (UCKeyTranslate).
struct LayoutKey {
    std::uint16_t key_code = 0;
    char32_t character = 0;
    bool shift = false;
    bool operator==(const LayoutKey&) const = default;
};
using KeyboardLayout = std::span<const LayoutKey>;

// The characters of the ANSI keyboard's keys, unshifted, with their key codes (kVK_ANSI_*).
inline constexpr std::array<std::pair<char, std::uint16_t>, 47> ansi_keys{{
    {'a', 0x00}, {'s', 0x01}, {'d', 0x02}, {'f', 0x03}, {'h', 0x04}, {'g', 0x05}, {'z', 0x06}, {'x', 0x07},
    {'c', 0x08}, {'v', 0x09}, {'b', 0x0B}, {'q', 0x0C}, {'w', 0x0D}, {'e', 0x0E}, {'r', 0x0F}, {'y', 0x10},
    {'t', 0x11}, {'1', 0x12}, {'2', 0x13}, {'3', 0x14}, {'4', 0x15}, {'6', 0x16}, {'5', 0x17}, {'=', 0x18},
    {'9', 0x19}, {'7', 0x1A}, {'-', 0x1B}, {'8', 0x1C}, {'0', 0x1D}, {']', 0x1E}, {'o', 0x1F}, {'u', 0x20},
    {'[', 0x21}, {'i', 0x22}, {'p', 0x23}, {'l', 0x25}, {'j', 0x26}, {'\'', 0x27}, {'k', 0x28}, {';', 0x29},
    {'\\', 0x2A}, {',', 0x2B}, {'/', 0x2C}, {'n', 0x2D}, {'m', 0x2E}, {'.', 0x2F}, {'`', 0x32},
}};

// Those keys as a layout: the stand-in when the system's layout cannot be read.
std::vector<LayoutKey> ansi_layout();

// The key that types c in the layout, for a shortcut: a key that types c unshifted, else one that
// types its lower case unshifted (Command+Q for "Q"), else one that types c with Shift (whose
// stroke then holds Shift too). Nothing when no key makes c.
std::optional<LayoutKey> layout_key(KeyboardLayout layout, char32_t c);

// The most UTF-16 units one key event's Unicode string carries (CGEventKeyboardSetUnicodeString
// takes more, but applications read only so many).
inline constexpr std::size_t max_unicode_units = 20;

// How text (UTF-8) is typed with the modifiers held: line breaks (CR, LF, or CR LF as one) as
// Return and tabs as Tab taps with the modifiers, everything else as Unicode strings in chunks
// that never split a grapheme (unless one alone is longer than a chunk). With modifiers, a single
// character is the key that types it in layout, with the character as its string, so that
// applications match it as a shortcut; a character no key makes is typed as text, without the
// modifiers. An error, before anything is posted, for text that is not UTF-8.
Result<std::vector<KeyStroke>> plan_text(std::string_view utf8, const Modifiers& modifiers, KeyboardLayout layout);

// Long runs of backspace taps go in bursts with a pause after each (none after the last), so
// that the window server and the application keep up, and so that the caller can stop between.
struct Burst {
    std::uint64_t taps = 0;
    std::chrono::milliseconds pause_after{0};
    bool operator==(const Burst&) const = default;
};
inline constexpr std::uint64_t burst_taps = 16;
inline constexpr std::chrono::milliseconds burst_pause{8};
std::vector<Burst> plan_bursts(std::uint64_t taps);

// The keys of one zoom step: option-command = (in) or - (out).
KeyAction zoom_keys(Zoom zoom);

}  // namespace tovarek::platform::macos
