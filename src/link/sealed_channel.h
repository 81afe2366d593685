#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/crypto.h"

// The page's sealed channel inside the WebSocket, as both ends build it (assets/page/pairing.js
// is the page's side, word for word). All of it travels in binary frames; the phone app's text
// frames never meet it.
//
//   page  -> agent  opening: 0x01, credential kind, page public key (32), page random (32),
//                            and for a device key its id (16)
//   agent -> page   answer:  agent public key (32), agent random (32), agent's confirmation (32)
//   page  -> agent  the page's confirmation (32)
//   then, both ways, frames sealed with XSalsa20-Poly1305 under the direction's key, the nonce
//   the frame's number (64 bits, little-endian, then zeros), from 0.
//
// Keys: transcript = label || opening || agent public key || agent random; th = SHA-256 of it;
// prk = HMAC-SHA-256(th, X25519 shared secret || credential length (1 byte) || credential);
// each key = HMAC-SHA-256(prk, its purpose || th). The credential is the QR code's secret (its
// text), the device key (its 32 bytes) or nothing; it never travels.
namespace tovarek {

enum class CredentialKind : std::uint8_t { none = 0, pairing_secret = 1, device_key = 2 };

constexpr std::uint8_t channel_version = 1;
constexpr std::size_t channel_random_bytes = 32;
constexpr std::size_t channel_device_id_bytes = 16;
constexpr std::size_t channel_answer_bytes = 96;

struct ChannelOpening {
    CredentialKind credential = CredentialKind::none;
    Key32 page_public{};
    Key32 page_random{};
    std::string device_id;  // device_key only: 32 lower-case hexadecimal digits
};

// Nothing when frame is not an opening of this version.
std::optional<ChannelOpening> parse_opening(std::string_view frame);
std::string opening_frame(const ChannelOpening& opening);

// Everything one key agreement gives both ends.
struct ChannelKeys {
    Key32 page_to_agent{};
    Key32 agent_to_page{};
    Key32 agent_confirms{};
    Key32 page_confirms{};
    Key32 device_key{};  // the page's new device key, if it is let in other than by its key
};

ChannelKeys derive_channel_keys(std::string_view opening, const Key32& agent_public, const Key32& agent_random,
                                const Key32& shared_secret, std::string_view credential);

// The nonce of frame number n.
Nonce24 frame_nonce(std::uint64_t n);

// One direction's frames in order. A frame that does not open as the next one (altered,
// replayed, reordered, cut, or one missing before it) fails, and so does every frame after it.
class FrameSealer {
public:
    explicit FrameSealer(const Key32& key) : key_(key) {}
    Bytes seal(std::string_view plain);

private:
    Key32 key_;
    std::uint64_t next_ = 0;
};

class FrameOpener {
public:
    explicit FrameOpener(const Key32& key) : key_(key) {}
    std::optional<Bytes> open(std::string_view frame);

private:
    Key32 key_;
    std::uint64_t next_ = 0;
    bool broken_ = false;
};

}  // namespace tovarek
