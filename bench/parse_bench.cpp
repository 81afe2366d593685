// How many phone frames one core decodes per second, in clear (the phone app) and through the
// page's sealed channel (opened, then decoded).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "link/sealed_channel.h"
#include "protocol/protocol.h"

namespace {

void decode(benchmark::State& state, const std::string& frame) {
    for (auto _ : state) {
        auto result = tovarek::parse_client_message(frame);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

void BM_parse_pointer_move(benchmark::State& state) {
    decode(state, R"({"type":"pointer_move","dx":3.25,"dy":-1.5})");
}
BENCHMARK(BM_parse_pointer_move);

void BM_parse_text_input(benchmark::State& state) {
    decode(state, R"({"type":"text_input","text":"The quick brown fox jumps over the lazy dog"})");
}
BENCHMARK(BM_parse_text_input);

// The page's frames as the agent takes them: each opened under the next frame number, then
// decoded; the sealing is done beforehand, as the phone does it.
void BM_sealed_pointer_move(benchmark::State& state) {
    const std::string frame = R"({"type":"pointer_move","dx":3.25,"dy":-1.5})";
    tovarek::Key32 key{};
    key.fill(7);
    constexpr std::size_t batch = 4096;
    std::vector<std::string> sealed;
    tovarek::FrameSealer sealer(key);
    for (std::size_t i = 0; i < batch; ++i) sealed.push_back(sealer.seal(frame));
    auto opener = std::make_unique<tovarek::FrameOpener>(key);
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == batch) {
            state.PauseTiming();
            opener = std::make_unique<tovarek::FrameOpener>(key);
            next = 0;
            state.ResumeTiming();
        }
        auto opened = opener->open(sealed[next++]);
        auto result = tovarek::parse_client_message(*opened);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sealed_pointer_move);

}  // namespace

BENCHMARK_MAIN();
