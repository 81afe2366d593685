#include "platform/x11/key_lending.h"

#include <algorithm>

namespace tovarek::platform::x11 {

std::vector<std::size_t> choose_spare_keys(const std::vector<Keysym>& keysyms, const std::vector<SpareKey>& spare) {
    std::vector<std::optional<std::size_t>> chosen(keysyms.size());
    std::vector<bool> taken(spare.size(), false);
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        const auto same = std::find_if(spare.begin(), spare.end(), [&](const SpareKey& key) { return key.lent == keysyms[i]; });
        if (same == spare.end()) continue;
        chosen[i] = static_cast<std::size_t>(same - spare.begin());
        taken[*chosen[i]] = true;
    }
    std::vector<std::size_t> free;
    for (std::size_t k = 0; k < spare.size(); ++k) {
        if (!taken[k]) free.push_back(k);
    }
    std::stable_sort(free.begin(), free.end(), [&](std::size_t a, std::size_t b) {
        if (spare[a].last_press != spare[b].last_press) return spare[a].last_press < spare[b].last_press;
        return !spare[a].lent && spare[b].lent;
    });
    std::size_t next = 0;
    std::vector<std::size_t> out;
    out.reserve(keysyms.size());
    for (const auto& slot : chosen) out.push_back(slot ? *slot : free.at(next++));
    return out;
}

LendingClock::time_point rebind_allowed_at(const std::vector<SpareKey>& spare, const std::vector<std::size_t>& changed,
                                           LendingClock::duration settle) {
    LendingClock::time_point latest{};
    for (const std::size_t k : changed) latest = std::max(latest, spare[k].last_press);
    return latest == LendingClock::time_point{} ? latest : latest + settle;
}

LendingClock::duration settle_for(LendingClock::duration lateness) {
    // 300 ms kept xterm right on a quiet machine where 100 ms did not. A quiet machine wakes a
    // sleeper within a fraction of a millisecond: up to 2 ms counts as none, so that ordinary
    // typing waits no longer than it did. Under a load of 10 to 16 on two cores our wake-ups came
    // 15 to 80 ms late while a terminal with keys to draw stalled for 0.8 to 1.4 s: twenty times
    // the lateness covers most of that.
    constexpr LendingClock::duration base = std::chrono::milliseconds{300};
    constexpr LendingClock::duration slack = std::chrono::milliseconds{2};
    constexpr LendingClock::duration cap = std::chrono::seconds{3};
    constexpr int per_lateness = 20;
    if (lateness <= slack) return base;
    if (lateness - slack >= (cap - base) / per_lateness) return cap;
    return base + per_lateness * (lateness - slack);
}

void LatenessGauge::note(LendingClock::duration late, LendingClock::time_point at) {
    while (!samples_.empty() && (samples_.front().first + window <= at || samples_.size() >= kept)) samples_.pop_front();
    samples_.emplace_back(at, std::max(late, LendingClock::duration::zero()));
}

bool LatenessGauge::measured(LendingClock::time_point now) const {
    return !samples_.empty() && samples_.back().first + window > now;
}

LendingClock::duration LatenessGauge::lateness(LendingClock::time_point now) const {
    LendingClock::duration largest{};
    for (const auto& [at, late] : samples_) {
        if (at + window > now) largest = std::max(largest, late);
    }
    return largest;
}

}  // namespace tovarek::platform::x11
