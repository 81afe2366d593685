#include "app/command_line.h"

#include <algorithm>

namespace tovarek {

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    const auto given = [&](std::string_view a, std::string_view b) {
        return std::any_of(arguments.begin(), arguments.end(), [&](std::string_view x) { return x == a || x == b; });
    };
    if (given("--help", "-h")) return {.action = CommandLine::Action::help, .print_pairing = false, .problem = {}};
    if (given("--version", "-V")) return {.action = CommandLine::Action::version, .print_pairing = false, .problem = {}};
    CommandLine line;
    for (const std::string_view argument : arguments) {
        if (argument == "--pair") {
            line.print_pairing = true;
        } else {
            return {.action = CommandLine::Action::wrong,
                    .print_pairing = false,
                    .problem = "unknown argument '" + std::string(argument) + "'"};
        }
    }
    return line;
}

std::string usage_text() {
    return "Usage: tovarek [--pair]\n"
           "Turns a phone into a touchpad and keyboard for this computer: open the address the window\n"
           "shows (or scan its QR code) in the phone's browser.\n"
           "\n"
           "  --pair         also print the address and its QR code here, and ask here about\n"
           "                 phones (for a computer whose screen nobody sees)\n"
           "  -h, --help     print this help and exit\n"
           "  -V, --version  print the version and exit\n"
           "\n"
           "Ports: TCP 38475 (the page and phones), UDP 38476 (phone apps finding this computer).\n";
}

std::string version_text() { return std::string("tovarek ") + TOVAREK_VERSION + "\n"; }

}  // namespace tovarek
