#include "link/page_channel.h"

namespace tovarek {

Result<Bytes> PageChannel::open(std::string_view frame, const Trust& trust) {
    if (opening_) return Error{"the channel is already opening", ErrorKind::damaged};
    auto opening = parse_opening(frame);
    if (!opening) return Error{"not a channel opening", ErrorKind::damaged};
    switch (opening->credential) {
    case CredentialKind::none:
        break;
    case CredentialKind::pairing_secret:
        // An expired or used secret keys the channel with nothing: the page then sees that
        // the agent's confirmation fails and asks as a new phone.
        if (trust.secret) credential_ = trust.secret->current();
        break;
    case CredentialKind::device_key: {
        const auto key = trust.phones ? trust.phones->key_of(opening->device_id) : std::nullopt;
        const auto bytes = key ? from_hex(*key) : std::nullopt;
        if (!bytes) return Error{"Unknown device", ErrorKind::not_found};
        credential_ = *bytes;
        break;
    }
    }
    const auto agent = TRY(new_key_pair());
    const auto agent_random = TRY(random_bytes(channel_random_bytes));
    const auto shared = x25519(agent.secret_key, opening->page_public);
    if (!shared) return Error{shared.error().message, ErrorKind::damaged};
    Key32 random{};
    std::copy(agent_random.begin(), agent_random.end(), random.begin());
    keys_ = derive_channel_keys(frame, agent.public_key, random, *shared, credential_);
    opening_ = std::move(opening);
    Bytes answer(as_text(agent.public_key));
    answer += as_text(random);
    answer += as_text(keys_.agent_confirms);
    return answer;
}

Result<PageCredential> PageChannel::confirm(std::string_view frame, const Trust& trust) {
    if (!opening_ || opener_) return Error{"no channel waits for a confirmation", ErrorKind::damaged};
    if (!same_secret(frame, as_text(keys_.page_confirms))) {
        return Error{"the page's confirmation does not match", ErrorKind::refused};
    }
    opener_.emplace(keys_.page_to_agent);
    sealer_.emplace(keys_.agent_to_page);
    PageCredential proven;
    switch (opening_->credential) {
    case CredentialKind::none:
        break;
    case CredentialKind::pairing_secret:
        if (!credential_.empty() && trust.secret && trust.secret->redeem(credential_)) {
            proven.proven = PageCredential::Proven::pairing_secret;
        }
        break;
    case CredentialKind::device_key:
        proven.proven = PageCredential::Proven::device_key;
        proven.device_id = opening_->device_id;
        break;
    }
    if (proven.proven != PageCredential::Proven::device_key) {
        proven.new_device_key = to_hex(as_text(keys_.device_key));
        // Without an id there is no key to give; the page is then let in for this connection only.
        if (auto id = random_hex(channel_device_id_bytes)) proven.new_device_id = std::move(*id);
    }
    credential_.assign(credential_.size(), '\0');
    return proven;
}

Result<std::string> PageChannel::unseal(std::string_view frame) {
    if (!opener_) return Error{"the channel is not open", ErrorKind::damaged};
    auto plain = opener_->open(frame);
    if (!plain) return Error{"a sealed frame was altered, replayed, reordered or cut", ErrorKind::damaged};
    return std::move(*plain);
}

Bytes PageChannel::seal(std::string_view text) { return sealer_->seal(text); }

}  // namespace tovarek
