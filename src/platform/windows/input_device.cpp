// The Windows input device: everything through SendInput, at once (nothing is buffered).
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/input_device.h"
#include "platform/input_route.h"
#include "platform/windows/brightness.h"
#include "platform/windows/key_tables.h"
#include "platform/windows/screen_capture.h"
#include "platform/windows/sender.h"
#include "platform/windows/system_actions.h"

namespace tovarek::platform {
namespace {

windows::MouseButton mouse_button(Button button) {
    switch (button) {
    case Button::left: return windows::MouseButton::left;
    case Button::middle: return windows::MouseButton::middle;
    case Button::right: return windows::MouseButton::right;
    }
    return windows::MouseButton::left;
}

// The keyboard's own key for each media key; brightness has none on Windows.
std::optional<windows::VirtualKey> media_virtual_key(MediaKey key) {
    switch (key) {
    case MediaKey::sound_up: return VK_VOLUME_UP;
    case MediaKey::sound_down: return VK_VOLUME_DOWN;
    case MediaKey::play: return VK_MEDIA_PLAY_PAUSE;
    case MediaKey::next: return VK_MEDIA_NEXT_TRACK;
    case MediaKey::previous: return VK_MEDIA_PREV_TRACK;
    case MediaKey::brightness_up:
    case MediaKey::brightness_down: return std::nullopt;
    }
    return std::nullopt;
}

// The running Windows' build number (RtlGetVersion: GetVersionEx answers 8.1 to a program
// without a compatibility manifest).
std::uint32_t windows_build() {
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    // Through void*: FARPROC is a type of no arguments, which GCC will not cast to another directly.
    const auto get_version = reinterpret_cast<GetVersion>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (get_version == nullptr || get_version(&version) != 0) return 0;
    return version.dwBuildNumber;
}

// Set once a brightness step found no display that lets Windows set it: the window says so.
using BrightnessMissing = std::shared_ptr<std::atomic<bool>>;

class SendInputDevice final : public InputDevice {
public:
    explicit SendInputDevice(BrightnessMissing brightness_missing) : brightness_missing_(std::move(brightness_missing)) {}
    // The worker lets its modifiers go first; this covers every other way out.
    ~SendInputDevice() override { (void)hold_modifiers({}); }

    // Pointer failures have no one to tell: the phone's next move tries again. Windows counts
    // double clicks itself, with its own double-click time and distance.
    void move_by(std::int32_t dx, std::int32_t dy) override { (void)windows::move_pointer_by(dx, dy); }
    void flush() override {}
    void scroll(ScrollAxis axis, std::int32_t n) override { (void)windows::post_wheel(axis == ScrollAxis::vertical, n); }
    void press(Button button) override { (void)windows::post_button(mouse_button(button), true); }
    void release(Button button) override { (void)windows::post_button(mouse_button(button), false); }
    void click(Button button) override {
        press(button);
        release(button);
    }

    bool post_media_key(MediaKey key) override {
        if (const auto virtual_key = media_virtual_key(key)) return windows::post_key_press({}, *virtual_key).ok();
        step_brightness(key == MediaKey::brightness_up);
        return true;
    }

    // Everything but the screenshot, which the shared handling names and places (capture_screen).
    bool perform_system_action(SystemAction action) override {
        const auto plan = windows::system_action_plan(action, build_);
        using Kind = windows::SystemActionPlan::Kind;
        switch (plan.kind) {
        case Kind::keys: (void)windows::post_key_press(plan.modifiers, plan.key); return true;
        case Kind::brightness_up:
        case Kind::brightness_down: step_brightness(plan.kind == Kind::brightness_up); return true;
        case Kind::screenshot: return false;
        }
        return false;
    }

    // The shared handling made the file empty to hold the name; the capture makes it anew
    // (CREATE_NEW), so that it never writes through anything else put there.
    bool capture_screen(const std::string& path) override {
        const auto file = std::filesystem::u8path(path);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        if (const Result<void> captured = windows::capture_desktop_png(file); !captured) {
            log_error("Screenshot not taken: " + captured.error().message);
        }
        return true;
    }

    Result<void> post_key(MacKeyCode key, const Modifiers& modifiers) override {
        const auto virtual_key = windows::virtual_key_for(key);
        if (!virtual_key) {
            return Error{"Windows has no key for key code " + std::to_string(static_cast<std::int32_t>(key)),
                         ErrorKind::not_found};
        }
        return unheld([&] { return windows::post_key_press(windows::modifier_keys_for(modifiers), *virtual_key); });
    }

    Result<void> type_text(std::string_view text, const Modifiers& modifiers) override {
        const auto plan = TRY(windows::plan_text(text, modifiers, windows::layout_key_for));
        return unheld([&] { return windows::post_key_action(plan); });
    }

    Result<void> delete_backward(std::uint64_t count) override {
        return unheld([&] { return windows::post_backspaces(count); });
    }

    // The left modifier keys, down until the next call: Windows gives the clicks between them
    // the keys' state (MK_CONTROL, MK_SHIFT and GetKeyState).
    Result<void> hold_modifiers(const Modifiers& modifiers) override { return hold_keys(windows::held_modifier_keys_for(modifiers)); }

private:
    Result<void> hold_keys(const std::vector<windows::VirtualKey>& wanted) {
        // SendInput inserts all the records or, blocked, none.
        TRY(windows::post_inputs(windows::hold_change_inputs(held_, wanted)));
        held_ = wanted;
        return {};
    }

    // Sends keys with the keys held around clicks let go, and holds them again after.
    template <typename Send>
    Result<void> unheld(const Send& send) {
        if (held_.empty()) return send();
        const std::vector<windows::VirtualKey> again = held_;
        TRY(hold_keys({}));
        Result<void> done = send();
        Result<void> held = hold_keys(again);
        if (!done) return done;
        return held;
    }

    void step_brightness(bool up) {
        const Result<void> stepped = windows::step_display_brightness(up);
        if (!stepped && stepped.error().kind == ErrorKind::not_found) *brightness_missing_ = true;
    }

    BrightnessMissing brightness_missing_;
    std::vector<windows::VirtualKey> held_;
    std::uint32_t build_ = windows_build();
};

// Windows asks no permission to post input: it drops input to windows of a higher integrity
// level, which the sender reports per action.
class SendInputRoute final : public InputRoute {
public:
    InputDevicePtr open_device() override { return std::make_unique<SendInputDevice>(brightness_missing_); }
    bool input_allowed() override { return true; }
    bool reaches_only_x11_applications() override { return false; }
    std::vector<std::string> status_lines() override {
        if (!*brightness_missing_) return {};
        return {"Brightness: this display does not let Windows set it (an external monitor keeps its own buttons)."};
    }
    void stop() override {}

private:
    BrightnessMissing brightness_missing_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

std::shared_ptr<InputRoute> open_input_route() { return std::make_shared<SendInputRoute>(); }

void prepare_input_thread() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL); }

// Windows applications zoom with Ctrl and the "=+" or "-" key.
KeyAction zoom_shortcut(Zoom zoom) { return {std::string(zoom == Zoom::in ? "+" : "-"), {Modifier::control}}; }

}  // namespace tovarek::platform
