#include "path.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace bench {
namespace {

constexpr double pi = 3.14159265358979323846;

std::int32_t truncate_i32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

Delta circle_delta(int phone, std::int64_t k) {
    // Phones start at different angles so that many of them do not all push one way.
    const double angle = 2 * pi * (static_cast<double>(k) / 200.0 + static_cast<double>(phone) * 0.618034);
    return {3 * std::cos(angle), 3 * std::sin(angle)};
}

std::string pointer_move_frame(Delta d) {
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, R"({"type":"pointer_move","dx":%.3f,"dy":%.3f})", d.dx, d.dy);
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool PointerModel::step(Delta d) {
    // The frame carries the delta as three decimals; replay exactly what the agent reads.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", d.dx);
    const double dx = std::strtod(text, nullptr);
    std::snprintf(text, sizeof text, "%.3f", d.dy);
    const double dy = std::strtod(text, nullptr);
    ix = 0;
    iy = 0;
    vx = 0.65 * dx + 0.35 * vx;
    vy = 0.65 * dy + 0.35 * vy;
    if (std::fabs(vx) < 0.08 && std::fabs(vy) < 0.08) {
        vx *= 0.5;
        vy *= 0.5;
        return false;
    }
    const double speed = std::sqrt(vx * vx + vy * vy);
    const double factor = speed < 1.2 ? 0.82 : speed < 4.0 ? 0.96 : speed < 10.0 ? 1.08 : 1.18;
    const double mx = (vx * 1.8) * factor + rx;
    const double my = (vy * 1.8) * factor + ry;
    ix = truncate_i32(mx);
    iy = truncate_i32(my);
    rx = mx - ix;
    ry = my - iy;
    return ix != 0 || iy != 0;
}

}  // namespace bench
