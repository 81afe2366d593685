// The digest, hex and secret comparison that keys and proofs are built on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/crypto.h"

namespace tovarek {
namespace {

TEST(Crypto, HmacSha256MatchesTheStandardsVectors) {
    struct Row {
        std::string key;
        std::string message;
        std::string digest;
    };
    const Row rows[] = {
        // RFC 4231, test cases 1 and 2.
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than the block is hashed first (test case 6).
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& row : rows) EXPECT_EQ(to_hex(as_text(hmac_sha256(row.key, row.message))), row.digest) << row.message;
}

TEST(Crypto, HexAndSecretComparison) {
    EXPECT_EQ(from_hex("00ff7Fa0"), std::optional<std::string>(std::string("\x00\xff\x7f\xa0", 4)));
    for (const char* bad : {"0", "0g", "zz", " 0"}) EXPECT_EQ(from_hex(bad), std::nullopt) << bad;
    EXPECT_EQ(from_hex(""), std::optional<std::string>(""));

    const std::string a = random_hex(16).value();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, random_hex(16).value());
    EXPECT_TRUE(same_secret(a, a));
    EXPECT_FALSE(same_secret(a, a.substr(1)));
    EXPECT_FALSE(same_secret(a, std::string(a).replace(31, 1, a[31] == '0' ? "1" : "0")));
    EXPECT_FALSE(same_secret("", "x"));
}

}  // namespace
}  // namespace tovarek
