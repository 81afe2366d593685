#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovarek {

// n bytes from the system's random source, written as 2n lower-case hexadecimal digits.
// Throws std::runtime_error when the system gives none: no secret is ever made up without it.
std::string random_hex(std::size_t n);

// The bytes that hex spells (two digits a byte, either case); nothing when it is not hex.
std::optional<std::string> from_hex(std::string_view hex);

// HMAC-SHA-256 of message under key, as 64 lower-case hexadecimal digits.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

// Whether a and b are equal, in a time that depends on their lengths only.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace tovarek
