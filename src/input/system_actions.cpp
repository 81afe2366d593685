#include "input/system_actions.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/process.h"
#include "core/utf8.h"
#include "input/actions.h"
#include "input/applescript.h"
#include "input/keys.h"
#include "input/screenshot.h"
#include "input/worker.h"
#include "platform/environment.h"
#include "platform/permissions.h"

namespace tovarek {
namespace {

// Into the pictures folder under a name with the local date and time; never over another file.
void take_screenshot(platform::InputDevice* device) {
    // The first time in a run, macOS asks the user for Screen Recording (nothing elsewhere).
    platform::ask_for_screen_capture_permission();
    const std::optional<std::string> home = home_directory(std::getenv("HOME"));
    if (!home) {
        log_error("Screenshot not taken: this user has no home folder");
        return;
    }
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // One file per display, named as the system names them: the main display's first, then " (2)"
    // and on for the others.
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> command{"screencapture", "-x"};
    const std::size_t files = platform::screenshot_file_count();
    for (std::size_t i = 0; i < files; ++i) {
        const auto path = reserve_screenshot_file(platform::screenshot_folder(*home), local);
        if (!path) {
            log_error("Screenshot not taken: " + path.error().message);
            break;
        }
        paths.push_back(*path);
        command.push_back(path->string());
    }
    if (paths.empty()) return;
    const bool by_device = paths.size() == 1 && device != nullptr && device->capture_screen(paths.front().string());
    const bool captured = by_device || run_child(command, ChildStreams::inherit).ok();
    std::error_code ignored;
    // Each name was kept with an empty file; a failed capture, or a display that was not captured
    // (one unplugged meanwhile), leaves nothing behind.
    for (std::size_t i = captured ? 1 : 0; i < paths.size(); ++i) {
        if (std::filesystem::file_size(paths[i], ignored) == 0) std::filesystem::remove(paths[i], ignored);
    }
}

void toggle_mute(InputWorker& worker) {
    const auto target = mute_toggle_target(
        run_osascript(std::string(volume_script_text(VolumeScript::query_muted)), worker.notices.get()));
    // The volume commands are osascript's own (Standard Additions), sent to no other
    // application, so macOS asks no Automation permission for them.
    const auto changed = run_osascript(set_mute_script(target), worker.notices.get());
    if (changed) {
        worker.notices->clear(NoticeKind::sound_server_missing);
    } else if (worker.notices->raise({NoticeKind::sound_server_missing,
                                      "Mute does nothing: the sound server did not answer (" + changed.error().message +
                                          "). Volume up and down still work."})) {
        // Volume up and down still work without a sound server (they are keys); mute says why it cannot.
        log_error("Mute: " + changed.error().message);
    }
}

}  // namespace

MuteState mute_toggle_target(const Result<std::string>& query_output) {
    if (!query_output) return MuteState::muted;
    const std::string text = decode_utf8_lossy(*query_output);
    const std::string_view answer = trim_white_space(text);
    constexpr std::string_view muted_answer = "true";
    if (answer.size() != muted_answer.size()) return MuteState::muted;
    for (std::size_t i = 0; i < answer.size(); ++i) {
        char c = answer[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != muted_answer[i]) return MuteState::muted;
    }
    return MuteState::unmuted;
}

std::string set_mute_script(MuteState state) {
    return std::string(volume_script_text(state == MuteState::muted ? VolumeScript::mute : VolumeScript::unmute));
}

std::optional<KeyAction> system_action_keys(SystemAction action) {
    using Action = tovarek::SystemAction;
    using M = Modifier;
    switch (action) {
    case Action::mission_control: return KeyAction{MacKeyCode::up, {M::control}};
    case Action::spotlight: return KeyAction{MacKeyCode::space, {M::command}};
    case Action::screenshot: return std::nullopt;
    case Action::dictation: return KeyAction{MacKeyCode::fn, {M::fn}};
    case Action::do_not_disturb: return KeyAction{"d", {M::command, M::option, M::control}};
    case Action::app_switch_next: return KeyAction{MacKeyCode::tab, {M::command}};
    case Action::app_switch_previous: return KeyAction{MacKeyCode::tab, {M::command, M::shift}};
    case Action::volume_up: return KeyAction{MacKeyCode::volume_up, {}};
    case Action::volume_down: return KeyAction{MacKeyCode::volume_down, {}};
    case Action::volume_mute: return std::nullopt;
    case Action::brightness_up: return KeyAction{MacKeyCode::brightness_up, {}};
    case Action::brightness_down: return KeyAction{MacKeyCode::brightness_down, {}};
    case Action::media_play_pause: return KeyAction{MacKeyCode::media_play_pause, {}};
    case Action::media_next: return KeyAction{MacKeyCode::media_next, {}};
    case Action::media_previous: return KeyAction{MacKeyCode::media_previous, {}};
    }
    return std::nullopt;
}

std::optional<platform::MediaKey> media_key_for(SystemAction action) {
    using Key = platform::MediaKey;
    switch (action) {
    case SystemAction::volume_up: return Key::sound_up;
    case SystemAction::volume_down: return Key::sound_down;
    case SystemAction::brightness_up: return Key::brightness_up;
    case SystemAction::brightness_down: return Key::brightness_down;
    case SystemAction::media_play_pause: return Key::play;
    case SystemAction::media_next: return Key::next;
    case SystemAction::media_previous: return Key::previous;
    default: return std::nullopt;
    }
}

// Failures are dropped.
void perform(InputWorker& worker, const ClientMessage::SystemAction& message) {
    if (worker.device && worker.device->perform_system_action(message.action)) return;
    // A key-code script's key event does not reach the Mac's volume, brightness and media
    // handling; the key's own system event does.
    const auto key = media_key_for(message.action);
    if (key && worker.device && worker.device->post_media_key(*key)) return;
    using Action = tovarek::SystemAction;
    switch (message.action) {
    case Action::screenshot: take_screenshot(worker.device.get()); return;
    case Action::volume_mute: toggle_mute(worker); return;
    default: break;
    }
    if (const auto keys = system_action_keys(message.action)) (void)perform_key_action(worker, *keys);
}

}  // namespace tovarek
