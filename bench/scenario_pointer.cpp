#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clock.h"
#include "observer.h"
#include "path.h"
#include "phones.h"
#include "proc.h"
#include "reference.h"
#include "scenarios.h"
#include "stats.h"

namespace bench {
namespace {

constexpr std::uint16_t kPort = 38475;
constexpr std::int64_t kSecond = 1'000'000'000;

struct Sent {
    std::vector<std::int64_t> moving;  // write stamps of the frames that post a motion, in order
    std::int64_t frames = 0;
    std::int64_t first_ns = 0;
    std::int64_t last_ns = 0;
};

std::vector<PhoneHandle> connect_phones(int count) {
    std::vector<PhoneHandle> phones;
    for (int i = 0; i < count; ++i) {
        phones.push_back(connect_phone(kPort));
        if (!say_hello(*phones.back(), "bench-phone", 20000))
            throw std::runtime_error("no connected reply to a hello");
    }
    return phones;
}

// Frames per write in the flood: one write a frame caps the bench phone near 100,000 frames a
// second on a 2-core machine, below what the agent takes.
constexpr int kFloodBatch = 64;

// One phone sending its circle as fast as it can, kFloodBatch frames per write; every frame of
// a write carries the write's stamp.
Sent send_flood(Phone& phone, double seconds) {
    PointerModel model;
    Sent sent;
    std::vector<std::string> frames;
    sent.first_ns = now_ns();
    const std::int64_t end = sent.first_ns + static_cast<std::int64_t>(seconds * 1e9);
    std::vector<bool> moves;
    for (std::int64_t k = 0; now_ns() < end;) {
        frames.clear();
        moves.clear();
        for (int i = 0; i < kFloodBatch; ++i, ++k) {
            const Delta d = circle_delta(0, k);
            frames.push_back(pointer_move_frame(d));
            moves.push_back(model.step(d));
        }
        const std::int64_t t = now_ns();
        send_text_frames(phone, frames);
        for (const bool m : moves) {
            if (m) sent.moving.push_back(t);
        }
        sent.frames += kFloodBatch;
        sent.last_ns = t;
    }
    return sent;
}

// Every phone sends its circle at rate_hz (0: as fast as it can), phases spread evenly.
Sent send_circles(std::vector<PhoneHandle>& phones, double rate_hz, double seconds) {
    const auto n = static_cast<int>(phones.size());
    std::vector<PointerModel> models(phones.size());
    std::vector<std::string> frames;  // one period's frames, built ahead so the loop only writes
    Sent sent;
    const std::int64_t period = rate_hz > 0 ? static_cast<std::int64_t>(1e9 / rate_hz) : 0;
    const std::int64_t start = now_ns() + 10'000'000;
    const std::int64_t end = start + static_cast<std::int64_t>(seconds * 1e9);
    sent.first_ns = start;
    for (std::int64_t k = 0;; ++k) {
        if (period == 0 && now_ns() >= end) break;
        if (period != 0 && start + k * period >= end) break;
        for (int i = 0; i < n; ++i) {
            const Delta d = circle_delta(i, k);
            const std::string frame = pointer_move_frame(d);
            const bool moves = models[static_cast<std::size_t>(i)].step(d);
            if (period != 0) sleep_until_ns(start + k * period + period * i / n);
            const std::int64_t t = now_ns();
            send_text(*phones[static_cast<std::size_t>(i)], frame);
            if (moves) sent.moving.push_back(t);
            ++sent.frames;
            sent.last_ns = t;
        }
    }
    return sent;
}

// Pairs the k-th moving frame with the k-th raw motion: the agent performs one phone's
// frames in order, and many phones' streams interleave closely enough at X.
std::vector<std::int64_t> match_in_order(const std::vector<std::int64_t>& writes,
                                         const std::vector<std::int64_t>& motions) {
    std::vector<std::int64_t> latencies;
    std::size_t negative = 0;
    for (std::size_t k = 0; k < writes.size() && k < motions.size(); ++k) {
        latencies.push_back(motions[k] - writes[k]);
        if (motions[k] < writes[k]) ++negative;
    }
    if (negative > 0)
        std::fprintf(stderr, "warning: %zu motions arrived before their frame was written (stray motion?)\n",
                     negative);
    if (motions.size() > writes.size())
        std::fprintf(stderr, "warning: %zu more motions than moving frames\n", motions.size() - writes.size());
    return latencies;
}

std::vector<std::int64_t> round_trips(Phone& phone, const std::string& frame, int count, bool expect_reply_type) {
    std::vector<std::int64_t> rtts;
    for (int i = 0; i < count; ++i) {
        const std::int64_t t = now_ns();
        send_text(phone, frame);
        const auto reply = receive_text(phone, 2000);
        if (!reply || (expect_reply_type && reply->find("connected") == std::string::npos))
            throw std::runtime_error("unexpected round-trip reply");
        rtts.push_back(now_ns() - t);
    }
    return rtts;
}

// The agent's CPU use over a stretch of a run; nothing when no pid was given.
struct CpuWatch {
    pid_t pid = 0;
    ProcessSample before{};
    std::int64_t t0 = 0;

    explicit CpuWatch(pid_t agent) : pid(agent), t0(now_ns()) {
        if (pid != 0) before = sample(pid);
    }
    // Percent of one core since construction; negative when not sampled.
    double percent() const {
        if (pid == 0) return -1;
        return cpu_percent(before, sample(pid), static_cast<double>(now_ns() - t0) / 1e9);
    }
};

void print_cpu(const std::string& name, double percent) {
    if (percent >= 0) print_figure(name + "_agent_cpu", percent, "%core");
}

// Parks the pointer once nothing else moves it any more.
void prepare_pointer(Observer& observer) {
    if (!wait_quiet(observer, 300'000'000, now_ns() + 30 * kSecond))
        std::fprintf(stderr, "warning: the pointer still moves from an earlier run\n");
    park_pointer();
    sleep_ms(50);
}

// With BENCH_DUMP_DIR set, each run's write and motion stamps go to <dir>/<name>.writes and
// <name>.motions (one CLOCK_MONOTONIC nanosecond figure a line), for matching with a stage trace.
void dump_stamps(const std::string& name, const std::vector<std::int64_t>& writes,
                 const std::vector<std::int64_t>& motions) {
    const char* dir = std::getenv("BENCH_DUMP_DIR");
    if (dir == nullptr || *dir == '\0') return;
    for (const auto& [suffix, stamps] : {std::pair{".writes", &writes}, std::pair{".motions", &motions}}) {
        std::ofstream out(std::string(dir) + "/" + name + suffix);
        for (const std::int64_t t : *stamps) out << t << '\n';
    }
}

std::string rate_name(double rate_hz) { return std::to_string(static_cast<long>(rate_hz)) + "hz"; }

// One paced run: the phones draw circles at rate_hz for seconds, and every moving frame is
// matched, in order, with the motion the X server delivered for it.
struct PacedRun {
    Sent sent;
    std::vector<std::int64_t> latencies;
    std::vector<std::int64_t> motions;
    double cpu = -1;
};

PacedRun paced_run(Observer& observer, std::vector<PhoneHandle>& phones, double rate_hz, double seconds, pid_t agent) {
    const std::int64_t since = now_ns();
    const CpuWatch watch(agent);
    PacedRun run;
    run.sent = send_circles(phones, rate_hz, seconds);
    wait_motions(observer, since, run.sent.moving.size(), run.sent.last_ns + 10 * kSecond, 2 * kSecond);
    run.cpu = watch.percent();
    run.motions = motions_since(observer, since);
    run.latencies = match_in_order(run.sent.moving, run.motions);
    return run;
}

// The agent's turns and the reference's turns are interleaved in this many rounds.
constexpr int kRounds = 5;

// Latencies and losses summed over a scenario's rounds.
struct Tally {
    std::vector<std::int64_t> latencies;
    double lost = 0;
    double cpu = 0;  // summed percent of one core; negative rounds (not sampled) add nothing

    void add(const PacedRun& run) {
        latencies.insert(latencies.end(), run.latencies.begin(), run.latencies.end());
        lost += static_cast<double>(run.sent.moving.size()) - static_cast<double>(run.latencies.size());
        if (run.cpu > 0) cpu += run.cpu;
    }
};

// Percent of latencies over limit_ns.
double share_over(const std::vector<std::int64_t>& latencies, std::int64_t limit_ns) {
    if (latencies.empty()) return 0;
    const auto over = std::count_if(latencies.begin(), latencies.end(), [&](std::int64_t l) { return l > limit_ns; });
    return 100.0 * static_cast<double>(over) / static_cast<double>(latencies.size());
}

// The latencies up to limit_ns: the frames that met no stall of the guest.
std::vector<std::int64_t> up_to(const std::vector<std::int64_t>& latencies, std::int64_t limit_ns) {
    std::vector<std::int64_t> kept;
    std::copy_if(latencies.begin(), latencies.end(), std::back_inserter(kept),
                 [&](std::int64_t l) { return l <= limit_ns; });
    return kept;
}

// One phone drawing its circle to the one-thread reference server, timed as the agent is.
PacedRun reference_run(Observer& observer, double rate_hz, double seconds) {
    auto server = start_reference_server();
    std::vector<PhoneHandle> phones;
    phones.push_back(connect_phone(reference_port(*server)));
    PacedRun run = paced_run(observer, phones, rate_hz, seconds, 0);
    close_phone(*phones[0]);
    return run;
}

// A second phone that scrolls through the agent at 125 Hz until it is destroyed: load on the
// agent's reading threads, a second worker and the X server, with no motion for the observer.
class ScrollingPhone {
public:
    ScrollingPhone() : phone_(connect_phone(kPort)) {
        if (!say_hello(*phone_, "bench-phone-2", 20000)) throw std::runtime_error("no connected reply to a hello");
        thread_ = std::thread([this] {
            constexpr std::int64_t period = kSecond / 125;
            const std::int64_t start = now_ns();
            for (std::int64_t k = 1; !stop_; ++k) {
                sleep_until_ns(start + k * period);
                // Down and up in turn, so that a page under the pointer ends where it was.
                send_text(*phone_, k % 2 == 0 ? R"({"type":"scroll","dx":0,"dy":1})"
                                              : R"({"type":"scroll","dx":0,"dy":-1})");
            }
        });
    }
    ~ScrollingPhone() {
        stop_ = true;
        thread_.join();
        close_phone(*phone_);
    }
    ScrollingPhone(const ScrollingPhone&) = delete;
    ScrollingPhone& operator=(const ScrollingPhone&) = delete;

private:
    PhoneHandle phone_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

void pointer_latency(double rate_hz, double seconds, pid_t agent, bool second_phone) {
    auto observer = start_observer();
    const std::string rate = rate_name(rate_hz);
    std::optional<ScrollingPhone> scrolling;
    if (second_phone) scrolling.emplace();

    // Floor 1: the loopback WebSocket round trip with a trivial Beast echo server.
    std::vector<std::int64_t> echo;
    {
        auto server = start_echo_server();
        auto phone = connect_phone(echo_port(*server));
        echo = round_trips(*phone, pointer_move_frame({3, 0}), 1000, false);
        close_phone(*phone);
    }
    print_latency("floor_ws_echo_rtt_" + rate, echo);
    {
        auto phones = connect_phones(1);
        print_latency("agent_hello_rtt_" + rate,
                      round_trips(*phones[0], R"({"type":"hello","device_name":"bench-phone"})", 500, true));
        close_phone(*phones[0]);
    }

    // Floor 2: the same X observer timing motion posted with XTest directly.
    prepare_pointer(*observer);
    std::int64_t since = now_ns();
    const auto posted = post_xtest_motion(rate_hz, seconds);
    wait_motions(*observer, since, posted.size(), now_ns() + 5 * kSecond, kSecond);
    const auto floor_motions = motions_since(*observer, since);
    const auto floor = match_in_order(posted, floor_motions);
    print_latency("floor_xtest_" + rate, floor);
    dump_stamps("floor_xtest_" + rate, posted, floor_motions);

    // The agent and the one-thread reference take turns, a round each, so that a change in the
    // machine's load during the run weighs on both alike.
    const std::string name = "pointer_" + rate;
    const std::string reference_name = "reference_" + rate;
    Tally agent_tally;
    Tally reference_tally;
    for (int round = 0; round < kRounds; ++round) {
        const std::string suffix = "_round" + std::to_string(round + 1);
        prepare_pointer(*observer);
        auto phones = connect_phones(1);
        const PacedRun run = paced_run(*observer, phones, rate_hz, seconds / kRounds, agent);
        close_phone(*phones[0]);
        dump_stamps(name + suffix, run.sent.moving, run.motions);
        agent_tally.add(run);

        prepare_pointer(*observer);
        const PacedRun reference = reference_run(*observer, rate_hz, seconds / kRounds);
        dump_stamps(reference_name + suffix, reference.sent.moving, reference.motions);
        reference_tally.add(reference);
    }

    print_latency(name, agent_tally.latencies);
    print_figure(name + "_lost", static_cast<double>(agent_tally.lost), "messages");
    const double floor_p99 = to_ms(percentile(floor, 99)) + to_ms(percentile(echo, 99)) / 2;
    const double agent_p99 = to_ms(percentile(agent_tally.latencies, 99));
    print_figure(name + "_floor_p99", floor_p99, "ms");
    print_figure(name + "_added_p99", agent_p99 - floor_p99, "ms");
    print_figure(name + "_added_p99_to_floor", floor_p99 > 0 ? (agent_p99 - floor_p99) / floor_p99 : 0, "x");
    print_cpu(name, agent_tally.cpu / kRounds);

    print_latency(reference_name, reference_tally.latencies);
    print_figure(reference_name + "_lost", static_cast<double>(reference_tally.lost), "messages");
    // This guest sometimes wakes a thread on an idle processor some 2.8 ms late, whoever posts;
    // the share of such frames moves a p50 more than anything either server does.
    print_figure(name + "_over_1ms", share_over(agent_tally.latencies, 1'000'000), "%");
    print_figure(reference_name + "_over_1ms", share_over(reference_tally.latencies, 1'000'000), "%");
    for (const double p : {50.0, 99.0}) {
        const double ours = static_cast<double>(percentile(agent_tally.latencies, p));
        const double theirs = static_cast<double>(percentile(reference_tally.latencies, p));
        print_figure(name + "_p" + std::to_string(static_cast<int>(p)) + "_to_reference", theirs > 0 ? ours / theirs : 0,
                     "x");
    }
    // The same p50 over the frames under 1 ms on both sides: the servers' own work, whatever the
    // share of stalled frames in this run.
    const double ours = static_cast<double>(percentile(up_to(agent_tally.latencies, 1'000'000), 50));
    const double theirs = static_cast<double>(percentile(up_to(reference_tally.latencies, 1'000'000), 50));
    print_figure(name + "_p50_under_1ms_to_reference", theirs > 0 ? ours / theirs : 0, "x");
}

void pointer_flood(double seconds, pid_t agent) {
    auto observer = start_observer();

    // The floor: what the X server takes from one client posting relative motion in batches.
    prepare_pointer(*observer);
    {
        const std::int64_t since = now_ns();
        const std::size_t posted = post_xtest_motion_flood(seconds / 2, kFloodBatch);
        wait_motions(*observer, since, posted, now_ns() + 15 * kSecond, 2 * kSecond);
        const auto motions = motions_since(*observer, since);
        const double span = motions.empty() ? 0 : static_cast<double>(motions.back() - since) / 1e9;
        print_figure("floor_xtest_flood_rate", span > 0 ? static_cast<double>(motions.size()) / span : 0, "msg/s");
    }

    prepare_pointer(*observer);
    auto phones = connect_phones(1);
    const std::int64_t since = now_ns();
    const double rss_before = agent > 0 ? sample(agent).rss_mib : 0;
    std::optional<RssWatch> rss;
    if (agent > 0) rss.emplace(agent);
    const CpuWatch watch(agent);
    const Sent sent = send_flood(*phones[0], seconds);
    const double cpu = watch.percent();
    // The backlog drains after the last write; wait a bounded while for it.
    wait_motions(*observer, since, sent.moving.size(), sent.last_ns + 15 * kSecond, 2 * kSecond);
    const double rss_peak = rss ? rss->peak_mib() : 0;
    const auto motions = motions_since(*observer, since);
    close_phone(*phones[0]);
    dump_stamps("flood", sent.moving, motions);

    // Backlog at each performed motion and at the last write: frames written but not yet
    // performed. It includes frames still in socket buffers, so it bounds the agent's queue from above.
    std::size_t backlog = 0;
    std::size_t written = 0;
    for (std::size_t k = 0; k < motions.size(); ++k) {
        while (written < sent.moving.size() && sent.moving[written] <= motions[k]) ++written;
        backlog = std::max(backlog, written - std::min(written, k));
    }
    const auto performed_by_end = static_cast<std::size_t>(
        std::upper_bound(motions.begin(), motions.end(), sent.last_ns) - motions.begin());
    backlog = std::max(backlog, sent.moving.size() - std::min(sent.moving.size(), performed_by_end));

    const double send_s = static_cast<double>(sent.last_ns - sent.first_ns) / 1e9;
    const double perform_s =
        motions.empty() ? 0 : static_cast<double>(motions.back() - sent.first_ns) / 1e9;
    print_figure("flood_sent_rate", static_cast<double>(sent.frames) / send_s, "msg/s");
    print_figure("flood_performed_rate", perform_s > 0 ? static_cast<double>(motions.size()) / perform_s : 0,
                 "msg/s");
    print_figure("flood_backlog_max", static_cast<double>(backlog), "messages");
    print_figure("flood_unperformed_after_drain_wait",
                 static_cast<double>(sent.moving.size()) - static_cast<double>(std::min(motions.size(), sent.moving.size())),
                 "messages");
    print_cpu("flood", cpu);
    if (agent > 0) {
        print_figure("flood_rss_before", rss_before, "MiB");
        print_figure("flood_rss_peak", rss_peak, "MiB");
    }
}

void pointer_scale(int phone_count, double rate_hz, double seconds, pid_t agent) {
    auto observer = start_observer();
    prepare_pointer(*observer);
    auto phones = connect_phones(phone_count);
    const auto [sent, latencies, motions, cpu] = paced_run(*observer, phones, rate_hz, seconds, agent);
    for (auto& phone : phones) close_phone(*phone);

    const std::string name = "scale_" + std::to_string(phone_count) + "x" + rate_name(rate_hz);
    print_figure(name + "_sent", static_cast<double>(sent.frames), "messages");
    print_latency(name, latencies);
    print_figure(name + "_lost", static_cast<double>(sent.moving.size()) - static_cast<double>(latencies.size()),
                 "messages");
    print_cpu(name, cpu);
}

}  // namespace bench
