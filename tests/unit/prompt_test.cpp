#include <gtest/gtest.h>

#include <string>

#include "ui/prompt.h"

namespace tovarek {
namespace {

TEST(ApprovalQuestion, NamesThePhoneAndWhereItConnectsFrom) {
    const struct {
        std::string device_name;
        std::string shown;
    } rows[] = {
        {"Pixel", "Pixel"},
        {"Ana\xE2\x80\x99s iPhone", "Ana\xE2\x80\x99s iPhone"},
        {"", ""},
        // One line, whatever the phone sends.
        {"two\nlines\tand\x7F", "two lines and "},
        // Cut after 64 characters, not bytes: a long name cannot push the buttons away.
        {std::string(64, 'x'), std::string(64, 'x')},
        {std::string(65, 'x'), std::string(64, 'x') + "\xE2\x80\xA6"},
        {std::string(3000, 'x'), std::string(64, 'x') + "\xE2\x80\xA6"},
        {[] { std::string s; for (int i = 0; i < 70; ++i) s += "\xC3\xA9"; return s; }(),
         [] { std::string s; for (int i = 0; i < 64; ++i) s += "\xC3\xA9"; return s + "\xE2\x80\xA6"; }()},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(approval_question({"192.168.1.40", row.device_name}),
                  "\xE2\x80\x9C" + row.shown + "\xE2\x80\x9D at 192.168.1.40 wants to control this computer.")
            << row.device_name;
    }
}

TEST(ApprovalQuestion, APhoneOnThisComputerIsSaidToBeHere) {
    const struct {
        std::string ip;
        std::string question;
    } rows[] = {
        {"127.0.0.1", "\xE2\x80\x9CPixel\xE2\x80\x9D on this computer wants to control this computer."},
        {"127.4.5.6", "\xE2\x80\x9CPixel\xE2\x80\x9D on this computer wants to control this computer."},
        {"10.127.0.1", "\xE2\x80\x9CPixel\xE2\x80\x9D at 10.127.0.1 wants to control this computer."},
    };
    for (const auto& row : rows) EXPECT_EQ(approval_question({row.ip, "Pixel"}), row.question) << row.ip;
}

}  // namespace
}  // namespace tovarek
