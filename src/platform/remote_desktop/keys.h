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

    class LayoutCache;

private:
    SessionHolder& session_;
    std::mutex mutex_;
    std::unique_ptr<LayoutCache> layout_;
};

}  // namespace tovarek::platform::remote_desktop
