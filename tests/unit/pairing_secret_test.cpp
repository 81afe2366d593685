// The one-time secret the window shows in the page's address.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/pairing_secret.h"

namespace tovarek {
namespace {

// The generator numbers each secret it makes, s1, s2 and so on, and the clock stands still until a
// step moves it, so expiry lands on exact seconds.
TEST(PairingSecretRules, OneUseEachOneAddressEachAndTenMinutesAtMost) {
    int made = 0;
    PairingSecret::Clock::time_point now{};
    PairingSecret secret([&] { return std::string("s").append(std::to_string(++made)); }, [&] { return now; });
    struct Step {
        const char* what;
        std::optional<std::string> address;  // shown in the window, or nothing
        std::optional<std::string> presented;
        bool let_in = false;
        std::string shown_after;
        std::chrono::seconds later{0};  // the clock moves on first
    };
    const Step steps[] = {
        {"nothing shown: no secret lets anyone in", std::nullopt, "s1", false, ""},
        {"the first address gets the first secret", "http://a/", std::nullopt, false, "s1"},
        {"the same address keeps it", "http://a/", std::nullopt, false, "s1"},
        {"a wrong secret is refused and changes nothing", std::nullopt, "s2", false, "s1"},
        {"an empty one too", std::nullopt, "", false, "s1"},
        {"the right one lets in", std::nullopt, "s1", true, "s2"},
        {"and is used up", std::nullopt, "s1", false, "s2"},
        {"a new address, a new secret", "http://b/", std::nullopt, false, "s3"},
        {"the old address's secret is gone", std::nullopt, "s2", false, "s3"},
        {"still good just before ten minutes", std::nullopt, std::nullopt, false, "s3", std::chrono::seconds(599)},
        {"expired at ten minutes: refused", std::nullopt, "s3", false, "", std::chrono::seconds(1)},
        {"and a new one is shown", std::nullopt, std::nullopt, false, "s4"},
        {"which lets in", std::nullopt, "s4", true, "s5"},
    };
    std::string shown_address;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The clock moves before the step acts: 599 seconds after s3 was made it is still good,
        // and one more second makes 600 and it is refused.
        now += step.later;
        // Showing an address also stores it in shown_address, so later checks ask for the secret
        // of the address shown last.
        if (step.address) secret.for_address(shown_address = *step.address);
        if (step.presented) {
            // A successful redeem replaces the secret at once: after s1 lets someone in, the same
            // address shows s2.
            EXPECT_EQ(secret.redeem(*step.presented), step.let_in);
        }
        // Steps with an empty shown_after skip this check, including the first, where no address
        // has been shown yet.
        if (!step.shown_after.empty()) {
            EXPECT_EQ(secret.for_address(shown_address), step.shown_after);
        }
    }
    // The secret is added as the address's fragment after #p=, and the rest of the address is left
    // as it is.
    EXPECT_EQ(address_with_secret("http://10.0.0.2:38475/", "ab12"), "http://10.0.0.2:38475/#p=ab12");
}

}  // namespace
}  // namespace tovarek
