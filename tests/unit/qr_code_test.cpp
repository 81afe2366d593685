#include <gtest/gtest.h>

#include <string>

#include "ui/qr_code.h"
#include "ui/web_address.h"

namespace tovarek {
namespace {

// The 7 × 7 finder pattern with its top left at (left, top): a dark ring, a light ring, a dark core.
bool finder_at(const QrCode& code, int left, int top) {
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
            if (code.is_dark(left + x, top + y) != (ring != 2)) return false;
        }
    }
    return true;
}

TEST(QrCode, AddressesTakeTheSmallestVersionWithFinderPatternsInThreeCorners) {
    struct Case {
        std::string text;
        int size;
    };
    const Case cases[] = {
        {page_address("10.0.0.5"), 25},             // 22 bytes: version 2
        {page_address("192.168.1.23"), 25},         // 26 bytes: still version 2 at level M
        {page_address("192.168.100.200"), 29},      // 29 bytes: version 3
        {std::string(2331, 'a'), 177},              // the most bytes version 40 holds at level M
    };
    for (const auto& c : cases) {
        const auto code = encode_qr(c.text);
        ASSERT_TRUE(code) << c.text;
        EXPECT_EQ(code->size, c.size) << c.text;
        EXPECT_EQ(code->dark.size(), static_cast<std::size_t>(c.size * c.size));
        EXPECT_TRUE(finder_at(*code, 0, 0));
        EXPECT_TRUE(finder_at(*code, c.size - 7, 0));
        EXPECT_TRUE(finder_at(*code, 0, c.size - 7));
        EXPECT_FALSE(finder_at(*code, c.size - 7, c.size - 7));
    }
}

TEST(QrCode, NothingForEmptyOrOversizedText) {
    EXPECT_FALSE(encode_qr(""));
    EXPECT_FALSE(encode_qr(std::string(2332, 'a')));
}

TEST(QrCode, PageAddress) {
    EXPECT_EQ(page_address("192.168.1.23"), "http://192.168.1.23:38475/");
}

}  // namespace
}  // namespace tovarek
