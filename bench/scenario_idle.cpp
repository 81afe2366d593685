#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "clock.h"
#include "phones.h"
#include "proc.h"
#include "scenarios.h"
#include "stats.h"

extern char** environ;

namespace bench {
namespace {

constexpr std::uint16_t kPort = 38475;
constexpr std::uint16_t kDiscoveryPort = 38476;
constexpr std::int64_t kMs = 1'000'000;

struct Udp {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    Udp() {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("cannot open a UDP socket");
    }
    ~Udp() { ::close(fd); }
    Udp(const Udp&) = delete;
    Udp& operator=(const Udp&) = delete;

    void ask() const {
        static constexpr char discover_request[] = R"({"type":"discover","protocol":"brisolde_v1"})";
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kDiscoveryPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, discover_request, sizeof discover_request - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    bool answered() const {
        char buffer[2048];
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find("discover_response") != std::string::npos;
    }
};

bool port_taken() {
    try {
        connect_phone(kPort);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void stop_process(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        sleep_ms(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

void idle(pid_t agent, const std::vector<int>& phone_counts, double seconds) {
    // Memory and threads without phones are the baseline of the per-phone figures.
    sleep_ms(1000);
    const ProcessSample none = sample(agent);
    print_figure("idle_0phones_rss", none.rss_mib, "MiB");
    print_figure("idle_0phones_threads", none.threads, "threads");
    for (const int count : phone_counts) {
        std::vector<PhoneHandle> phones;
        for (int i = 0; i < count; ++i) {
            phones.push_back(connect_phone(kPort));
            if (!say_hello(*phones.back(), "bench-phone", 5000))
                throw std::runtime_error("no connected reply to a hello");
        }
        sleep_ms(1000);
        const ProcessSample before = sample(agent);
        const std::int64_t t0 = now_ns();
        sleep_ms(static_cast<std::int64_t>(seconds * 1000));
        const ProcessSample after = sample(agent);
        const double wall_s = static_cast<double>(now_ns() - t0) / 1e9;
        const std::string name = "idle_" + std::to_string(count) + "phones";
        print_figure(name + "_cpu", cpu_percent(before, after, wall_s), "%core");
        if (count > 0) {
            print_figure(name + "_rss", after.rss_mib, "MiB");
            print_figure(name + "_threads", after.threads, "threads");
            print_figure(name + "_rss_per_phone", (after.rss_mib - none.rss_mib) * 1024.0 / count, "KiB");
            print_figure(name + "_threads_per_phone", static_cast<double>(after.threads - none.threads) / count,
                         "threads");
        }
        for (auto& phone : phones) close_phone(*phone);
        sleep_ms(500);
    }
}

void startup(const std::string& agent_path, int runs) {
    std::vector<std::int64_t> to_discovery, to_handshake, to_connected;
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 500 && port_taken(); ++i) sleep_ms(10);
        Udp udp;
        char* argv[] = {const_cast<char*>(agent_path.c_str()), nullptr};
        const std::int64_t t0 = now_ns();
        pid_t pid = 0;
        if (posix_spawn(&pid, agent_path.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + agent_path);
        // The WebSocket handshake is timed apart from the hello: a phone new to this run waits
        // for the user, so the connected reply also holds the (automatic) approval.
        std::int64_t discovered = 0, handshaken = 0, connected = 0;
        for (std::int64_t poll = t0; (discovered == 0 || handshaken == 0) && now_ns() < t0 + 20'000 * kMs;
             poll += kMs) {
            sleep_until_ns(poll);
            if (discovered == 0) {
                if (udp.answered()) discovered = now_ns() - t0;
                else udp.ask();
            }
            if (handshaken == 0) {
                try {
                    auto phone = connect_phone(kPort);
                    handshaken = now_ns() - t0;
                    close_phone(*phone);
                } catch (const std::runtime_error&) {
                }
            }
        }
        if (handshaken != 0) {
            try {
                auto phone = connect_phone(kPort);
                if (say_hello(*phone, "bench-phone", 10'000)) connected = now_ns() - t0;
                close_phone(*phone);
            } catch (const std::runtime_error&) {
            }
        }
        stop_process(pid);
        if (discovered == 0 || connected == 0) std::fprintf(stderr, "startup run %d: no answer within 20 s\n", run);
        if (discovered != 0) to_discovery.push_back(discovered);
        if (handshaken != 0) to_handshake.push_back(handshaken);
        if (connected != 0) to_connected.push_back(connected);
    }
    print_figure("startup_to_discovery_p50", to_ms(percentile(to_discovery, 50)), "ms");
    print_figure("startup_to_discovery_max", to_ms(percentile(to_discovery, 100)), "ms");
    print_figure("startup_to_handshake_p50", to_ms(percentile(to_handshake, 50)), "ms");
    print_figure("startup_to_handshake_max", to_ms(percentile(to_handshake, 100)), "ms");
    print_figure("startup_to_connected_p50", to_ms(percentile(to_connected, 50)), "ms");
    print_figure("startup_to_connected_max", to_ms(percentile(to_connected, 100)), "ms");
}

}  // namespace bench
