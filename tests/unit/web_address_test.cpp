/*
 * Checks address_lines, which splits a web address into lines no wider than a given width. Here a
 * string's width is its character count, so the expected breaks can be read straight off the
 * cases.
 */
#include <gtest/gtest.h>

#include "ui/web_address.h"

namespace tovarek {
namespace {

TEST(AddressLines, BreakOnlyAfterASlashOrBeforeAHash) {
    const auto width_of = [](std::string_view s) { return static_cast<float>(s.size()); };
    using Lines = std::vector<std::string>;
    struct Case {
        float width;
        Lines lines;
    };
    const std::string address = "http://192.168.1.23:38475/#s=abcdefgh";
    // At width 8 a piece with no slash or hash in reach is cut at eight characters: "192.168."
    // then "1.23:384", and the hash part "#s=abcde".
    const Case cases[] = {
        {60, {address}},
        {30, {"http://192.168.1.23:38475/", "#s=abcdefgh"}},
        {20, {"http://", "192.168.1.23:38475/", "#s=abcdefgh"}},
        {8, {"http://", "192.168.", "1.23:384", "75/", "#s=abcde", "fgh"}},
    };
    for (const Case& c : cases) EXPECT_EQ(address_lines(address, c.width, width_of), c.lines) << c.width;
}

}  // namespace
}  // namespace tovarek
