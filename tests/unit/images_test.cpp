#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/assets.h"
#include "ui/images.h"

namespace tovarek {
namespace {

TEST(EmbeddedImages, AppIconDecodesOpaque) {
    const auto icon = decode_png_rgba(assets::app_icon_png());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 1024);
    EXPECT_EQ(icon->height, 1024);
    ASSERT_EQ(icon->pixels.size(), 1024u * 1024u * 4u);
    bool opaque = true;
    for (std::size_t i = 3; i < icon->pixels.size(); i += 4) opaque = opaque && icon->pixels[i] == 255;
    EXPECT_TRUE(opaque);
}

TEST(EmbeddedImages, HeaderImageDecodesWithTransparentCorners) {
    const auto header = decode_png_rgba(assets::header_icon_png());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 1024);
    EXPECT_EQ(header->height, 1024);
    EXPECT_EQ(header->pixels[3], 0);  // top-left alpha
    const std::size_t centre_of_ring = (512 * 1024 + 512 - 310) * 4;
    EXPECT_EQ(header->pixels[centre_of_ring + 3], 255);
}

TEST(PngDecoding, RejectsWhatIsNotAPng) {
    const std::vector<unsigned char> truncated(assets::app_icon_png().begin(),
                                               assets::app_icon_png().begin() + 100);
    const std::vector<unsigned char> text{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    EXPECT_FALSE(decode_png_rgba({}));
    EXPECT_FALSE(decode_png_rgba(text));
    EXPECT_FALSE(decode_png_rgba(truncated));
}

}  // namespace
}  // namespace tovarek
