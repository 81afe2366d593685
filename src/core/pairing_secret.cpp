#include "core/pairing_secret.h"

#include <utility>

#include "core/crypto.h"

namespace tovarek {
namespace {

// 128 bits: too many to guess over a network in the time a secret is shown.
constexpr std::size_t secret_bytes = 16;

std::string fresh_secret() {
    auto secret = random_hex(secret_bytes);
    return secret ? std::move(*secret) : std::string();
}

}  // namespace

PairingSecret::PairingSecret() : source_(fresh_secret), now_(Clock::now) {}

bool PairingSecret::expired() const { return now_() - made_at_ >= lifetime; }

void PairingSecret::renew() {
    secret_ = source_();
    made_at_ = now_();
}

std::string PairingSecret::for_address(std::string_view address) {
    std::lock_guard lock(mutex_);
    if (secret_.empty() || address != address_ || expired()) {
        address_ = address;
        renew();
    }
    return secret_;
}

std::string PairingSecret::current() {
    std::lock_guard lock(mutex_);
    return secret_.empty() || expired() ? std::string() : secret_;
}

bool PairingSecret::redeem(std::string_view presented) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        if (secret_.empty() || expired() || !same_secret(presented, secret_)) return false;
        renew();
        notify = on_change_;
    }
    if (notify) notify();
    return true;
}

void PairingSecret::set_on_change(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    on_change_ = std::move(notify);
}

std::string address_with_secret(std::string_view address, std::string_view secret) {
    return std::string(address) + "#p=" + std::string(secret);
}

}  // namespace tovarek
