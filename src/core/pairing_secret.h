#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tovarek {

// The one-time secret that the page's address in the window (and its QR code) carries after
// '#': a phone that presents it has been shown the screen, so it is let in without a prompt.
// The secret is made for one address: when the address shown changes, or when a phone uses
// the secret, a new one replaces it. Thread-safe.
class PairingSecret {
public:
    // The random source; tests bring their own.
    using Source = std::function<std::string()>;

    PairingSecret();
    explicit PairingSecret(Source source) : source_(std::move(source)) {}

    // The secret to show with address; a new one when address is not the one shown last.
    std::string for_address(std::string_view address);

    // Whether presented is the secret shown now. A match uses the secret up: a new one is
    // made at once, and the same text never lets anyone in again.
    bool redeem(std::string_view presented);

    // Called, outside the lock, when a redeemed secret was replaced, so that the window shows
    // the new one. Empty to stop.
    void set_on_change(std::function<void()> notify);

private:
    Source source_;
    std::mutex mutex_;
    std::string address_;
    std::string secret_;  // empty until an address is shown
    std::function<void()> on_change_;
};

// "address#p=secret": the page reads the secret from the fragment, which browsers never send
// in the request.
std::string address_with_secret(std::string_view address, std::string_view secret);

}  // namespace tovarek
