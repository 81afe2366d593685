// Presses keys and types text through the agent's own input device, on the route the agent
// would choose, as a phone's worker does: the end-to-end key tests drive it where no phone is
// needed to show what arrives.
//   key_driver key CODE [MODIFIER...]   (a macOS key code; command, control, option, shift, fn)
//   key_driver text TEXT [MODIFIER...]
//   key_driver click DX,DY [MODIFIER...]   (moves the pointer, then a left click with them held)
// Exit status 0 when everything was sent; 1 with a line on standard error otherwise.
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/keys.h"
#include "platform/input_route.h"

namespace {

using namespace tovarek;

std::optional<Modifier> modifier_named(std::string_view name) {
    if (name == "command") return Modifier::command;
    if (name == "control") return Modifier::control;
    if (name == "option") return Modifier::option;
    if (name == "shift") return Modifier::shift;
    if (name == "fn") return Modifier::fn;
    if (name == "super") return Modifier::super;
    return std::nullopt;
}

int fail(const std::string& why) {
    std::cerr << "key_driver: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: key_driver key CODE [MODIFIER...] | text TEXT [MODIFIER...] | click DX,DY [MODIFIER...]");
    const std::string_view kind = argv[1];
    Modifiers modifiers;
    for (int i = 3; i < argc; ++i) {
        const auto modifier = modifier_named(argv[i]);
        if (!modifier) return fail(std::string("no modifier is named ") + argv[i]);
        modifiers.push_back(*modifier);
    }
    const auto route = platform::open_input_route();
    auto device = route->open_device();
    if (!device) return fail("no input device");
    Result<void> sent = Error{"unknown kind " + std::string(kind)};
    if (kind == "key") {
        sent = device->post_key(static_cast<MacKeyCode>(std::stol(argv[2])), modifiers);
    } else if (kind == "text") {
        sent = device->type_text(argv[2], modifiers);
    } else if (kind == "click") {
        const std::string by = argv[2];
        device->move_by(std::stoi(by), std::stoi(by.substr(by.find(',') + 1)));
        device->flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sent = device->hold_modifiers(modifiers);
        device->click(platform::Button::left);
        if (sent) sent = device->hold_modifiers({});
    }
    // Applications read the last keys before the device goes (a Wayland keyboard leaves with us).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    device.reset();
    return sent ? 0 : fail(sent.error().message);
}
