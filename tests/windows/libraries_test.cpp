/*
 * Checks that the two libraries linked into the Windows build work: libqrencode turns an
 * address-like string into a QR symbol, and libsodium seals and opens a public-key box, rejects a
 * box with one flipped bit, and computes an HMAC-SHA-256 that must equal a published test vector.
 * Each test stands alone, and the sodium tests call sodium_init first because libsodium needs it
 * before its other functions.
 */
#include <gtest/gtest.h>

#include <qrencode.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <string>

namespace {

TEST(WindowsLibraries, QrencodeMakesTheCodeOfAnAddress) {
    // Version 0 lets qrencode pick the smallest version that fits, at error-correction level M, in
    // 8-bit mode and case-sensitive.
    QRcode* code = QRcode_encodeString("http://192.168.1.20:38475/#k=abcdef", 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    ASSERT_NE(code, nullptr);
    EXPECT_GE(code->width, 21);
    // A QR symbol of version v is 17 + 4v modules wide, so version 1 gives 21 and version 3 gives
    // 29; any other remainder would mean a malformed width.
    EXPECT_EQ((code->width - 17) % 4, 0);
    QRcode_free(code);
}

TEST(WindowsLibraries, SodiumSealsOpensAndRefusesATamperedBox) {
    ASSERT_GE(sodium_init(), 0);
    std::array<unsigned char, crypto_box_PUBLICKEYBYTES> a_public{}, b_public{};
    std::array<unsigned char, crypto_box_SECRETKEYBYTES> a_secret{}, b_secret{};
    crypto_box_keypair(a_public.data(), a_secret.data());
    crypto_box_keypair(b_public.data(), b_secret.data());
    std::array<unsigned char, crypto_box_NONCEBYTES> nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    const std::string message = "Grüße";
    // The sealed box is the message plus crypto_box_MACBYTES of authenticator, so the buffer must
    // be that much longer than the message.
    std::string sealed(message.size() + crypto_box_MACBYTES, '\0');
    ASSERT_EQ(crypto_box_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                              reinterpret_cast<const unsigned char*>(message.data()), message.size(), nonce.data(),
                              b_public.data(), a_secret.data()),
              0);
    std::string opened(message.size(), '\0');
    // The box was sealed with B's public key and A's secret key, so it opens with A's public key
    // and B's secret key.
    ASSERT_EQ(crypto_box_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                   reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(), nonce.data(),
                                   a_public.data(), b_secret.data()),
              0);
    EXPECT_EQ(opened, message);
    // Flipping one bit of the sealed bytes must make authentication fail, so opening it must
    // return nonzero.
    sealed[3] ^= 1;
    EXPECT_NE(crypto_box_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                   reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(), nonce.data(),
                                   a_public.data(), b_secret.data()),
              0);
}

TEST(WindowsLibraries, SodiumHmacSha256MatchesRfc4231) {
    ASSERT_GE(sodium_init(), 0);
    // RFC 4231, test case 2.
    const std::string key = "Jefe";
    const std::string data = "what do ya want for nothing?";
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    // Two hex digits per MAC byte plus the terminator that sodium_bin2hex writes: 32 bytes give 65
    // chars.
    std::array<char, crypto_auth_hmacsha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), mac.data(), mac.size());
    EXPECT_STREQ(hex.data(), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
