#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/input_route.h"
#include "platform/instance_lock.h"
#include "platform/login_items.h"
#include "platform/permissions.h"

namespace tovarek::platform::fake {

// One call made on a device of the seam, or its closing (released_handle). handle tells apart the
// devices (and so the connections) that made the calls; a, b are dx, dy or the line count; key is
// a media key's.
struct Event {
    enum class Kind {
        move,
        scroll_vertical,
        scroll_horizontal,
        press,
        release,
        click,
        released_handle,
        media_key,
        flush,
        hold_modifiers
    };
    int handle = 0;
    Kind kind = Kind::move;
    std::int32_t a = 0;
    std::int32_t b = 0;
    Button button = Button::left;
    MediaKey key = MediaKey::sound_up;
    Modifiers modifiers{};  // hold_modifiers: the modifiers asked to be held

    bool operator==(const Event&) const = default;
};

// The calls that post or release something: every call but flush.
std::vector<Event> events();
// Every call, flush included.
std::vector<Event> calls();
void reset();
void set_creation_fails(bool fails);
// What the route answers to input_allowed; true after reset().
void set_trusted(bool trusted);
// Whether post_media_key posts (and records) or answers false as X11 does; true after reset().
void set_media_keys_posted(bool posted);
void set_screen_capture_allowed(bool allowed);
// What permission_allowed_to_other_build answers for both permissions; false after reset().
void set_allowed_to_other_build(bool allowed);
// How many times ask_for_input_permission was called since reset().
int input_permission_requested();
// One key call on the seam: post_key and type_text record their action, delete_backward its
// count (with the backspace key as its action).
struct KeyCall {
    enum class Kind { key, text, delete_backward };
    int handle = 0;
    Kind kind = Kind::key;
    KeyAction action;
    std::uint64_t count = 1;
    bool operator==(const KeyCall&) const = default;
};

// The key calls since reset(), in order, failed ones included.
std::vector<KeyCall> key_calls();
// Key calls fail with message: every one from now on (at = 0), or only the at-th one counted
// from reset() (1 is the first); nothing: none fails.
void set_key_failure(std::optional<std::string> message, std::size_t at = 0);

// "Start at login": the state the system reports, a failure every change then meets (none:
// changes succeed), and how many changes were asked for since reset().
void set_starts_at_login(bool enabled);
void set_start_at_login_status(StartAtLoginStatus status);
void set_start_at_login_failure(std::optional<std::string> message);
// What start_at_login_unavailable answers; nothing after reset().
void set_start_at_login_unavailable(std::optional<std::string> reason);
int start_at_login_changes();

}  // namespace tovarek::platform::fake
