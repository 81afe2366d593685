// Posts input through the Windows seam's sender, one command per line of standard input, and
// answers each with "ok" or "error <why>" (and "at X Y" for where): the end-to-end tests drive it
// step by step and read what the recorder window received.
//   move DX DY | button left|middle|right down|up | wheel v|h N | keycode CODE [MODIFIER...]
//   text UTF8 | shortcut CHARACTER MODIFIER... | back N | capture PNG_PATH | where
#include <windows.h>

#include <iostream>
#include <sstream>
#include <string>

#include "platform/windows/key_tables.h"
#include "platform/windows/screen_capture.h"
#include "platform/windows/sender.h"

using namespace tovarek;
using namespace tovarek::windows;

namespace {

Modifiers modifiers_from(std::istringstream& words) {
    Modifiers modifiers;
    std::string word;
    while (words >> word) {
        for (const auto& [modifier, text] : modifier_words) {
            if (text.substr(0, text.find(' ')) == word) modifiers.push_back(modifier);
        }
    }
    return modifiers;
}

Result<void> run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        std::int32_t dx = 0, dy = 0;
        words >> dx >> dy;
        return move_pointer_by(dx, dy);
    }
    if (command == "button") {
        std::string which, state;
        words >> which >> state;
        const MouseButton button = which == "left" ? MouseButton::left : which == "right" ? MouseButton::right : MouseButton::middle;
        return post_button(button, state == "down");
    }
    if (command == "wheel") {
        std::string axis;
        std::int32_t n = 0;
        words >> axis >> n;
        return post_wheel(axis == "v", n);
    }
    if (command == "keycode") {
        std::int32_t code = 0;
        words >> code;
        const auto key = virtual_key_for(static_cast<MacKeyCode>(code));
        if (!key) return Error{"no virtual key for that key code"};
        return post_key_press(modifier_keys_for(modifiers_from(words)), *key);
    }
    if (command == "text") {
        const std::string text = line.size() > 5 ? line.substr(5) : std::string();
        // "\n" in the line stands for a line break.
        std::string unescaped;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                unescaped += '\n';
                ++i;
            } else {
                unescaped += text[i];
            }
        }
        const auto plan = TRY(plan_text(unescaped, {}, layout_key_for));
        return post_key_action(plan);
    }
    if (command == "shortcut") {
        std::string character;
        words >> character;
        const auto plan = TRY(plan_text(character, modifiers_from(words), layout_key_for));
        return post_key_action(plan);
    }
    if (command == "back") {
        std::uint64_t count = 0;
        words >> count;
        return post_backspaces(count);
    }
    if (command == "capture") {
        return capture_desktop_png(std::filesystem::path(line.substr(8)));
    }
    return Error{"unknown command " + command};
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "where") {
            POINT at{};
            ::GetCursorPos(&at);
            std::cout << "at " << at.x << ' ' << at.y << std::endl;
            continue;
        }
        const auto result = run(line);
        std::cout << (result ? std::string("ok") : "error " + result.error().message) << std::endl;
    }
    return 0;
}
