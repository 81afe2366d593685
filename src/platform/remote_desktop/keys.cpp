#include "platform/remote_desktop/keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "core/log.h"
#include "core/utf8.h"
#include "platform/remote_desktop/layout.h"
#include "platform/remote_desktop/service.h"
#include "platform/keysyms/key_tables.h"

namespace tovarek::platform::remote_desktop {
namespace {

using Clock = std::chrono::steady_clock;
// The user may switch layouts while the agent runs: read again at most this often.
constexpr auto layout_lifetime = std::chrono::seconds(5);

std::uint32_t modifier_keysym(XModifier modifier) {
    switch (modifier) {
    case XModifier::control: return XKB_KEY_Control_L;
    case XModifier::alt: return XKB_KEY_Alt_L;
    case XModifier::shift: return XKB_KEY_Shift_L;
    case XModifier::super: return XKB_KEY_Super_L;
    }
    return XKB_KEY_Control_L;
}

// Applications bind the seat's keyboard only once the seat has one. Where it has none yet (a
// desktop without a physical keyboard: a tablet, a headless machine) our session's keyboard
// becomes the seat's first with its first key, and the keys sent along with it reach no one.
constexpr auto keyboard_settle_time = std::chrono::milliseconds(300);

}  // namespace

class SessionKeys::LayoutCache {
public:
    bool types(std::uint32_t keysym) {
        const auto now = Clock::now();
        if (!layout_ || now - read_at_ > layout_lifetime) {
            const CompositorKeymap keymap = read_compositor_keymap();
            // Where no compositor answers (an X11 session using the portal) nothing is known to be missing.
            needs_keyboard_ = keymap.reached && !keymap.has_keyboard;
            layout_ = Layout::from_text(keymap.text);
            read_at_ = now;
        }
        return layout_ && layout_->types(keysym);
    }

    bool needs_keyboard() const { return needs_keyboard_; }
    void keyboard_made() { needs_keyboard_ = false; }

private:
    std::unique_ptr<Layout> layout_;
    Clock::time_point read_at_{};
    bool needs_keyboard_ = false;
};

Result<KeyPlan> plan_keys(const KeyAction& action, const std::function<bool(std::uint32_t)>& layout_types) {
    KeyPlan plan;
    for (const XModifier modifier : x_modifiers_for(action.modifiers)) {
        const std::uint32_t keysym = modifier_keysym(modifier);
        if (!layout_types(keysym)) return Error{"the keyboard layout has no key for a requested modifier"};
        plan.modifiers.push_back(keysym);
    }
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        const auto keysym = keysym_for_key_code(*code);
        if (!keysym) return Error{"no key for key code " + std::to_string(static_cast<std::int32_t>(*code))};
        if (!layout_types(static_cast<std::uint32_t>(*keysym))) {
            return Error{"the keyboard layout has no key for key code " + std::to_string(static_cast<std::int32_t>(*code))};
        }
        plan.keys.push_back(static_cast<std::uint32_t>(*keysym));
        return plan;
    }
    for (std::string_view rest = std::get<std::string>(action.key); !rest.empty();) {
        const DecodedCodePoint next = decode_next(rest);
        if (!next.valid) return Error{"the text is not valid UTF-8"};
        const std::string character(rest.substr(0, next.length));
        rest.remove_prefix(next.length);
        // A control character no key types is left out; the input worker says which.
        const auto keysym = keysym_for_character(next.code_point);
        if (!keysym) continue;
        if (layout_types(static_cast<std::uint32_t>(*keysym))) {
            plan.keys.push_back(static_cast<std::uint32_t>(*keysym));
        } else if (std::find(plan.skipped.begin(), plan.skipped.end(), character) == plan.skipped.end()) {
            plan.skipped.push_back(character);
        }
    }
    return plan;
}

SessionKeys::SessionKeys(SessionHolder& session) : session_(session), layout_(std::make_unique<LayoutCache>()) {}

SessionKeys::~SessionKeys() = default;

namespace {

// Sends the way from the modifiers held to those wanted; held becomes what the session holds.
bool send_change(RemoteDesktop& session, std::vector<XModifier>& held, const std::vector<XModifier>& wanted) {
    const ModifierChange change = change_modifiers(held, wanted);
    bool ok = true;
    for (const XModifier modifier : change.release) {
        ok = session.keysym(modifier_keysym(modifier), false) && ok;
        held.erase(std::find(held.begin(), held.end(), modifier));
    }
    for (const XModifier modifier : change.press) {
        ok = session.keysym(modifier_keysym(modifier), true) && ok;
        held.push_back(modifier);
    }
    return ok;
}

}  // namespace

void SessionKeys::make_keyboard_known() {
    if (!layout_->needs_keyboard()) return;
    // A lone Shift makes the keyboard known; applications then get their keyboard focus.
    session_.with(false, [](RemoteDesktop& session) {
        return session.keysym(XKB_KEY_Shift_L, true) && session.keysym(XKB_KEY_Shift_L, false) && session.sync();
    });
    std::this_thread::sleep_for(keyboard_settle_time);
    layout_->keyboard_made();
}

Result<void> SessionKeys::hold(const void* holder, const Modifiers& modifiers) {
    std::lock_guard lock(mutex_);
    const std::vector<XModifier> wanted = x_modifiers_for(modifiers);
    for (const XModifier modifier : change_modifiers(pressed_, wanted).press) {
        if (!layout_->types(modifier_keysym(modifier))) return Error{"the keyboard layout has no key for a requested modifier"};
    }
    const SharedHeldModifiers before = holders_;
    const std::vector<XModifier> all = holders_.set(holder, wanted);
    if (all == pressed_) return {};
    if (!change_modifiers(pressed_, all).press.empty()) make_keyboard_known();
    std::vector<XModifier> held = pressed_;
    const bool sent = session_.with(false, [&](RemoteDesktop& session) { return send_change(session, held, all); });
    if (!sent) {
        holders_ = before;
        // Back to what was held before, as far as the session takes it.
        const std::vector<XModifier> previous = pressed_;
        if (held != previous) session_.with(false, [&](RemoteDesktop& session) { return send_change(session, held, previous); });
        pressed_ = held;
        return Error{"the remote desktop session took no keys"};
    }
    pressed_ = held;
    return {};
}

Result<void> SessionKeys::perform(const KeyAction& action) {
    std::lock_guard lock(mutex_);  // one action at a time: two phones' modifiers must not mix
    return unheld([&] { return perform_locked(action); });
}

Result<void> SessionKeys::unheld(const std::function<Result<void>()>& send) {
    // The modifiers held around clicks are let go for the keys and held again after them.
    if (!pressed_.empty()) {
        session_.with(false, [&](RemoteDesktop& session) { return send_change(session, pressed_, {}); });
    }
    Result<void> done = send();
    const std::vector<XModifier> again = holders_.all();
    if (!again.empty()) {
        session_.with(false, [&](RemoteDesktop& session) { return send_change(session, pressed_, again); });
    }
    return done;
}

Result<void> SessionKeys::perform_locked(const KeyAction& action) {
    LayoutCache& layout = *layout_;
    const KeyPlan plan = TRY(plan_keys(action, [&](std::uint32_t keysym) { return layout.types(keysym); }));
    if (!plan.skipped.empty()) {
        std::string named;
        for (const std::string& c : plan.skipped) named += (named.empty() ? "" : " ") + c;
        if (session_.note_untypeable(plan.skipped)) log_error("keys: the desktop's keyboard layout cannot type " + named + "; left out");
    }
    if (plan.keys.empty()) return {};
    make_keyboard_known();
    const bool sent = session_.with(false, [&](RemoteDesktop& session) {
        bool ok = true;
        for (const std::uint32_t keysym : plan.modifiers) ok = session.keysym(keysym, true) && ok;
        for (const std::uint32_t keysym : plan.keys) {
            ok = session.keysym(keysym, true) && ok;
            ok = session.keysym(keysym, false) && ok;
        }
        for (auto it = plan.modifiers.rbegin(); it != plan.modifiers.rend(); ++it) ok = session.keysym(*it, false) && ok;
        return ok;
    });
    if (!sent) return Error{"the remote desktop session took no keys"};
    return {};
}

Result<void> SessionKeys::delete_backward(std::uint64_t count) {
    if (count == 0) return {};
    std::lock_guard lock(mutex_);
    return unheld([&] { return delete_locked(count); });
}

Result<void> SessionKeys::delete_locked(std::uint64_t count) {
    const bool sent = session_.with(false, [&](RemoteDesktop& session) {
        bool ok = true;
        for (std::uint64_t i = 0; i < count && ok; ++i) {
            ok = session.keysym(XKB_KEY_BackSpace, true) && session.keysym(XKB_KEY_BackSpace, false);
        }
        return ok;
    });
    if (!sent) return Error{"the remote desktop session took no keys"};
    return {};
}

}  // namespace tovarek::platform::remote_desktop
