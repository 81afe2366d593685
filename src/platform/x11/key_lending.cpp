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

}  // namespace tovarek::platform::x11
