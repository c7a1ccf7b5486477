// Cache lookups are hash finds and list moves: a hit and a store that
// evicts do the same work however many entries the cache holds. Beside 256
// entries, 65,536 show what the larger working set adds in memory reads.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cache/cache_key.h"
#include "cache/preload_cache.h"

namespace {

struct Blob {};
using TestCache = System::PreLoadCache<Cache::CacheKey, Blob>;

void fill(TestCache& cache, std::int64_t entries) {
  cache.setLimit(entries);
  for (std::int64_t i = 0; i < entries; ++i)
    cache.store({L"C:/media/movie.mp4", static_cast<std::int32_t>(i)}, std::make_shared<Blob>(), 1);
}

void BM_PeekHit(benchmark::State& state) {
  TestCache cache(16);
  fill(cache, state.range(0));
  std::int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.peek({L"C:/media/movie.mp4", i}));
    i = (i + 7) % static_cast<std::int32_t>(state.range(0));
  }
}
BENCHMARK(BM_PeekHit)->Arg(1 << 8)->Arg(1 << 16);

void BM_GetHit(benchmark::State& state) {
  TestCache cache(16);
  fill(cache, state.range(0));
  std::int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.get({L"C:/media/movie.mp4", i}, {}));
    i = (i + 7) % static_cast<std::int32_t>(state.range(0));
  }
}
BENCHMARK(BM_GetHit)->Arg(1 << 8)->Arg(1 << 16);

void BM_StoreEvicting(benchmark::State& state) {
  TestCache cache(16);
  fill(cache, state.range(0));
  auto blob = std::make_shared<Blob>();
  std::int32_t i = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) cache.store({L"C:/media/movie.mp4", i++}, blob, 1);
}
BENCHMARK(BM_StoreEvicting)->Arg(1 << 8)->Arg(1 << 16);

}  // namespace
