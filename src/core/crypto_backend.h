#pragma once

// What core/crypto.cpp asks of the system's cryptography: OpenSSL's libcrypto on Linux
// (crypto_openssl.cpp), CommonCrypto, part of libSystem, on macOS (crypto_apple.cpp), so that
// the Mac app carries no cryptographic library of its own.

#include <cstddef>
#include <string>

namespace tovarek {

// Fills n bytes from the system's random source; false when it gives none.
bool fill_random(unsigned char* bytes, std::size_t n);

// bytes as 2n lower-case hexadecimal digits.
std::string to_hex(const unsigned char* bytes, std::size_t n);

}  // namespace tovarek
