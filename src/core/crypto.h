#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

// The agent's cryptography, all of it from libsodium: random bytes, SHA-256 and HMAC-SHA-256,
// X25519 and XSalsa20-Poly1305. Nothing here is written by hand but the hexadecimal.
namespace tovarek {

using Bytes = std::string;  // raw bytes, not text
using Key32 = std::array<unsigned char, 32>;

// n bytes from the system's random source; an error when the library cannot start (then no
// secret is made up).
Result<Bytes> random_bytes(std::size_t n);
// The same, written as 2n lower-case hexadecimal digits.
Result<std::string> random_hex(std::size_t n);

std::string to_hex(std::string_view bytes);
// The bytes that hex spells (two digits a byte, either case); nothing when it is not hex.
std::optional<Bytes> from_hex(std::string_view hex);

Key32 sha256(std::string_view message);
// HMAC-SHA-256 of message under key (any length).
Key32 hmac_sha256(std::string_view key, std::string_view message);

// Whether a and b are equal, in a time that depends on their lengths only.
bool same_secret(std::string_view a, std::string_view b);

// An X25519 key pair, fresh from the random source.
struct KeyPair {
    Key32 public_key{};
    Key32 secret_key{};
};
Result<KeyPair> new_key_pair();
// The shared secret of our secret key and their public key; an error for a public key of small
// order, which would make the result predictable.
Result<Key32> x25519(const Key32& secret_key, const Key32& their_public_key);

// XSalsa20-Poly1305 (NaCl's secretbox): the sealed text is 16 bytes longer than plain.
constexpr std::size_t seal_overhead = 16;
using Nonce24 = std::array<unsigned char, 24>;
Bytes seal(std::string_view plain, const Nonce24& nonce, const Key32& key);
// Nothing when sealed was not made under this key and nonce, or was altered.
std::optional<Bytes> open_sealed(std::string_view sealed, const Nonce24& nonce, const Key32& key);

inline std::string_view as_text(const Key32& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace tovarek
