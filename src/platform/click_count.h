#pragma once

// Press counts per button, as the systems that carry them in events expect: a press
// within the double-click interval of the previous press of the same button counts one
// more, any other press starts again at 1. Platform-neutral; time is passed in.

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/input_device.h"

namespace tovarek::platform {

class ClickCounter {
public:
    using Clock = std::chrono::steady_clock;

    explicit ClickCounter(Clock::duration double_click_interval) : interval_(double_click_interval) {}

    // Counts a press of button at time now and returns its count.
    std::int64_t press(Button button, Clock::time_point now) {
        auto& entry = entries_[index(button)];
        entry.count = (entry.count > 0 && now - entry.last_press < interval_) ? entry.count + 1 : 1;
        entry.last_press = now;
        return entry.count;
    }

    // The count of the button's last press (1 before any press), for its release.
    std::int64_t last_count(Button button) const {
        const auto count = entries_[index(button)].count;
        return count > 0 ? count : 1;
    }

private:
    struct Entry {
        Clock::time_point last_press{};
        std::int64_t count = 0;
    };

    static std::size_t index(Button button) { return static_cast<std::size_t>(button); }

    Clock::duration interval_;
    std::array<Entry, 3> entries_{};
};

}  // namespace tovarek::platform
