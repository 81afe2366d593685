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
    static_cast<void>(run_child({"screencapture", "-x", path}, ChildStreams::inherit));
}

void toggle_mute() {
    const auto target = mute_toggle_target(run_osascript("output muted of (get volume settings)"));
    run_osascript(set_mute_script(target));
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

MuteState mute_toggle_target(const std::optional<std::string>& query_output) {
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
    return state == MuteState::muted ? "set volume with output muted" : "set volume without output muted";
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

void perform(InputWorker& worker, const ClientMessage::SystemAction& message) {
    // A key-code script's key event does not reach the Mac's volume, brightness and media
    // handling; the key's own system event does.
    const auto key = media_key_for(message.action);
    if (key && worker.device && platform::post_media_key(*worker.device, *key)) return;
    using Action = tovarek::SystemAction;
    switch (message.action) {
    case Action::mission_control: run_macos_shortcut(126, {"control down"}); break;
    case Action::spotlight: worker.shortcut({"meta", "space"}); break;
    case Action::screenshot: take_screenshot(); break;
    case Action::dictation: run_macos_shortcut(63, {"fn down"}); break;
    case Action::do_not_disturb: worker.shortcut({"meta", "alt", "ctrl", "d"}); break;
    case Action::app_switch_next: worker.shortcut({"meta", "tab"}); break;
    case Action::app_switch_previous: worker.shortcut({"meta", "shift", "tab"}); break;
    case Action::volume_up: run_macos_shortcut(72, {}); break;
    case Action::volume_down: run_macos_shortcut(73, {}); break;
    case Action::volume_mute: toggle_mute(); break;
    case Action::brightness_up: run_macos_shortcut(144, {}); break;
    case Action::brightness_down: run_macos_shortcut(145, {}); break;
    case Action::media_play_pause: run_macos_shortcut(100, {}); break;
    case Action::media_next: run_macos_shortcut(101, {}); break;
    case Action::media_previous: run_macos_shortcut(98, {}); break;
    }
}

}  // namespace tovarek
