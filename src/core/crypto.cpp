#include "core/crypto.h"

#include <sodium.h>

namespace tovarek {
namespace {

// sodium_init is safe to call from any thread, any number of times.
Result<void> library_ready() {
    if (sodium_init() < 0) return Error{"the cryptography library could not start", ErrorKind::failed};
    return {};
}

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Result<Bytes> random_bytes(std::size_t n) {
    TRY(library_ready());
    Bytes out(n, '\0');
    randombytes_buf(out.data(), n);
    return out;
}

Result<std::string> random_hex(std::size_t n) { return to_hex(TRY(random_bytes(n))); }

std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

std::optional<Bytes> from_hex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_value(hex[i]);
        const int low = hex_value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high << 4 | low);
    }
    return out;
}

Key32 sha256(std::string_view message) {
    Key32 out{};
    crypto_hash_sha256(out.data(), bytes_of(message), message.size());
    return out;
}

Key32 hmac_sha256(std::string_view key, std::string_view message) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, bytes_of(key), key.size());
    crypto_auth_hmacsha256_update(&state, bytes_of(message), message.size());
    Key32 out{};
    crypto_auth_hmacsha256_final(&state, out.data());
    sodium_memzero(&state, sizeof state);
    return out;
}

bool same_secret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

Result<KeyPair> new_key_pair() {
    TRY(library_ready());
    KeyPair pair;
    crypto_box_keypair(pair.public_key.data(), pair.secret_key.data());
    return pair;
}

Result<Key32> x25519(const Key32& secret_key, const Key32& their_public_key) {
    Key32 shared{};
    if (crypto_scalarmult(shared.data(), secret_key.data(), their_public_key.data()) != 0) {
        return Error{"the peer's public key is not usable", ErrorKind::refused};
    }
    return shared;
}

Bytes seal(std::string_view plain, const Nonce24& nonce, const Key32& key) {
    static_assert(crypto_secretbox_MACBYTES == seal_overhead && crypto_secretbox_NONCEBYTES == 24 &&
                  crypto_secretbox_KEYBYTES == 32);
    Bytes out(plain.size() + seal_overhead, '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(out.data()), bytes_of(plain), plain.size(), nonce.data(),
                          key.data());
    return out;
}

std::optional<Bytes> open_sealed(std::string_view sealed, const Nonce24& nonce, const Key32& key) {
    if (sealed.size() < seal_overhead) return std::nullopt;
    Bytes out(sealed.size() - seal_overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), bytes_of(sealed), sealed.size(),
                                   nonce.data(), key.data()) != 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace tovarek
