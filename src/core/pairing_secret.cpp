#include "core/pairing_secret.h"

#include <utility>

#include "core/crypto.h"

namespace tovarek {
namespace {

// 128 bits: too many to guess over a network in the time a secret is shown.
constexpr std::size_t secret_bytes = 16;

}  // namespace

PairingSecret::PairingSecret() : source_([] { return random_hex(secret_bytes); }) {}

std::string PairingSecret::for_address(std::string_view address) {
    std::lock_guard lock(mutex_);
    if (secret_.empty() || address != address_) {
        address_ = address;
        secret_ = source_();
    }
    return secret_;
}

bool PairingSecret::redeem(std::string_view presented) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        if (secret_.empty() || !same_secret(presented, secret_)) return false;
        secret_ = source_();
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
