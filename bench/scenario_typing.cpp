#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "clock.h"
#include "observer.h"
#include "phones.h"
#include "scenarios.h"
#include "stats.h"

namespace bench {
namespace {

constexpr std::uint16_t kPort = 38475;
constexpr std::int64_t kSecond = 1'000'000'000;

// 100 characters: letters of both cases, digits, punctuation and spaces.
const std::string kAscii100 =
    "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS! 0123456789 ok.";
// 23 characters that a US keymap does not have.
const std::string kIntl23 = "äöüßéèçñå€жπøłΩ£¥ğשяж中文";

std::size_t code_points(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string text_input_frame(const std::string& text) {
    std::string frame = R"({"type":"text_input","text":")";
    for (char c : text) {
        if (c == '"' || c == '\\') frame += '\\';
        frame += c;
    }
    return frame + "\"}";
}

void type_text(Observer& observer, Phone& phone, const std::string& name, const std::string& text) {
    const std::size_t count = code_points(text);
    std::vector<std::int64_t> times;
    std::size_t wrong = 0;
    for (int run = 0; run < 3; ++run) {
        const std::int64_t since = now_ns();
        send_text(phone, text_input_frame(text));
        const std::size_t got = wait_keys(observer, since, count, since + 30 * kSecond);
        const auto keys = keys_since(observer, since);
        std::string typed;
        for (const auto& key : keys) typed += key.text;
        if (got < count || typed != text) {
            std::fprintf(stderr, "%s: typed %zu of %zu characters: \"%s\"\n", name.c_str(), got, count,
                         typed.c_str());
            wrong = std::max(wrong, count - std::min(count, got) + (typed == text ? 0 : 1));
        }
        if (!keys.empty()) times.push_back(keys.back().t_ns - since);
        sleep_ms(300);
    }
    const std::int64_t median = percentile(times, 50);
    print_figure(name + "_last_char", to_ms(median), "ms");
    print_figure(name + "_rate", median > 0 ? static_cast<double>(count) / (static_cast<double>(median) / 1e9) : 0,
                 "char/s");
    if (wrong > 0) print_figure(name + "_wrong", static_cast<double>(wrong), "runs");
}

// post: one tap, returning the stamp taken before it was sent.
template <typename Post>
void tap_enter(Observer& observer, const std::string& name, Post post) {
    constexpr int taps = 20;
    const std::int64_t since = now_ns();
    std::vector<std::int64_t> writes;
    for (int i = 0; i < taps; ++i) {
        writes.push_back(post());
        // Each tap waits for its key press (bounded), so taps do not queue behind each other.
        wait_keys(observer, since, static_cast<std::size_t>(i + 1), writes.back() + 5 * kSecond);
        sleep_ms(50);
    }
    std::vector<std::int64_t> returns;
    for (const auto& key : keys_since(observer, since))
        if (key.keysym == XK_Return) returns.push_back(key.t_ns);
    std::vector<std::int64_t> latencies;
    for (std::size_t i = 0; i < writes.size() && i < returns.size(); ++i) latencies.push_back(returns[i] - writes[i]);
    print_latency(name, latencies);
    if (returns.size() != writes.size())
        print_figure(name + "_missing", static_cast<double>(writes.size()) - static_cast<double>(returns.size()),
                     "taps");
}

// From the phone's write to the last BackSpace seen by the observer.
void delete_backward(Observer& observer, Phone& phone, std::size_t count) {
    std::vector<std::int64_t> times;
    for (int run = 0; run < 3; ++run) {
        const std::int64_t since = now_ns();
        send_text(phone, R"({"type":"delete_backward","count":)" + std::to_string(count) + "}");
        const std::size_t got = wait_keys(observer, since, count, since + 30 * kSecond);
        const auto keys = keys_since(observer, since);
        if (got < count) std::fprintf(stderr, "delete_backward: %zu of %zu backspaces\n", got, count);
        if (!keys.empty()) times.push_back(keys.back().t_ns - since);
        sleep_ms(300);
    }
    print_figure("delete_backward_" + std::to_string(count) + "_last", to_ms(percentile(times, 50)), "ms");
}

}  // namespace

void typing() {
    auto observer = start_observer();
    auto phone = connect_phone(kPort);
    if (!say_hello(*phone, "bench-phone", 5000)) throw std::runtime_error("no connected reply to a hello");
    sleep_ms(200);  // let the recording window settle its focus
    type_text(*observer, *phone, "type_ascii100", kAscii100);
    type_text(*observer, *phone, "type_intl23", kIntl23);
    tap_enter(*observer, "keytap_enter", [&] {
        const std::int64_t stamp = now_ns();
        send_text(*phone, R"({"type":"key_tap","key":"enter"})");
        return stamp;
    });
    tap_enter(*observer, "keytap_xtest_floor", [] { return post_xtest_return(); });
    delete_backward(*observer, *phone, 1000);
    close_phone(*phone);
}

}  // namespace bench
