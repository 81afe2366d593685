#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tovarek {

// The one-time secret that the page's address in the window (and its QR code) carries after
// '#': a page that proves it knows it has been shown the screen, so it is let in without a
// prompt. The secret never travels: the page's sealed channel is keyed with it. The secret is
// made for one address and lives at most lifetime: when the address shown changes, when it
// grows too old, or when a page uses it, a new one replaces it. Thread-safe.
class PairingSecret {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto lifetime = std::chrono::minutes(10);

    // The random source (an empty text when it gives nothing: then no secret is shown) and the
    // clock; tests bring their own.
    using Source = std::function<std::string()>;
    using Now = std::function<Clock::time_point()>;

    PairingSecret();
    explicit PairingSecret(Source source, Now now = Clock::now) : source_(std::move(source)), now_(std::move(now)) {}

    // The secret to show with address; a new one when address is not the one shown last or the
    // secret shown has expired. Empty when there is none to show.
    std::string for_address(std::string_view address);

    // The secret shown now, unless it has expired; empty when there is none. A page's channel
    // is keyed with it before the page has proven it knows it.
    std::string current();

    // Whether presented is the secret shown now. A match uses the secret up: a new one is
    // made at once, and the same text never lets anyone in again.
    bool redeem(std::string_view presented);

    // Called, outside the lock, when a redeemed secret was replaced, so that the window shows
    // the new one. Empty to stop.
    void set_on_change(std::function<void()> notify);

private:
    bool expired() const;  // with the lock held
    void renew();          // with the lock held

    Source source_;
    Now now_;
    std::mutex mutex_;
    std::string address_;
    std::string secret_;  // empty until an address is shown
    Clock::time_point made_at_;
    std::function<void()> on_change_;
};

// "address#p=secret": the page reads the secret from the fragment, which browsers never send
// in the request.
std::string address_with_secret(std::string_view address, std::string_view secret);

}  // namespace tovarek
