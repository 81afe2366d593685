#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct Delta {
    double dx = 0;
    double dy = 0;
};

// The phone's k-th delta on a circle: 3 units long, turning once every 200 frames, so
// the pointer circles near where it started instead of running into a screen edge
// (where posted motion may no longer show), and every frame moves it.
Delta circle_delta(int phone, std::int64_t k);

std::string pointer_move_frame(Delta d);

// The agent's smoothing, acceleration and remainder arithmetic for pointer_move,
// replayed here to know which frames post motion (a frame whose motion rounds to
// zero posts nothing, and must not be matched with an X event).
struct PointerModel {
    double vx = 0, vy = 0;
    double rx = 0, ry = 0;
    std::int32_t ix = 0, iy = 0;  // the motion of the last step, in whole pixels

    // True when the agent posts a motion for this delta.
    bool step(Delta d);
};

}  // namespace bench
