/*
 * Checks how command-line arguments are read and how a port that is already taken is explained.
 * The cases show that help and version win over any other argument in any position, and an unknown
 * argument or a bare word otherwise makes the action wrong with print_pairing false. The port
 * helpers take a holder's name from lsof or ss output and build the message shown to the user.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/port_problem.h"

namespace tovarek {
namespace {

TEST(CommandLine, ReadsTheArguments) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        bool print_pairing;
    };
    const Case cases[] = {
        {{}, Action::run, false},
        {{"--pair"}, Action::run, true},
        {{"--help"}, Action::help, false},
        {{"-h"}, Action::help, false},
        {{"--pair", "--version"}, Action::version, false},
        {{"-V"}, Action::version, false},
        {{"--bogus", "--help"}, Action::help, false},
        {{"--pair", "--bogus"}, Action::wrong, false},
        {{"pair"}, Action::wrong, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse_command_line(c.arguments);
        // The trace shows the last argument, or nothing for the case with no arguments.
        EXPECT_EQ(line.action, c.action) << (c.arguments.empty() ? "" : c.arguments.back());
        EXPECT_EQ(line.print_pairing, c.print_pairing);
    }
    const std::vector<std::string_view> wrong{"--bogus"};
    // The problem text quotes the argument that was not recognised.
    EXPECT_EQ(parse_command_line(wrong).problem, "unknown argument '--bogus'");
}

TEST(PortProblem, NamesTheHolderWhenTheSystemSays) {
    // lsof output gives the process id on a line starting with p and the command on a line
    // starting with c, combined as name then process id; empty output gives no holder, as does an
    // ss line without a users field.
    EXPECT_EQ(holder_from_lsof("p4242\ncpython3\n"), "python3 (process 4242)");
    EXPECT_EQ(holder_from_lsof(""), std::nullopt);
    EXPECT_EQ(holder_from_ss("LISTEN 0 128 0.0.0.0:38475 0.0.0.0:* users:((\"nc\",pid=77,fd=3))\n"),
              "nc (process 77)");
    EXPECT_EQ(holder_from_ss("LISTEN 0 128 0.0.0.0:38475 0.0.0.0:*\n"), std::nullopt);

    // With a holder the message names it and says how to free the port; without one it falls back
    // to a general phrase about another program.
    const auto in_use = make_error_code(boost::system::errc::address_in_use);
    EXPECT_EQ(port_problem_text(in_use, 38475, std::string("nc (process 77)")),
              "Phones cannot connect: port 38475 is in use by nc (process 77). Quit that program (it may be "
              "another copy of Tovarek), then start Tovarek again.");
    EXPECT_NE(port_problem_text(in_use, 38475, std::nullopt).find("in use by another program"), std::string::npos);
}

}  // namespace
}  // namespace tovarek
