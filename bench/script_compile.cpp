// Compiling within the time bound. A large installed script of ordinary
// code (20,000 functions, 3.4 MB), compiled and run as the engine runs it,
// against the bare library compiling and running it in a state of its own:
// what the bound costs a compile ("MB_per_s" of source). Each result is
// checked first against the sum computed here.
//
// And code whose compiling takes minutes where nothing bounds it: chains of
// `or`, which the parser walks again at every term. Functions of such
// chains as project code in a restricted state (40 of 40,000 terms in Lua
// 5.1, 400 of 10,000 in LuaJIT), and a chain as the value that a project
// not trusted gives an installed script, drawn in a frame: each must end
// with the time limit ("run_s", from the run's or the frame's start to its
// end). And the same value while a preview compiles it: how long an edit
// waits for the frame ("edit_wait_ms") and until the frame drawn after it
// is shown ("shown_ms").
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "effect/effect_items.h"
#include "render_frame.h"
#include "script/run_bounds.h"
#include "script_runs.h"
#include "script_scene.h"
#include "support/test_support.h"
#include "system/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The large script: functions in a table (a chunk may hold only 200
// locals), each called once.
constexpr int kFunctions = 20000;

std::string largeScript() {
  std::string source = "local F = {}\n";
  for (int c = 0; c < kFunctions; ++c) {
    const std::string n = std::to_string(c);
    source += "F[#F + 1] = function(x) local t = {x, " + n + ", 'text " + n + "'} for i = 1, 3 do x = x + i * " +
              std::to_string(c % 7) + " end if x > " + std::to_string(c * 5) +
              " then return x - #t[3] else return x + 1 end end\n";
  }
  return source + "local s = 0 for i = 1, #F do s = s + F[i](i) end\n";
}

std::string largeScriptSum() {
  std::int64_t sum = 0;
  for (std::int64_t c = 0; c < kFunctions; ++c) {
    const std::int64_t x = (c + 1) + 6 * (c % 7);
    sum += x > c * 5 ? x - static_cast<std::int64_t>(("text " + std::to_string(c)).size()) : x + 1;
  }
  return std::to_string(sum);
}

// `a or a or ...`, terms long.
std::string orChain(int terms) {
  std::string chain = "a";
  chain.reserve(static_cast<std::size_t>(terms) * 5);
  for (int i = 1; i < terms; ++i) chain += " or a";
  return chain;
}

void countSource(benchmark::State& state, std::size_t bytes) {
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_LargeScriptEngine(benchmark::State& state, const char* language) {
  ScriptRuns& s = scriptRuns();
  const auto effect = ScriptRuns::script(language);
  const std::string source = largeScript() + "mes(string.format('%.0f', s))\n";
  const std::string said = s.run(*effect, source);
  if (said != largeScriptSum()) {
    state.SkipWithError(("the script gave " + said + ", not " + largeScriptSum()).c_str());
    return;
  }
  for (auto _ : state) s.run(*effect, source);
  countSource(state, source.size());
}

// The library alone: a state of its own, no hook, no bound.
void BM_LargeScriptBare(benchmark::State& state, const char* language) {
  scriptRuns();
  BareState bare(language);
  const std::string source = largeScript() + "return string.format('%.0f', s)\n";
  if (bare.run(source) != largeScriptSum()) {
    state.SkipWithError("the bare script gave another sum");
    return;
  }
  for (auto _ : state) bare.run(source);
  countSource(state, source.size());
}

BENCHMARK_CAPTURE(BM_LargeScriptEngine, lua, "lua")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_LargeScriptBare, lua, "lua")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_LargeScriptEngine, luaJIT, "luaJIT")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_LargeScriptBare, luaJIT, "luaJIT")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Project code of functions of chains, in a restricted state.
void BM_OrChainsRestricted(benchmark::State& state, const char* language, int functions, int terms) {
  ScriptRuns& s = scriptRuns();
  const auto effect = ScriptRuns::script(language, true);
  std::string source;
  for (int f = 0; f < functions; ++f) {
    source += "function f" + std::to_string(f) + "() local a = 1 return " + orChain(terms) + " end\n";
  }
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::string said = s.run(*effect, source);
    const double took = seconds(Clock::now() - start);
    state.counters["run_s"] = took;
    if (said.find(Plugin::kTimeLimitMessage) == std::string::npos) {
      state.SkipWithError(("the run ended after " + std::to_string(took) + " s with: " + said.substr(0, 200)).c_str());
      return;
    }
  }
  state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
}

BENCHMARK_CAPTURE(BM_OrChainsRestricted, lua, "lua", 40, 40000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_OrChainsRestricted, luaJIT, "luaJIT", 400, 10000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The steady clock of the time bound, counted: a reading shows that code
// compiles or runs under the bound.
std::atomic<int> g_readings{0};
std::int64_t countedClock() {
  ++g_readings;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A scene with an installed script of each language that prints the value
// it is given.
struct ValueFrame {
  // One object of the script, whose value (not trusted: no user typed it)
  // is the text.
  Effect::EffectItemString& place(const wchar_t* name, const std::wstring& value) {
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    section.getScene().clearAll();
    auto object = section.getScene().createObject(name, 0, 0, 99);
    auto& effect = dynamic_cast<Effect::ScriptEffect&>(*object->effects.at(0));
    Effect::EffectItemString& item = effect.findVariable("@local v")->to<Effect::EffectItemString>();
    item.value = value;
    return item;
  }

  static constexpr char kPrinting[] = "--value@v:Value,1\ndebug_print(tostring(v))";
  ScriptScene scene{{{"value51.obj2", std::string("--script:lua\n") + kPrinting},
                     {"valuejit.obj2", std::string("--script:luaJIT\n") + kPrinting}},
                    320,
                    240};
};

ValueFrame& valueFrame() {
  static ValueFrame* made = new ValueFrame();  // the device lives until the process ends
  return *made;
}

bool logged(TestSupport::LogCapture& log, const std::string& text) {
  for (const auto& entry : log.ofType("SCRIPT"))
    if (entry.message.find(text) != std::string::npos) return true;
  return false;
}

// What a failed check says: the figures, and the script lines logged.
std::string failure(const char* what, const std::string& figures, TestSupport::LogCapture& log) {
  std::string text = std::string(what) + " (" + figures + "); logged:";
  for (const auto& entry : log.ofType("SCRIPT")) text += " [" + entry.message.substr(0, 120) + "]";
  return text;
}

// The frame of an object whose value is a chain: it is drawn once the
// value is refused for its time limit.
void BM_OrChainValueFrame(benchmark::State& state, const wchar_t* name) {
  ValueFrame& f = valueFrame();
  f.place(name, System::toWide(orChain(static_cast<int>(state.range(0)))));
  for (auto _ : state) {
    TestSupport::LogCapture log;
    const Clock::time_point start = Clock::now();
    renderFrame(Render::RenderService::Get()->videoWorker, 0);
    const double took = seconds(Clock::now() - start);
    state.counters["run_s"] = took;
    if (!logged(log, "refused: " + std::string(Plugin::kTimeLimitMessage))) {
      state.SkipWithError(
          failure("the value was not refused for its time limit", "run_s " + std::to_string(took), log).c_str());
      return;
    }
    // The next frame is a new piece of work, with a bound of its own.
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
  }
}

// A preview compiling the value; an edit replaces it once the clock shows
// the compile going on.
void BM_OrChainValueEdit(benchmark::State& state, const wchar_t* name) {
  ValueFrame& f = valueFrame();
  const std::wstring chain = System::toWide(orChain(static_cast<int>(state.range(0))));
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&countedClock);
  for (auto _ : state) {
    Effect::EffectItemString& item = f.place(name, chain);
    TestSupport::LogCapture log;
    g_readings = 0;
    auto shown = std::make_shared<std::promise<Clock::time_point>>();
    std::future<Clock::time_point> done = shown->get_future();
    auto once = std::make_shared<std::atomic<bool>>(false);
    Render::RenderService::Get()->videoWorker.requestRenderingFrame(
        Render::RenderTaskType::Preview, 0, [shown, once](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
          if (!once->exchange(true)) shown->set_value(Clock::now());
        });
    const Clock::time_point asked = Clock::now();
    while (g_readings < 3 && Clock::now() - asked < std::chrono::seconds(600)) std::this_thread::yield();
    const Clock::time_point edited = Clock::now();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      item.value = L"2";
    }
    const Clock::time_point entered = Clock::now();
    const Clock::time_point drawn = done.get();
    state.counters["readings_after_s"] = seconds(edited - asked);
    state.counters["edit_wait_ms"] = seconds(entered - edited) * 1e3;
    state.counters["shown_ms"] = seconds(drawn - edited) * 1e3;
    if (!logged(log, "2") || logged(log, "refused")) {
      const std::string figures = "edit_wait_ms " + std::to_string(seconds(entered - edited) * 1e3) + ", shown_ms " +
                                  std::to_string(seconds(drawn - edited) * 1e3);
      state.SkipWithError(
          failure("the frame after the edit did not print the edited value alone", figures, log).c_str());
      break;
    }
  }
  Plugin::setScriptClock(previous);
}

BENCHMARK_CAPTURE(BM_OrChainValueFrame, lua, L"value51")
    ->Arg(209000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OrChainValueFrame, luaJIT, L"valuejit")
    ->Arg(209000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OrChainValueEdit, lua, L"value51")
    ->Arg(209000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_OrChainValueEdit, luaJIT, L"valuejit")
    ->Arg(209000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
