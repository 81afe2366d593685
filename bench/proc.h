#pragma once

#include <sys/types.h>

#include <memory>

namespace bench {

// What /proc tells of a running process.
struct ProcessSample {
    double cpu_s = 0;  // user + system time used so far
    double rss_mib = 0;
    int threads = 0;
};

// Throws std::runtime_error when the process is gone.
ProcessSample sample(pid_t pid);

// The largest resident size of a process, sampled every 10 ms from a thread of its own between
// construction and peak_mib() (which stops the sampling).
class RssWatch {
public:
    explicit RssWatch(pid_t pid);
    ~RssWatch();
    RssWatch(const RssWatch&) = delete;
    RssWatch& operator=(const RssWatch&) = delete;
    double peak_mib();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Percent of one core used between two samples taken wall_s seconds apart.
inline double cpu_percent(const ProcessSample& before, const ProcessSample& after, double wall_s) {
    return wall_s > 0 ? 100.0 * (after.cpu_s - before.cpu_s) / wall_s : 0;
}

}  // namespace bench
