#include "proc.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <fstream>
#include <thread>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bench {

ProcessSample sample(pid_t pid) {
    ProcessSample s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) throw std::runtime_error("the agent is gone");
    // Fields after the command name (which may hold spaces) start at field 3.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    s.cpu_s = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) s.rss_mib = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("Threads:", 0) == 0) s.threads = std::stoi(line.substr(8));
    }
    return s;
}

struct RssWatch::State {
    pid_t pid = 0;
    std::atomic<bool> stop{false};
    double peak = 0;
    std::thread thread;
};

RssWatch::RssWatch(pid_t pid) : state_(std::make_unique<State>()) {
    state_->pid = pid;
    state_->thread = std::thread([s = state_.get()] {
        while (!s->stop.load()) {
            try {
                s->peak = std::max(s->peak, sample(s->pid).rss_mib);
            } catch (const std::runtime_error&) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

double RssWatch::peak_mib() {
    if (state_->thread.joinable()) {
        state_->stop = true;
        state_->thread.join();
    }
    return state_->peak;
}

RssWatch::~RssWatch() { peak_mib(); }

}  // namespace bench
