#pragma once

#include <time.h>

#include <cstdint>

namespace bench {

// CLOCK_MONOTONIC in nanoseconds: the one clock every bench process stamps with,
// so that a write in one process and an X event in another can be compared.
inline std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

inline void sleep_until_ns(std::int64_t t_ns) {
    const timespec ts{static_cast<time_t>(t_ns / 1'000'000'000), static_cast<long>(t_ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

inline void sleep_ms(std::int64_t ms) { sleep_until_ns(now_ns() + ms * 1'000'000); }

}  // namespace bench
