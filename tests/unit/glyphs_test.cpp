#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/glyphs.h"
#include "ui/images.h"

namespace tovarek {
namespace {

TEST(CodePoints, DecodesUtf8AndReplacesWhatIsNotACharacter) {
    struct Case {
        std::string utf8;
        std::vector<char32_t> expected;
    };
    const Case cases[] = {
        {"Mac", {'M', 'a', 'c'}},
        {"Łukasz’s", {0x141, 'u', 'k', 'a', 's', 'z', 0x2019, 's'}},
        {"Пётр", {0x41F, 0x451, 0x442, 0x440}},
        {"山田の", {0x5C71, 0x7530, 0x306E}},
        {"📱", {0x1F4F1}},
        {"a\xFF" "b", {'a', 0xFFFD, 'b'}},              // not a lead byte
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                 // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},     // a surrogate
        {"\xE2\x80", {0xFFFD}},                         // cut short: one replacement
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(code_points(c.utf8), c.expected);
    }
}

TEST(GlyphSet, StartsWithAsciiAndTheBoxThenGrowsWithWhatIsShown) {
    GlyphSet set;
    EXPECT_TRUE(set.contains('A'));
    EXPECT_TRUE(set.contains(0x25A1));
    EXPECT_FALSE(set.contains(0x141));
    const std::size_t start = set.size();

    EXPECT_FALSE(set.add("Refresh IP"));
    EXPECT_TRUE(set.add("Łukasz’s-Mac"));
    EXPECT_FALSE(set.add("Łukasz"));
    EXPECT_EQ(set.size(), start + 2);
    EXPECT_TRUE(set.add("📱"));
    EXPECT_EQ(set.beyond_bmp().size(), 1u);
    EXPECT_FALSE(set.add("\n\t"));  // control characters draw nothing
}

TEST(GlyphRanges, JoinNeighboursAndEndWithZero) {
    EXPECT_EQ(ranges_of({'c', 'a', 'b', 0x5C71, 'x', 0x1F4F1}),
              (std::vector<ImWchar>{'a', 'c', 'x', 'x', 0x5C71, 0x5C71, 0}));
    EXPECT_EQ(ranges_of({}), std::vector<ImWchar>{0});
}

TEST(ReducedImage, HalvesWhileAtLeastTheSizeAndWeighsByAlpha) {
    // 4 × 4: the left half opaque red, the right half transparent green.
    RgbaImage image{4, 4, {}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool left = x < 2;
            image.pixels.insert(image.pixels.end(), {static_cast<unsigned char>(left ? 255 : 0),
                                                     static_cast<unsigned char>(left ? 0 : 255), 0,
                                                     static_cast<unsigned char>(left ? 255 : 0)});
        }
    }
    EXPECT_EQ(reduced_to(image, 3).width, 4);
    EXPECT_EQ(reduced_to(image, 2).width, 2);
    const RgbaImage one = reduced_to(image, 1);
    ASSERT_EQ(one.width, 1);
    ASSERT_EQ(one.height, 1);
    // Half covered, and only by red: transparent green does not tint it.
    EXPECT_EQ(std::vector<unsigned char>(one.pixels.begin(), one.pixels.end()),
              (std::vector<unsigned char>{255, 0, 0, 128}));
}

}  // namespace
}  // namespace tovarek
