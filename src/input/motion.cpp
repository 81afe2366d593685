#include "input/motion.h"

#include <cmath>
#include <limits>

namespace tovarek {
namespace {

constexpr double new_weight = 0.65;
constexpr double old_weight = 0.35;
constexpr double dead_zone = 0.08;
constexpr double dead_zone_decay = 0.5;
constexpr double pointer_gain = 1.8;
constexpr double scroll_scale = 0.65;
constexpr double zoom_scale = 0.05;

double acceleration(double speed) {
    if (speed < 1.2) return 0.82;
    if (speed < 4.0) return 0.96;
    if (speed < 10.0) return 1.08;
    return 1.18;
}

// What is left after the whole part. Taken from the value itself rather than from the
// saturated integer, so that a huge delta is not carried into later messages.
double fraction(double value) {
    double whole = 0;
    return std::modf(value, &whole);
}

}  // namespace

std::int32_t truncate_to_i32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t negate_saturating(std::int32_t n) {
    if (n == std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::max();
    return -n;
}

PointerStep pointer_step(Vec2& velocity, Vec2& remainder, double dx, double dy) {
    velocity.x = new_weight * dx + old_weight * velocity.x;
    velocity.y = new_weight * dy + old_weight * velocity.y;
    if (std::fabs(velocity.x) < dead_zone && std::fabs(velocity.y) < dead_zone) {
        velocity.x *= dead_zone_decay;
        velocity.y *= dead_zone_decay;
        return {};
    }
    const double speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    const double factor = acceleration(speed);
    const double motion_x = (velocity.x * pointer_gain) * factor + remainder.x;
    const double motion_y = (velocity.y * pointer_gain) * factor + remainder.y;
    remainder = {fraction(motion_x), fraction(motion_y)};
    return {truncate_to_i32(motion_x), truncate_to_i32(motion_y)};
}

ScrollStep scroll_step(Vec2& remainder, double dx, double dy) {
    const double amount_x = scroll_scale * dx + remainder.x;
    const double amount_y = scroll_scale * dy + remainder.y;
    remainder = {fraction(amount_x), fraction(amount_y)};
    return {truncate_to_i32(amount_x), truncate_to_i32(amount_y)};
}

std::int32_t zoom_step(double& remainder, double delta) {
    const double total = zoom_scale * delta + remainder;
    remainder = fraction(total);
    return truncate_to_i32(total);
}

}  // namespace tovarek
