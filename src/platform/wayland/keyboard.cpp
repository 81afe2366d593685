// Linux (Wayland): keys and text through the virtual keyboard protocol.
#include "platform/wayland/keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/utf8.h"
#include "platform/keysyms/key_tables.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/keymap_text.h"
#include "platform/keysyms/typing_plan.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace tovarek::platform::wayland {
namespace {

using Clock = std::chrono::steady_clock;

struct ContextFree {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateFree {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextFree>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapFree>;
using StatePtr = std::unique_ptr<xkb_state, StateFree>;

// Where a keysym is typed in a keymap: its key, and whether Shift must be held.
struct KeyPlace {
    xkb_keycode_t keycode = 0;
    bool shifted = false;
};

// The first key that types keysym in the first layout without modifiers, else the first that
// types it with Shift alone. Keys past 255 come last: X applications cannot see them.
std::optional<KeyPlace> find_key(xkb_keymap* keymap, std::uint32_t keysym) {
    const xkb_mod_mask_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    std::optional<KeyPlace> plain, shifted;
    const auto consider = [&](xkb_keycode_t keycode) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, 0);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, level, &syms) != 1 || syms[0] != keysym) {
                continue;
            }
            std::array<xkb_mod_mask_t, 16> masks{};
            const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap, keycode, 0, level, masks.data(),
                                                                         masks.size());
            for (std::size_t i = 0; i < count; ++i) {
                if (masks[i] == 0 && !plain) plain = KeyPlace{keycode, false};
                if (masks[i] == shift && !shifted) shifted = KeyPlace{keycode, true};
            }
        }
    };
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t max = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t keycode = min; keycode <= std::min<xkb_keycode_t>(max, 255) && !plain; ++keycode) {
        consider(keycode);
    }
    if (!plain && !shifted) {
        for (xkb_keycode_t keycode = 256; keycode <= max && !plain; ++keycode) consider(keycode);
    }
    if (plain) return plain;
    return shifted;
}

// One keystroke to send: its key in the keymap in force, and whether Shift goes with it.
struct Stroke {
    xkb_keycode_t keycode = 0;
    bool shifted = false;
};

}  // namespace

struct VirtualKeyboard::State {
    std::unique_ptr<Connection> connection;
    zwp_virtual_keyboard_v1* device = nullptr;
    ContextPtr context;
    std::string normal_text;
    KeymapPtr normal;
    bool normal_in_force = false;
    bool fresh = true;                // no key sent yet
    Clock::time_point quiet_after{};  // keymap changes, and a fresh device's first keys, wait until then
    std::vector<std::pair<XModifier, xkb_keycode_t>> held;  // modifier keys held around clicks, in order

    // Where the normal keymap types a keysym.
    std::optional<platform::KeyPlace> in_normal(Keysym keysym) const {
        const auto place = find_key(normal.get(), static_cast<std::uint32_t>(keysym));
        if (!place) return std::nullopt;
        return platform::KeyPlace{place->keycode, place->shifted};
    }

    void first_keys() {
        if (fresh) {
            settle();
            fresh = false;
        }
    }

    // Sends one key of the normal keymap; the modifier state follows with send_held_state.
    void held_key(xkb_keycode_t keycode, bool down) {
        zwp_virtual_keyboard_v1_key(device, Connection::now_ms(), keycode - 8,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    // The modifier state of the held keys: the compositor takes a virtual keyboard's modifiers
    // from this request alone, and hands them to the clicks' applications.
    bool send_held_state() {
        StatePtr xkb(xkb_state_new(normal.get()));
        if (!xkb) return false;
        for (const auto& [modifier, keycode] : held) xkb_state_update_key(xkb.get(), keycode, XKB_KEY_DOWN);
        zwp_virtual_keyboard_v1_modifiers(device, xkb_state_serialize_mods(xkb.get(), XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(xkb.get(), XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(xkb.get(), XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(xkb.get(), XKB_STATE_LAYOUT_EFFECTIVE));
        // Taken before the caller's next button, which goes through another connection.
        return connection->roundtrip() && !connection->broken();
    }

    bool upload(const std::string& text) {
        settle();
        const int fd = ::memfd_create("tovarek-keymap", MFD_CLOEXEC);
        if (fd < 0) return false;
        const std::size_t size = text.size() + 1;  // with its terminating NUL, as compositors expect
        bool written = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        std::size_t done = 0;
        while (written && done < size) {
            const ssize_t n = ::pwrite(fd, text.c_str() + done, size - done, static_cast<off_t>(done));
            if (n <= 0) written = false; else done += static_cast<std::size_t>(n);
        }
        if (written) {
            zwp_virtual_keyboard_v1_keymap(device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
        }
        ::close(fd);  // the request carries its own copy of the descriptor
        // The compositor has compiled it and handed it on before any key is sent under it.
        return written && connection->roundtrip();
    }

    void settle() {
        const auto now = Clock::now();
        if (now < quiet_after) std::this_thread::sleep_for(quiet_after - now);
    }

    bool restore_normal() {
        if (normal_in_force) return true;
        normal_in_force = upload(normal_text);
        return normal_in_force;
    }

    // Sends strokes under keymap (already in force), with the modifier keys held around them.
    bool type(xkb_keymap* keymap, const std::vector<xkb_keycode_t>& modifier_keys, std::optional<xkb_keycode_t> shift_key,
              const std::vector<Stroke>& strokes) {
        StatePtr xkb(xkb_state_new(keymap));
        if (!xkb) return false;
        std::vector<xkb_keycode_t> held;
        std::array<std::uint32_t, 4> sent_mods{};
        const auto key = [&](xkb_keycode_t keycode, bool down) {
            // The protocol's keys are evdev codes, 8 below XKB's.
            zwp_virtual_keyboard_v1_key(device, Connection::now_ms(), keycode - 8,
                                        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            xkb_state_update_key(xkb.get(), keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
            // A virtual keyboard's keys do not change the compositor's modifier state: it is sent too.
            const std::array<std::uint32_t, 4> mods{
                xkb_state_serialize_mods(xkb.get(), XKB_STATE_MODS_DEPRESSED),
                xkb_state_serialize_mods(xkb.get(), XKB_STATE_MODS_LATCHED),
                xkb_state_serialize_mods(xkb.get(), XKB_STATE_MODS_LOCKED),
                xkb_state_serialize_layout(xkb.get(), XKB_STATE_LAYOUT_EFFECTIVE)};
            if (mods != sent_mods) {
                zwp_virtual_keyboard_v1_modifiers(device, mods[0], mods[1], mods[2], mods[3]);
                sent_mods = mods;
            }
            if (down) {
                held.push_back(keycode);
            } else {
                held.erase(std::find(held.begin(), held.end(), keycode));
            }
            connection->flush();
        };
        const bool shift_held = shift_key && std::find(modifier_keys.begin(), modifier_keys.end(), *shift_key) != modifier_keys.end();
        for (const xkb_keycode_t keycode : modifier_keys) key(keycode, true);
        for (const Stroke& stroke : strokes) {
            if (connection->broken()) break;
            const bool add_shift = stroke.shifted && !shift_held;
            if (add_shift) key(*shift_key, true);
            key(stroke.keycode, true);
            key(stroke.keycode, false);
            if (add_shift) key(*shift_key, false);
            connection->pump();
        }
        while (!held.empty()) key(held.back(), false);
        connection->pump();
        quiet_after = Clock::now() + keymap_settle_time;
        return !connection->broken();
    }
};

VirtualKeyboard::VirtualKeyboard(std::unique_ptr<State> state) : state_(std::move(state)) {}

VirtualKeyboard::~VirtualKeyboard() {
    if (!state_ || state_->device == nullptr) return;
    // The compositor would keep a vanished keyboard's modifiers in force.
    if (!state_->held.empty()) (void)hold({});
    // Applications read the last keys under the keymap they were typed with.
    state_->settle();
    zwp_virtual_keyboard_v1_destroy(state_->device);
    state_->connection->roundtrip(1000ms);
}

Result<std::unique_ptr<VirtualKeyboard>> VirtualKeyboard::open() {
    auto state = std::make_unique<State>();
    state->connection = Connection::open();
    if (!state->connection) return Error{"no Wayland compositor answers"};
    if (state->connection->keyboard_manager() == nullptr || state->connection->seat() == nullptr) return Error{"the Wayland compositor offers no virtual keyboard"};
    state->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!state->context) return Error{"cannot start xkbcommon"};
    state->normal_text = state->connection->seat_keymap();
    if (!state->normal_text.empty()) {
        state->normal.reset(xkb_keymap_new_from_string(state->context.get(), state->normal_text.c_str(),
                                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    if (!state->normal) {
        const xkb_rule_names us{.rules = nullptr, .model = nullptr, .layout = "us", .variant = nullptr, .options = nullptr};
        state->normal.reset(xkb_keymap_new_from_names(state->context.get(), &us, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!state->normal) return Error{"cannot compile the \"us\" keymap"};
        char* text = xkb_keymap_get_as_string(state->normal.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
        state->normal_text = text;
        std::free(text);
    }
    state->device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(state->connection->keyboard_manager(),
                                                                           state->connection->seat());
    if (!state->restore_normal()) return Error{"the compositor did not take the keymap"};
    // Give applications time to meet the new device before its first keys.
    state->quiet_after = Clock::now() + keymap_settle_time;
    return std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(std::move(state)));
}

bool VirtualKeyboard::healthy() const { return !state_->connection->broken(); }

void VirtualKeyboard::settle() { state_->settle(); }

void VirtualKeyboard::pump() { state_->connection->pump(); }

Result<void> VirtualKeyboard::hold(const std::vector<XModifier>& modifiers) {
    State& s = *state_;
    std::vector<XModifier> held;
    for (const auto& [modifier, keycode] : s.held) held.push_back(modifier);
    const ModifierChange change = change_modifiers(held, modifiers);
    if (change.release.empty() && change.press.empty()) return {};
    // Every new key is found before anything is sent: a modifier the keymap lacks holds nothing more.
    std::vector<std::pair<XModifier, xkb_keycode_t>> pressed;
    const FindKey in_normal = [&s](Keysym keysym) { return s.in_normal(keysym); };
    for (const XModifier modifier : change.press) {
        const auto keycode = modifier_key(modifier, in_normal);
        if (!keycode) return Error{"the keymap has no key for a requested modifier"};
        pressed.emplace_back(modifier, *keycode);
    }
    if (!pressed.empty()) {
        s.first_keys();
        // Held keys are always the normal keymap's: typing lets them go before it changes keymaps.
        if (!s.restore_normal()) return Error{"the compositor did not take the keymap"};
    }
    for (const XModifier modifier : change.release) {
        const auto at = std::find_if(s.held.begin(), s.held.end(), [modifier](const auto& entry) { return entry.first == modifier; });
        s.held_key(at->second, false);
        s.held.erase(at);
    }
    for (const auto& entry : pressed) {
        s.held_key(entry.second, true);
        s.held.push_back(entry);
    }
    if (!s.send_held_state()) return Error{"the compositor closed the connection"};
    return {};
}

Result<void> VirtualKeyboard::perform(const KeyAction& action) {
    std::vector<XModifier> held;
    for (const auto& [modifier, keycode] : state_->held) held.push_back(modifier);
    if (held.empty()) return type_action(action);
    TRY(hold({}));
    Result<void> done = type_action(action);
    Result<void> again = hold(held);
    if (!done) return done;
    return again;
}

Result<void> VirtualKeyboard::type_action(const KeyAction& action) {
    State& s = *state_;
    std::vector<std::uint32_t> keysyms;
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        const auto keysym = keysym_for_key_code(*code);
        if (!keysym) return Error{"no key for key code " + std::to_string(static_cast<std::int32_t>(*code))};
        keysyms.push_back(static_cast<std::uint32_t>(*keysym));
    } else {
        // Text that is not UTF-8 is refused whole.
        for (const Keysym keysym : TRY(keysyms_for_text(std::get<std::string>(action.key)))) {
            keysyms.push_back(static_cast<std::uint32_t>(keysym));
        }
    }
    const std::vector<XModifier> modifiers = x_modifiers_for(action.modifiers);
    s.first_keys();

    // The normal keymap when it has every key, else generated keymaps, one batch at a time: a
    // generated keymap replaces the whole keymap, so then every character gets a key of its own.
    const std::vector<Keysym> wanted(keysyms.begin(), keysyms.end());
    const FindKey in_normal = [&s](Keysym keysym) { return s.in_normal(keysym); };
    const TypingPlan plan = TRY(plan_typing(wanted, modifiers, in_normal, generated_capacity));
    const auto to_strokes = [](const TypingBatch& batch) {
        std::vector<Stroke> strokes;
        for (const PlannedStroke& stroke : batch.strokes) {
            if (stroke.place) {
                strokes.push_back(Stroke{stroke.place->keycode, stroke.place->shifted});
            } else {
                strokes.push_back(Stroke{generated_first_keycode + static_cast<xkb_keycode_t>(stroke.slot), false});
            }
        }
        return strokes;
    };
    const std::vector<xkb_keycode_t> normal_modifiers(plan.modifier_keys.begin(), plan.modifier_keys.end());
    if (plan.batches.size() == 1 && plan.batches[0].borrowed.empty()) {
        if (!s.restore_normal()) return Error{"the compositor did not take the keymap"};
        if (!s.type(s.normal.get(), normal_modifiers, plan.shift_key, to_strokes(plan.batches[0]))) {
            return Error{"the compositor closed the connection"};
        }
        return {};
    }

    // In a generated keymap only its own modifier keys exist.
    const FindKey in_generated = [](Keysym keysym) -> std::optional<platform::KeyPlace> {
        switch (keysym) {
        case XKB_KEY_Shift_L: return platform::KeyPlace{generated_shift_keycode, false};
        case XKB_KEY_Control_L: return platform::KeyPlace{generated_control_keycode, false};
        case XKB_KEY_Alt_L: return platform::KeyPlace{generated_alt_keycode, false};
        default: return std::nullopt;
        }
    };
    const TypingPlan generated = TRY(plan_typing(wanted, modifiers, in_generated, generated_capacity));
    const std::vector<xkb_keycode_t> modifier_keys(generated.modifier_keys.begin(), generated.modifier_keys.end());
    std::optional<Error> failure;
    for (const TypingBatch& batch : generated.batches) {
        const std::vector<std::uint32_t> distinct(batch.borrowed.begin(), batch.borrowed.end());
        const std::string text = generated_keymap(distinct);
        KeymapPtr keymap(xkb_keymap_new_from_string(s.context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap) {
            failure = Error{"cannot compile a keymap for the text"};
            break;
        }
        s.normal_in_force = false;
        if (!s.upload(text)) {
            failure = Error{"the compositor did not take the keymap"};
            break;
        }
        if (!s.type(keymap.get(), modifier_keys, generated_shift_keycode, to_strokes(batch))) {
            failure = Error{"the compositor closed the connection"};
            break;
        }
    }
    // The user's own keymap is back before anyone types again.
    if (!s.restore_normal() && !failure) failure = Error{"the compositor did not take the keymap back"};
    if (failure) return *failure;
    return {};
}

}  // namespace tovarek::platform::wayland
