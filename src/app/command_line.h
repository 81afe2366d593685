#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tovarek {

// What the command line asks for.
struct CommandLine {
    enum class Action { run, help, version, wrong };
    Action action = Action::run;
    bool print_pairing = false;  // --pair: the page's address and QR code also on the terminal
    std::string problem;         // for wrong: which argument, in words
};

// Reads the arguments after the program's name. --help and --version win over anything else.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// The text --help prints.
std::string usage_text();

// "tovarek 1.0.0".
std::string version_text();

}  // namespace tovarek
