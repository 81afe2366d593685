#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace bench {

// Nearest-rank percentile (p in 0..100) of durations in nanoseconds; 0 for no samples.
std::int64_t percentile(std::vector<std::int64_t> samples, double p);

// One figure line, "name: value unit", on standard output (flushed: bench/run reads it as it comes).
void print_figure(std::string_view name, double value, std::string_view unit);

// p50, p99 and max of latencies (ns) as "<prefix>_p50/_p99/_max: v ms".
void print_latency(std::string_view prefix, const std::vector<std::int64_t>& latencies_ns);

inline double to_ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace bench
