#include "platform/windows/sender.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace tovarek::windows {
namespace {

// Inputs per SendInput call for long texts and many backspaces; a step is never split.
constexpr std::size_t batch_limit = 256;

Result<void> send(const INPUT* inputs, std::size_t count) {
    if (count == 0) return {};
    const UINT sent = ::SendInput(static_cast<UINT>(count), const_cast<INPUT*>(inputs), sizeof(INPUT));
    if (sent == count) return {};
    // Windows blocks input to windows of a higher integrity level (UIPI) and to the secure
    // desktop without saying more than this.
    return Error{"Windows did not take the input (error " + std::to_string(::GetLastError()) +
                     "): a window running as administrator, or the sign-in or UAC screen, may be in front",
                 ErrorKind::refused};
}

Result<void> send(const std::vector<INPUT>& inputs) { return send(inputs.data(), inputs.size()); }

// One event, as every pointer move is: no allocation on that path.
Result<void> send_one(const INPUT& input) { return send(&input, 1); }

VirtualDesktop virtual_desktop() {
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
            ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace

Result<void> move_pointer_by(std::int32_t dx, std::int32_t dy) {
    if (dx == 0 && dy == 0) return {};
    // One pointer, moved by every phone's worker.
    static std::mutex mutex;
    static MoveOrigin origin;
    const std::lock_guard lock(mutex);
    POINT now{};
    if (!::GetCursorPos(&now)) return Error{"Windows did not say where the pointer is", ErrorKind::refused};
    const VirtualDesktop desktop = virtual_desktop();
    const POINT target = moved_point(origin.start(now), dx, dy, desktop);
    TRY(send_one(pointer_move_to(target, desktop)));
    origin.moved_to(target);
    return {};
}

Result<void> post_button(MouseButton button, bool down) { return send_one(button_input(button, down)); }

Result<void> post_wheel(bool vertical, std::int32_t n) {
    if (n == 0) return {};
    return send_one(wheel_input(vertical, n));
}

Result<void> post_key_press(const std::vector<VirtualKey>& modifiers, VirtualKey key) {
    KeyActionPlan plan{modifiers, {key_press_inputs({}, key)}};
    return post_key_action(plan);
}

Result<void> post_key_action(const KeyActionPlan& plan) {
    std::vector<INPUT> batch;
    for (const VirtualKey modifier : plan.modifiers) {
        const auto press = key_press_inputs({modifier}, modifier);
        batch.push_back(press.front());  // only the modifier's down
    }
    Result<void> result;
    for (const auto& step : plan.steps) {
        if (!batch.empty() && batch.size() + step.size() > batch_limit) {
            result = send(batch);
            batch.clear();
            if (!result) break;
        }
        batch.insert(batch.end(), step.begin(), step.end());
    }
    if (result) result = send(batch);
    // Every way out releases what was pressed, in reverse.
    const auto released = send(modifier_release_inputs(plan.modifiers));
    if (result && !released) return released;
    return result;
}

Result<void> post_inputs(const std::vector<INPUT>& inputs) { return send(inputs); }

Result<void> post_backspaces(std::uint64_t count) {
    while (count > 0) {
        const std::uint64_t taps = std::min<std::uint64_t>(count, batch_limit / 2);
        const auto tap = key_press_inputs({}, VK_BACK);
        std::vector<INPUT> batch;
        batch.reserve(taps * tap.size());
        for (std::uint64_t i = 0; i < taps; ++i) batch.insert(batch.end(), tap.begin(), tap.end());
        TRY(send(batch));
        count -= taps;
    }
    return {};
}

std::optional<LayoutKey> layout_key_for(char16_t unit) {
    // The layout of the window the keys go to, not the agent's own.
    const HWND foreground = ::GetForegroundWindow();
    const DWORD thread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const SHORT found = ::VkKeyScanExW(static_cast<WCHAR>(unit), ::GetKeyboardLayout(thread));
    if (found == -1) return std::nullopt;
    const auto shift_state = static_cast<unsigned>(found) >> 8;
    // Ctrl or Alt as part of the character itself (AltGr): no shortcut can be made of it.
    if (shift_state & ~1u) return std::nullopt;
    return LayoutKey{static_cast<VirtualKey>(found & 0xFF), (shift_state & 1u) != 0};
}

}  // namespace tovarek::windows
