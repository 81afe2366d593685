#include "input/system_actions.h"

#include <cstdlib>
#include <utility>

#include "core/process.h"
#include "core/utf8.h"
#include "input/actions.h"
#include "input/applescript.h"

namespace tovarek {
namespace {

// The code point starting at text[i] of valid UTF-8, and its length in bytes.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    if (lead < 0xE0) return {char32_t(lead & 0x1F) << 6 | (byte(i + 1) & 0x3F), 2};
    if (lead < 0xF0) return {char32_t(lead & 0x0F) << 12 | char32_t(byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F), 3};
    return {char32_t(lead & 0x07) << 18 | char32_t(byte(i + 1) & 0x3F) << 12 | char32_t(byte(i + 2) & 0x3F) << 6 |
                (byte(i + 3) & 0x3F),
            4};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Trims Unicode white space at both ends of valid UTF-8.
std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto [c, length] = code_point_at(text, 0);
        if (!is_white_space(c)) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!is_white_space(code_point_at(text, start).first)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

void take_screenshot() {
    const auto path = screenshot_path(home_directory(std::getenv("HOME")),
                                      seconds_since_epoch(std::chrono::system_clock::now()));
    run_child({"screencapture", "-x", path}, ChildStreams::inherit);
}

void toggle_mute() {
    const auto target = mute_toggle_target(run_osascript(std::string(volume_script_text(VolumeScript::query_muted))));
    (void)run_osascript(set_mute_script(target));
}

}  // namespace

std::string screenshot_path(std::string_view home, std::uint64_t seconds) {
    return std::string(home) + "/Desktop/brisolde-" + std::to_string(seconds) + ".png";
}

std::string home_directory(const char* home_variable) {
    if (home_variable == nullptr || !is_valid_utf8(home_variable)) return ".";
    return home_variable;
}

std::uint64_t seconds_since_epoch(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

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

// Failures are dropped.
void perform(InputWorker&, const ClientMessage::SystemAction& message) {
    using Action = tovarek::SystemAction;
    switch (message.action) {
    case Action::screenshot: take_screenshot(); return;
    case Action::volume_mute: toggle_mute(); return;
    default: break;
    }
    if (const auto keys = system_action_keys(message.action)) (void)perform_key_action(*keys);
}

}  // namespace tovarek
