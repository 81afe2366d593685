/*
 * Checks that the terminal's pairing question quotes a phone's name so that control and invalid
 * bytes become '?', valid non-ASCII text passes unchanged and a name over 64 characters is cut to
 * 64 plus an ending mark. It also checks that only a bare yes-answer allows.
 */
#include <gtest/gtest.h>

#include "ui/terminal_prompt.h"

namespace tovarek {
namespace {

TEST(TerminalPrompt, AsksWithANameThatCannotDriveTheTerminal) {
    struct Case {
        std::string name;
        std::string question;
    };
    const Case cases[] = {
        {"Pixel 8", "Allow 'Pixel 8' at 192.168.1.23? [y/N] "},
        {"Мой \xF0\x9F\x93\xB1", "Allow 'Мой \xF0\x9F\x93\xB1' at 192.168.1.23? [y/N] "},
        {"evil\x1b]0;owned\x07", "Allow 'evil?]0;owned?' at 192.168.1.23? [y/N] "},
        {"c1\xC2\x9B" "2J", "Allow 'c1?2J' at 192.168.1.23? [y/N] "},
        {"bad\xFF", "Allow 'bad?' at 192.168.1.23? [y/N] "},
        {std::string(70, 'a'), "Allow '" + std::string(64, 'a') + "\xE2\x80\xA6' at 192.168.1.23? [y/N] "},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal_question({"192.168.1.23", c.name}), c.question);
}

TEST(TerminalPrompt, OnlyYesAllows) {
    // Case and surrounding white space are ignored, but the whole answer must be y or yes: "ye",
    // "yy" and "yes please" are refused.
    for (const char* yes : {"y", "Y", "yes", " YES\r", "y\t"}) EXPECT_TRUE(terminal_answer_allows(yes)) << yes;
    for (const char* no : {"", "n", "no", "yy", "yes please", "ye", "\x1b[A"}) {
        EXPECT_FALSE(terminal_answer_allows(no)) << no;
    }
}

}  // namespace
}  // namespace tovarek
