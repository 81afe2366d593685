// macOS: random bytes, HMAC-SHA-256 and the comparison of secrets through CommonCrypto and libc,
// both part of libSystem.
#include <CommonCrypto/CommonCryptoError.h>
#include <CommonCrypto/CommonHMAC.h>
#include <CommonCrypto/CommonRandom.h>
#include <string.h>

#include <array>

#include "core/crypto.h"
#include "core/crypto_backend.h"

namespace tovarek {

bool fill_random(unsigned char* bytes, std::size_t n) { return CCRandomGenerateBytes(bytes, n) == kCCSuccess; }

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
    std::array<unsigned char, CC_SHA256_DIGEST_LENGTH> digest{};
    CCHmac(kCCHmacAlgSHA256, key.data(), key.size(), message.data(), message.size(), digest.data());
    return to_hex(digest.data(), digest.size());
}

bool same_secret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && timingsafe_bcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tovarek
