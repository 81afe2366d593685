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

Result<void> SessionKeys::perform(const KeyAction& action) {
    std::lock_guard lock(mutex_);  // one action at a time: two phones' modifiers must not mix
    LayoutCache& layout = *layout_;
    const KeyPlan plan = TRY(plan_keys(action, [&](std::uint32_t keysym) { return layout.types(keysym); }));
    if (!plan.skipped.empty()) {
        std::string named;
        for (const std::string& c : plan.skipped) named += (named.empty() ? "" : " ") + c;
        if (session_.note_untypeable(plan.skipped)) log_error("keys: the desktop's keyboard layout cannot type " + named + "; left out");
    }
    if (plan.keys.empty()) return {};
    if (layout.needs_keyboard()) {
        // A lone Shift makes the keyboard known; applications then get their keyboard focus.
        session_.with(false, [](RemoteDesktop& session) {
            return session.keysym(XKB_KEY_Shift_L, true) && session.keysym(XKB_KEY_Shift_L, false) && session.sync();
        });
        std::this_thread::sleep_for(keyboard_settle_time);
        layout.keyboard_made();
    }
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
