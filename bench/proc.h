#pragma once

#include <sys/types.h>

namespace bench {

// What /proc tells of a running process.
struct ProcessSample {
    double cpu_s = 0;  // user + system time used so far
    double rss_mib = 0;
    int threads = 0;
};

// Throws std::runtime_error when the process is gone.
ProcessSample sample(pid_t pid);

// Percent of one core used between two samples taken wall_s seconds apart.
inline double cpu_percent(const ProcessSample& before, const ProcessSample& after, double wall_s) {
    return wall_s > 0 ? 100.0 * (after.cpu_s - before.cpu_s) / wall_s : 0;
}

}  // namespace bench
