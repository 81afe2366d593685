// Posts input through the Windows seam's input device (the one each phone's worker gets), one
// command per line of standard input, and answers each with "ok" or "error <why>" ("at X Y" for
// where): the end-to-end tests drive it step by step and read what the recorder window received.
//   move DX DY | button left|middle|right down|up | wheel v|h N | keycode CODE [MODIFIER...]
//   text UTF8 (\n for a line break) | shortcut CHARACTER MODIFIER... | back N | system ACTION_NAME
//   capture PNG_PATH | where | hold [MODIFIER...] (held around the buttons that follow)
// and, for the window of another program titled TITLE: "minimize TITLE", and "window TITLE",
// answered "window SHOWN ICONIC FOREGROUND" (each 0 or 1).
#include <windows.h>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/input_route.h"
#include "platform/windows/screen_capture.h"
#include "core/keys.h"

using namespace tovarek;
using platform::Button;
using platform::InputDevice;

namespace {

// "command", "control", "option", "shift", "fn", "super", one word each.
Modifiers modifiers_from(std::istringstream& words) {
    static const std::pair<const char*, Modifier> names[] = {{"command", Modifier::command},
                                                             {"control", Modifier::control},
                                                             {"option", Modifier::option},
                                                             {"shift", Modifier::shift},
                                                             {"fn", Modifier::fn},
                                                             {"super", Modifier::super}};
    Modifiers modifiers;
    std::string word;
    while (words >> word) {
        for (const auto& [name, modifier] : names) {
            if (word == name) modifiers.push_back(modifier);
        }
    }
    return modifiers;
}

// The phone's names of the system actions, in the enumeration's order.
std::optional<SystemAction> system_action_from_name(const std::string& name) {
    static const char* const names[] = {"mission_control", "spotlight", "screenshot", "dictation", "do_not_disturb",
                                        "app_switch_next", "app_switch_previous", "volume_up", "volume_down",
                                        "volume_mute", "brightness_up", "brightness_down", "media_play_pause",
                                        "media_next", "media_previous"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (name == names[i]) return static_cast<SystemAction>(i);
    }
    return std::nullopt;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

Result<void> run(InputDevice& device, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        std::int32_t dx = 0, dy = 0;
        words >> dx >> dy;
        device.move_by(dx, dy);
        device.flush();
        return {};
    }
    if (command == "button") {
        std::string which, state;
        words >> which >> state;
        const Button button = which == "left" ? Button::left : which == "right" ? Button::right : Button::middle;
        if (state == "down") {
            device.press(button);
        } else {
            device.release(button);
        }
        return {};
    }
    if (command == "wheel") {
        std::string axis;
        std::int32_t n = 0;
        words >> axis >> n;
        device.scroll(axis == "v" ? platform::ScrollAxis::vertical : platform::ScrollAxis::horizontal, n);
        return {};
    }
    if (command == "keycode") {
        std::int32_t code = 0;
        words >> code;
        return device.post_key(static_cast<MacKeyCode>(code), modifiers_from(words));
    }
    if (command == "text") return device.type_text(unescaped(line.size() > 5 ? line.substr(5) : ""), {});
    if (command == "shortcut") {
        std::string character;
        words >> character;
        return device.type_text(character, modifiers_from(words));
    }
    if (command == "back") {
        std::uint64_t count = 0;
        words >> count;
        return device.delete_backward(count);
    }
    if (command == "system") {
        std::string name;
        words >> name;
        const auto action = system_action_from_name(name);
        if (!action) return Error{"unknown action " + name};
        if (!device.perform_system_action(*action)) return Error{"the device left it to the shared handling"};
        return {};
    }
    if (command == "hold") return device.hold_modifiers(modifiers_from(words));
    if (command == "capture") return windows::capture_desktop_png(std::filesystem::path(line.substr(8)));
    return Error{"unknown command " + command};
}

std::string window_command(const std::string& line) {
    const auto space = line.find(' ');
    const std::string title = line.substr(space + 1);
    HWND window = ::FindWindowA(nullptr, title.c_str());
    if (window == nullptr) return "error no window titled " + title;
    if (line.compare(0, space, "minimize") == 0) {
        // Asynchronous: the other program's window answers in its own time.
        ::ShowWindowAsync(window, SW_MINIMIZE);
        return "ok";
    }
    return "window " + std::to_string(::IsWindowVisible(window) != 0) + ' ' + std::to_string(::IsIconic(window) != 0) +
           ' ' + std::to_string(::GetForegroundWindow() == window);
}

}  // namespace

int main() {
    const auto route = platform::open_input_route();
    const auto device = route->open_device();
    if (!device) return 2;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "where") {
            POINT at{};
            ::GetCursorPos(&at);
            std::cout << "at " << at.x << ' ' << at.y << std::endl;
            continue;
        }
        if (line.rfind("window ", 0) == 0 || line.rfind("minimize ", 0) == 0) {
            std::cout << window_command(line) << std::endl;
            continue;
        }
        const auto result = run(*device, line);
        std::cout << (result ? std::string("ok") : "error " + result.error().message) << std::endl;
    }
    return 0;
}
