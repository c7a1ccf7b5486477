// A benchmark program on the benchmarks' own main, which the tests run with
// the library's flags: one benchmark that passes with a counter, one that
// reports an error.
#include <benchmark/benchmark.h>

namespace {

void BM_Passes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
  state.counters["things"] = 3;
}
BENCHMARK(BM_Passes)->Iterations(1);

void BM_Fails(benchmark::State& state) {
  for (auto _ : state) state.SkipWithError("the frame is wrong");
}
BENCHMARK(BM_Fails)->Iterations(1);

}  // namespace
