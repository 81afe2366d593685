#include "stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

std::int64_t percentile(std::vector<std::int64_t> samples, double p) {
    if (samples.empty()) return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    const auto index = std::clamp<std::size_t>(rank, 1, samples.size()) - 1;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

void print_figure(std::string_view name, double value, std::string_view unit) {
    // A step run again under load names its figures apart (bench/run sets the prefix).
    static const std::string prefix = [] {
        const char* set = std::getenv("BENCH_FIGURE_PREFIX");
        return std::string(set != nullptr ? set : "");
    }();
    const std::string full = prefix + std::string(name);
    // Three significant decimals where it matters, none for large counts.
    const char* format = std::fabs(value) >= 1000 ? "%.*s: %.0f %.*s\n" : "%.*s: %.3g %.*s\n";
    std::printf(format, static_cast<int>(full.size()), full.data(), value, static_cast<int>(unit.size()),
                unit.data());
    std::fflush(stdout);
}

void print_latency(std::string_view prefix, const std::vector<std::int64_t>& latencies_ns) {
    const std::string base(prefix);
    print_figure(base + "_p50", to_ms(percentile(latencies_ns, 50)), "ms");
    print_figure(base + "_p99", to_ms(percentile(latencies_ns, 99)), "ms");
    print_figure(base + "_max", to_ms(percentile(latencies_ns, 100)), "ms");
}

}  // namespace bench
