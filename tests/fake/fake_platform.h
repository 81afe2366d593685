#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace tovarek::platform::fake {

// One call made on the platform seam. handle tells apart the handles (and so the
// connections) that made the calls; a, b are dx, dy or the line count.
struct Event {
    enum class Kind {
        move,
        scroll_vertical,
        scroll_horizontal,
        press,
        release,
        click,
        release_held,
        released_handle,
        flush
    };
    int handle = 0;
    Kind kind = Kind::move;
    std::int32_t a = 0;
    std::int32_t b = 0;
    Button button = Button::left;

    bool operator==(const Event&) const = default;
};

// The calls that post or release something: every call but flush_input.
std::vector<Event> events();
// Every call, flush_input included.
std::vector<Event> calls();
void reset();
void set_creation_fails(bool fails);
void set_trusted(bool trusted);

}  // namespace tovarek::platform::fake
