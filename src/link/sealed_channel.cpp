#include "link/sealed_channel.h"

#include <algorithm>

namespace tovarek {
namespace {

constexpr std::string_view transcript_label = "tovarek sealed channel 1";
constexpr std::size_t opening_head_bytes = 2 + 32 + 32;

Key32 key_at(std::string_view bytes) {
    Key32 out{};
    std::copy_n(bytes.begin(), out.size(), out.begin());
    return out;
}

}  // namespace

std::optional<ChannelOpening> parse_opening(std::string_view frame) {
    if (frame.size() < opening_head_bytes || static_cast<std::uint8_t>(frame[0]) != channel_version) return std::nullopt;
    ChannelOpening opening;
    const auto kind = static_cast<std::uint8_t>(frame[1]);
    if (kind > static_cast<std::uint8_t>(CredentialKind::device_key)) return std::nullopt;
    opening.credential = static_cast<CredentialKind>(kind);
    opening.page_public = key_at(frame.substr(2));
    opening.page_random = key_at(frame.substr(34));
    const auto rest = frame.substr(opening_head_bytes);
    if (opening.credential == CredentialKind::device_key) {
        if (rest.size() != channel_device_id_bytes) return std::nullopt;
        opening.device_id = to_hex(rest);
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    return opening;
}

std::string opening_frame(const ChannelOpening& opening) {
    std::string out;
    out += static_cast<char>(channel_version);
    out += static_cast<char>(opening.credential);
    out += as_text(opening.page_public);
    out += as_text(opening.page_random);
    if (opening.credential == CredentialKind::device_key) out += from_hex(opening.device_id).value_or("");
    return out;
}

ChannelKeys derive_channel_keys(std::string_view opening, const Key32& agent_public, const Key32& agent_random,
                                const Key32& shared_secret, std::string_view credential) {
    std::string transcript(transcript_label);
    transcript += opening;
    transcript += as_text(agent_public);
    transcript += as_text(agent_random);
    const Key32 th = sha256(transcript);

    std::string material(as_text(shared_secret));
    material += static_cast<char>(std::min<std::size_t>(credential.size(), 255));
    material += credential.substr(0, 255);
    const Key32 prk = hmac_sha256(as_text(th), material);
    const auto purpose = [&](std::string_view label) { return hmac_sha256(as_text(prk), std::string(label) += as_text(th)); };
    return {purpose("page to agent"), purpose("agent to page"), purpose("agent confirms"), purpose("page confirms"),
            purpose("device key")};
}

Nonce24 frame_nonce(std::uint64_t n) {
    Nonce24 nonce{};
    for (std::size_t i = 0; i < 8; ++i) nonce[i] = static_cast<unsigned char>(n >> (8 * i));
    return nonce;
}

Bytes FrameSealer::seal(std::string_view plain) { return tovarek::seal(plain, frame_nonce(next_++), key_); }

std::optional<Bytes> FrameOpener::open(std::string_view frame) {
    if (broken_) return std::nullopt;
    auto plain = open_sealed(frame, frame_nonce(next_), key_);
    if (!plain) {
        broken_ = true;
        return std::nullopt;
    }
    ++next_;
    return plain;
}

}  // namespace tovarek
