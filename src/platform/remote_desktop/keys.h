#pragma once

// Keys and text through the remote-desktop session: keysyms, which the desktop places on its own
// layout's keys. What the layout lacks is left out and named, never typed as something else.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/remote_desktop/remote_desktop.h"
#include "core/keys.h"
#include "platform/keysyms/typing_plan.h"

namespace tovarek::platform::remote_desktop {

struct KeyPlan {
    std::vector<std::uint32_t> modifiers;  // keysyms held around the keys, in order of pressing
    std::vector<std::uint32_t> keys;       // keysyms tapped, in order
    std::vector<std::string> skipped;      // characters the layout lacks, each once, in order
};

// What to send for an action, given which keysyms the layout types. A key code or modifier
// without a key in the layout fails the whole action; characters without one are skipped.
Result<KeyPlan> plan_keys(const KeyAction& action, const std::function<bool(std::uint32_t)>& layout_types);

class SessionHolder;

// The keys of the run's session, shared by every worker: the desktop's layout, read again now
// and then, and one action at a time, so that two phones' modifiers never mix.
class SessionKeys {
public:
    explicit SessionKeys(SessionHolder& session);
    ~SessionKeys();
    SessionKeys(const SessionKeys&) = delete;
    SessionKeys& operator=(const SessionKeys&) = delete;

    // Plans and sends an action: a key with modifiers, or text (characters the layout lacks left
    // out, logged once and named in the window's route lines).
    Result<void> perform(const KeyAction& action);

    // Taps BackSpace count times, all through the session at once.
    Result<void> delete_backward(std::uint64_t count);

    // Holds exactly these modifier keysyms down for holder (a phone's pointer) around its clicks;
    // the session holds every holder's at once. Empty lets holder's go; on an error nothing more
    // is held for it than before. Keys and text let them go while they are sent.
    Result<void> hold(const void* holder, const Modifiers& modifiers);

    class LayoutCache;

private:
    // Sends with the modifiers held around clicks let go, and holds them again after. Under mutex_.
    Result<void> unheld(const std::function<Result<void>()>& send);
    Result<void> perform_locked(const KeyAction& action);
    // Where the seat has no keyboard yet, makes ours its keyboard before keys that must count.
    void make_keyboard_known();
    Result<void> delete_locked(std::uint64_t count);

    SessionHolder& session_;
    std::mutex mutex_;
    std::unique_ptr<LayoutCache> layout_;
    SharedHeldModifiers holders_;
    std::vector<XModifier> pressed_;  // what the session holds, in order of pressing
};

}  // namespace tovarek::platform::remote_desktop
