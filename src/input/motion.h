#pragma once

// The arithmetic of pointer, scroll and zoom messages, kept apart from posting so that
// it can be checked with tables.

#include <cstdint>

#include "input/worker.h"

namespace tovarek {

// Truncates toward zero into int32; values beyond the range become its nearest end, NaN 0.
std::int32_t truncate_to_i32(double value);

// -n, with -INT32_MIN held at INT32_MAX.
std::int32_t negate_saturating(std::int32_t n);

// Whole points to move; (0, 0) means nothing is posted.
struct PointerStep {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

// Smooths and accelerates one phone delta, updating the velocity and the carried fraction.
PointerStep pointer_step(Vec2& velocity, Vec2& remainder, double dx, double dy);

// Whole lines of one scroll message, in the phone's directions (x right, y down).
struct ScrollStep {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

ScrollStep scroll_step(Vec2& remainder, double dx, double dy);

// Whole zoom steps of one message: positive zooms in. The caller performs at most three.
std::int32_t zoom_step(double& remainder, double delta);

inline constexpr int max_zoom_steps = 3;

}  // namespace tovarek
