// How many phone frames one core decodes per second.
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK_MAIN();
