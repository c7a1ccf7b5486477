// A pure-Lua loop over the 1920 x 1080 pixels of a frame in an installed
// script, run as the engine runs it (the pooled state, under the time
// bound: LuaJIT compiles it and its profiler keeps the bound), against the
// same script with LuaJIT's compiler switched off (what every script was
// before), and against the bare library without any bound (a state of its
// own, no hook, no profiler: the cost of the bound). Lua 5.1, which only
// interprets, is measured the same way. Each run's result is checked first
// against the sum computed here. Beside them, what a run of a script that
// does nothing costs, for an effect and for a movement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/movement.h"
#include "effect/number_item.h"
#include "script_runs.h"

namespace {

const char kLoop[] =
    "local w, h = 1920, 1080\n"
    "local sum = 0\n"
    "for y = 0, h - 1 do\n"
    "  for x = 0, w - 1 do\n"
    "    local r = (x * 3 + y * 5) % 256\n"
    "    local g = (x + 2 * y) % 256\n"
    "    local b = (x * y) % 256\n"
    "    sum = sum + (r * 299 + g * 587 + b * 114) % 1000\n"
    "  end\n"
    "end\n";

std::string expectedSum() {
  std::int64_t sum = 0;
  for (std::int64_t y = 0; y < 1080; ++y)
    for (std::int64_t x = 0; x < 1920; ++x) {
      const std::int64_t r = (x * 3 + y * 5) % 256;
      const std::int64_t g = (x + 2 * y) % 256;
      const std::int64_t b = (x * y) % 256;
      sum += (r * 299 + g * 587 + b * 114) % 1000;
    }
  return std::to_string(sum);
}

const std::string kShown = std::string(kLoop) + "mes(string.format('%.0f', sum))\n";

void measureEngine(benchmark::State& state, const char* language, const std::string& source) {
  ScriptRuns& s = scriptRuns();
  const auto effect = ScriptRuns::script(language);
  const std::string said = s.run(*effect, source);
  if (said != expectedSum()) {
    state.SkipWithError(("the loop gave " + said + ", not " + expectedSum()).c_str());
    return;
  }
  for (auto _ : state) s.run(*effect, source);
  state.counters["pixels_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1920 * 1080, benchmark::Counter::kIsRate);
}

// The library alone: a state of its own, no hook, no profiler.
void measureBare(benchmark::State& state, const char* language) {
  scriptRuns();
  BareState bare(language);
  const std::string source = std::string(kLoop) + "return string.format('%.0f', sum)\n";
  if (bare.run(source) != expectedSum()) {
    state.SkipWithError("the bare loop gave another sum");
    return;
  }
  for (auto _ : state) bare.run(source);
  state.counters["pixels_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1920 * 1080, benchmark::Counter::kIsRate);
}

void BM_PixelLoopLuaJitEngine(benchmark::State& state) { measureEngine(state, "luaJIT", kShown); }
void BM_PixelLoopLuaJitCompilerOff(benchmark::State& state) {
  measureEngine(state, "luaJIT", "jit.off()\n" + kShown + "jit.on()\n");
}
void BM_PixelLoopLuaJitBare(benchmark::State& state) { measureBare(state, "luaJIT"); }
void BM_PixelLoopLua51Engine(benchmark::State& state) { measureEngine(state, "lua", kShown); }
void BM_PixelLoopLua51Bare(benchmark::State& state) { measureBare(state, "lua"); }

// What a run costs besides its code: an effect run (the obj fields written
// and read back) and a movement run of a script that does nothing.
void BM_EmptyEffectRun(benchmark::State& state, const char* language) {
  ScriptRuns& s = scriptRuns();
  const auto effect = ScriptRuns::script(language);
  for (auto _ : state) s.run(*effect, "");
  state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EmptyMovementRun(benchmark::State& state, const char* language) {
  ScriptRuns& s = scriptRuns();
  Effect::ScriptMovement movement(L"movement");
  std::vector<Effect::EffectItem*> items;
  Effect::EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
  for (auto _ : state) {
    auto instance = ScriptRuns::plugin(language).createMovementInstance(movement, item, s.context.section, s.context);
    benchmark::DoNotOptimize(instance->executeMovement("return 1"));
  }
  state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_EmptyEffectRun, luaJIT, "luaJIT")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EmptyEffectRun, lua, "lua")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EmptyMovementRun, luaJIT, "luaJIT")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EmptyMovementRun, lua, "lua")->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(BM_PixelLoopLuaJitEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_PixelLoopLuaJitBare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_PixelLoopLuaJitCompilerOff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_PixelLoopLua51Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_PixelLoopLua51Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}  // namespace
