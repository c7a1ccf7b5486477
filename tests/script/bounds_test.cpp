// The bounds of script runs: the restricted state reads no file, loads
// source text only and holds a bounded amount of memory; every run, in a
// pooled or a restricted state, compiled or interpreted, ends with a script
// error once the time of its piece of work is up, whatever the script does
// to catch it or to keep the engine busy outside its own instructions
// (compiling code included); the
// runs of one piece of work share one bound, and an interrupted budget
// stops its code at once. LuaJIT's profiler leaves a plugin's states as
// the plugin ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "script/run_bounds.h"
#include "script_fixture.h"
#include "support/test_support.h"
#include "support/ticked_threads.h"
#include "system/code_budget.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

// A clock on which a second passes at every reading, so a time limit is
// reached after a few hook calls.
std::atomic<std::int64_t> g_fakeNow{0};
std::atomic<int> g_readings{0};
std::int64_t fastClock() {
  ++g_readings;
  return g_fakeNow.fetch_add(1'000'000'000) + 1'000'000'000;
}

std::int64_t stillClock() { return 0; }

// The steady clock, two hundred times as fast: a time limit is 50 ms.
std::int64_t quickClock() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return 200 * std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// The steady clock, counted: a reading shows that a run looks at its time.
std::int64_t countedClock() {
  ++g_readings;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class ClockScope {
 public:
  explicit ClockScope(Plugin::ScriptClock clock) : previous_(Plugin::setScriptClock(clock)) { g_readings = 0; }
  ~ClockScope() { Plugin::setScriptClock(previous_); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;

 private:
  Plugin::ScriptClock previous_;
};

// Runs what might never end on a thread of its own and gives the text of
// what it threw. A run still going after the bound fails the test and ends
// the process there: the thread holds the plugin and cannot be stopped.
std::string endsWithin(const std::function<void()>& run, std::chrono::seconds bound = std::chrono::seconds(120)) {
  auto outcome = std::make_shared<std::promise<std::string>>();
  std::future<std::string> done = outcome->get_future();
  std::thread([run, outcome] { outcome->set_value(exceptionText(run)); }).detach();
  if (done.wait_for(bound) != std::future_status::ready) {
    ADD_FAILURE() << "the run is still going after " << bound.count() << " s";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return done.get();
}

class BoundsTest : public LanguageTest {
 protected:
  // The script-control filter, whose runs take a restricted state.
  std::shared_ptr<Effect::ScriptFilter> restricted() {
    auto effect = std::make_shared<Effect::ScriptFilter>(L"スクリプト制御");
    effect->createResource();
    effect->getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(GetParam());
    return effect;
  }
  std::wstring runRestricted(const std::string& source) { return runEffect(*restricted(), &source); }
};

TEST_P(BoundsTest, TheRestrictedStateReadsNoFileAndLoadsSourceTextOnly) {
  TestSupport::TempDir folder;
  const std::string path = (folder / "chunk.lua").string();
  TestSupport::writeFile(folder / "chunk.lua", "mes('read')");
  EXPECT_EQ(runRestricted("mes(tostring(dofile) .. tostring(loadfile))"), L"nilnil");
  // Source text still loads.
  EXPECT_EQ(runRestricted("local sent = false\n"
                          "local f = load(function() if sent then return nil end sent = true return 'return 1' end)\n"
                          "mes(loadstring('return 5')() + f())"),
            L"6");
  const std::string dumped = "local code = string.dump(function() mes('ran') end)\n";
  std::vector<std::string> attempts = {
      "local f, e = loadstring(code) mes(tostring(f) .. ' ' .. e)",
      "local sent = false\n"
      "local ok, f, e = pcall(load, function() if sent then return nil end sent = true return code end)\n"
      "mes(tostring(f) .. ' ' .. tostring(e))",
  };
  // LuaJIT's load also takes the chunk itself.
  if (std::string(GetParam()) == "luaJIT")
    attempts.push_back("local f, e = load(code, 'c', 'bt') mes(tostring(f) .. ' ' .. e)");
  for (const std::string& attempt : attempts) {
    SCOPED_TRACE(attempt);
    const std::wstring said = runRestricted(dumped + attempt);
    EXPECT_THAT(System::toUtf8(said), HasSubstr("binary chunks are not accepted"));
    EXPECT_THAT(System::toUtf8(said), ::testing::Not(HasSubstr("ran")));
  }
  // Nor does the engine take a precompiled script as project code: one
  // written by a full state is refused with the same error.
  const std::string writer = "local f = io.open('" + path + ".out', 'wb') f:write(string.dump(loadstring(\"mes('ran')\"))) f:close()";
  runEffect(*prototype(writer, GetParam()));
  std::ifstream in(path + ".out", std::ios::binary);
  const std::string bytecode((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytecode.substr(0, 1), "\x1b");
  EXPECT_THAT(exceptionText([&] { runRestricted(bytecode); }), HasSubstr("binary chunks are not accepted"));
}

TEST_P(BoundsTest, TheRestrictedStatesMemoryIsBoundedWithAClearError) {
  // Hundreds of megabytes take seconds on a busy machine: the time limit is
  // not what this test looks at.
  ClockScope clock(&stillClock);
  TestSupport::LogCapture log;
  for (const std::string& hog : {
           std::string("local s = 'x' for i = 1, 28 do s = s .. s end"),
           std::string("local mb = 'x' for i = 1, 20 do mb = mb .. mb end\n"
                       "local t = {} while true do t[#t + 1] = mb .. #t end"),
       }) {
    SCOPED_TRACE(hog);
    EXPECT_EQ(exceptionText([&] { runRestricted(hog); }), Plugin::kMemoryLimitMessage);
  }
  bool logged = false;
  for (const auto& entry : log.ofType("SCRIPT")) logged = logged || entry.message == Plugin::kMemoryLimitMessage;
  EXPECT_TRUE(logged) << "the error is in the log";
  EXPECT_EQ(runRestricted("mes(#string.rep('x', 2^20))"), L"1048576") << "a state below the limit works";
  EXPECT_EQ(runEffect("local s = 'x' for i = 1, 28 do s = s .. s end mes(#s)", GetParam()), L"268435456")
      << "installed scripts keep their full state";
}

TEST_P(BoundsTest, EveryRunEndsWithAScriptErrorOnceItsTimeIsUp) {
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastClock);
  struct Case {
    const char* what;
    const char* source;
  };
  const Case cases[] = {
      {"an endless loop", "while true do end"},
      {"a loop that catches the error", "while true do pcall(function() while true do end end) end"},
      {"a handler that loops", "while true do xpcall(function() while true do end end, function() while true do end end) end"},
      {"a coroutine that loops", "local co = coroutine.create(function() while true do end end)\n"
                                 "while true do coroutine.resume(co) end"},
      {"a callback of the library that loops", "while true do string.gsub('a', 'a', function() while true do end end) end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(exceptionText([&] { runRestricted(c.source); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_THAT(exceptionText([&] { runMovement(c.source, GetParam()); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_EQ(runMovement("local n = 0 for i = 1, 1000 do n = n + 1 end return n", GetParam()), 1000)
        << "the pooled state serves the next run";
  }
  EXPECT_EQ(plugin(GetParam()).getDepth(), 0);
  Plugin::setScriptClock(previous);
}

// string.rep's count is read as the library reads it, a text that reads as
// a number too: an empty string is made at once whatever the count. Lua
// 5.1's own adds nothing two billion times, seconds a call, with no hook
// between: eighty calls of it would still be going when the run's bound,
// which only stops a hang, ends the test.
TEST_P(BoundsTest, AnEmptyStringRepIsMadeAtOnceWhateverItsCount) {
  ClockScope clock(&stillClock);
  std::wstring made;
  EXPECT_EQ(endsWithin([&] {
              made = runRestricted("local s = ''\n"
                                   "for i = 1, 40 do s = s .. string.rep('', '2147483647') .. "
                                   "string.rep('', 2^31 - 1) end\n"
                                   "mes('made' .. s .. string.rep('ab', ' 3 '))");
            }),
            "(no exception)");
  EXPECT_EQ(made, L"madeababab");
}

// What kept the engine busy where the hook that counts instructions never
// looked at the clock: a library function that backtracks or loops in C, a
// comparator called from C, coroutines that catch each other's errors, a
// few instructions that each take long, and the obj fields the engine
// reads after the run, through a metamethod.
TEST_P(BoundsTest, CodeThatKeepsTheEngineBusyEndsWithinTheBound) {
  ClockScope clock(&fastClock);
  struct Case {
    const char* what;
    const char* source;
  };
  const Case cases[] = {
      {"a pattern that backtracks", "string.find(string.rep('a', 15), string.rep('a*', 15) .. 'b')"},
      {"one that backtracks in gsub", "string.gsub(string.rep('a', 15), string.rep('a*', 15) .. 'b', '')"},
      {"one that backtracks in gmatch",
       "for w in string.gmatch(string.rep('a', 15), string.rep('a*', 15) .. 'b') do end"},
      {"a comparator that calls a slow library function, in a loop",
       "local t = {} for i = 1, 64 do t[i] = (i * 37) % 64 end\n"
       "while true do table.sort(t, function(a, b) local s = string.rep('x', 2^25) return a < b end) end"},
      {"an empty string.rep in a loop", "while true do local s = string.rep('', 2^30) end"},
      // Patterns that would take hours.
      {"Lua 5.1's gfind, its gmatch by another name",
       "for w in (string.gfind or string.gmatch)(string.rep('a', 20), string.rep('a*', 20) .. 'b') do end"},
      {"a method of a string", "local s = string.rep('a', 20) s:match(string.rep('a*', 20) .. 'b')"},
      {"the string metatable's index",
       "getmetatable('').__index.gsub(string.rep('a', 20), string.rep('a*', 20) .. 'b', '')"},
      {"an iterator that gmatch made",
       "local step = string.gmatch(string.rep('a', 20), string.rep('a*', 20) .. 'b') step()"},
      {"table.insert far below a table, in a loop", "while true do table.insert({}, -2^31 + 2, 1) end"},
      // Lua 5.1 gives this table a length of 603979776.
      {"table.foreachi and table.remove over a table whose length is far above its elements",
       "local t = {1, 1, 1, 1, 1, 1, 1, 1} for k = 1, 26 do t[9 * 2^k] = 1 end t[9] = 1\n"
       "while true do pcall(table.foreachi, t, math.randomseed) table.remove(t, 1) end"},
      {"the default order of a long table, in a loop",
       "local t = {} for i = 1, 2^20 do t[i] = (i * 7919) % 1000003 end while true do table.sort(t) end"},
      {"a tree of coroutines that catch each other's errors",
       "local function grow(depth)\n"
       "  while true do\n"
       "    local child = coroutine.create(function() if depth < 6 then grow(depth + 1) end while true do end end)\n"
       "    coroutine.resume(child)\n"
       "  end\n"
       "end\n"
       "grow(1)"},
      {"instructions that each take long", "local s = string.rep('x', 2^24) while true do local t = s .. 'y' end"},
      {"obj's __index, read after the run",
       "obj.ox = nil setmetatable(obj, {__index = function() while true do end end})"},
      {"the global table's __index, read after the run",
       "local meta = {__index = function() while true do end end} obj = nil setmetatable(_G, meta)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(endsWithin([&] { runRestricted(c.source); }), HasSubstr(Plugin::kTimeLimitMessage));
  }
  EXPECT_EQ(runMovement("return 7", GetParam()), 7) << "the library serves the next run";
}

// A chain of `or`, which the parser walks again at each term: compiling a
// million terms would take hours, with no instruction run.
std::string orChain(int terms) {
  std::string chain = "local a = 1 local x = a";
  for (int i = 1; i < terms; ++i) chain += " or a";
  return chain + "\n";
}

// Compiling is bounded as running is, by whatever path code is compiled:
// a run's own chunk, a movement's, and load, loadstring, loadfile, dofile
// and require, in a restricted and a full state.
TEST_P(BoundsTest, CompilingEndsWithinTheBound) {
  TestSupport::TempDir folder;
  constexpr int kTerms = 1000000;
  const std::string chain = orChain(kTerms);
  TestSupport::writeFile(folder / "chain.lua", chain);
  const std::string file = "local file = '" + (folder / "chain.lua").string() + "'\n";
  // Made as the chunk runs, so that only its own compiling takes long.
  const std::string made =
      "local chain = 'local a = 1 local x = a' .. string.rep(' or a', " + std::to_string(kTerms - 1) + ")\n";
  enum class Run { Restricted, Installed, Movement };
  struct Case {
    const char* what;
    Run run;
    std::string source;
  };
  const std::string reader =
      "local sent = false\n"
      "assert(load(function() if sent then return nil end sent = true return chain end))\n";
  const Case cases[] = {
      {"project code", Run::Restricted, chain},
      {"an installed script", Run::Installed, chain},
      {"a movement", Run::Movement, chain + "return 1"},
      {"loadstring, restricted", Run::Restricted, made + "assert(loadstring(chain))"},
      {"a reader's one piece, restricted", Run::Restricted, made + reader},
      {"loadstring", Run::Installed, made + "assert(loadstring(chain))"},
      {"a reader's one piece", Run::Installed, made + reader},
      {"loadfile", Run::Installed, file + "assert(loadfile(file))"},
      {"dofile", Run::Installed, file + "dofile(file)"},
      {"require", Run::Installed,
       "package.path = '" + (folder / "?.lua").string() + "' package.loaded.chain = nil require('chain')"},
  };
  ClockScope clock(&fastClock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(endsWithin(
                    [&] {
                      switch (c.run) {
                        case Run::Restricted: runRestricted(c.source); break;
                        case Run::Installed: runEffect(c.source, GetParam()); break;
                        case Run::Movement: runMovement(c.source, GetParam()); break;
                      }
                    },
                    std::chrono::seconds(60)),
                HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_EQ(runEffect("mes(tostring(loadstring('return 4')()))", GetParam()), L"4")
        << "the state serves the next run";
  }
  EXPECT_EQ(plugin(GetParam()).getDepth(), 0);
}

// A bound met inside a call that the library protects (load reading its
// chunk from a function of the script, a coroutine, pcall and xpcall)
// ends the run all the same, a restricted, a pooled (compiled in LuaJIT)
// or a movement run, named as the time limit even where no instruction of
// the run comes after (a tail call), and the pooled state's next run is
// bounded again.
TEST_P(BoundsTest, ABoundMetInsideACallTheLibraryProtectsEndsTheRun) {
  ClockScope clock(&fastClock);
  const char* const sources[] = {
      "local f, e = load(function() while true do end end) while true do end",
      "local f, e = load(function() while true do end end) return",
      "return load(function() while true do end end)",
      "local n = 0\n"
      "local f, e = load(function() n = n + 1 return n == 1 and 'return a' or ' or a' end) while true do end",
      "local f, e = load(function() for i = 1, 1e12 do end end) while true do end",
      "while true do load(function() while true do end end) end",
      "return pcall(function() while true do end end)",
      "return xpcall(function() while true do end end, function(m) return m end)",
      "return coroutine.resume(coroutine.create(function() while true do end end))",
      "return pcall(coroutine.wrap(function() while true do end end))",
      "return pcall(tostring, setmetatable({}, {__tostring = function() while true do end end}))",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const auto ends = [](const std::function<void()>& run) {
      EXPECT_THAT(endsWithin(run, std::chrono::seconds(60)), HasSubstr(Plugin::kTimeLimitMessage));
    };
    ends([&] { runRestricted(source); });
    ends([&] { runEffect(source, GetParam()); });
    ends([&] { runMovement(source, GetParam()); });
    ends([&] { runEffect("while true do end", GetParam()); });
    ends([&] { runMovement("while true do end", GetParam()); });
  }
  EXPECT_EQ(plugin(GetParam()).getDepth(), 0);
}

// The library's own lua_load around a reader that runs the script's code:
// a hook's error raised there is caught inside the library, which in
// LuaJIT leaves the state's hooks switched off.
int rawLoad(Plugin::Lua::State* L) {
  const Plugin::LuaModule& lua = *Plugin::currentModule;
  const auto reader = [](Plugin::Lua::State* state, void*, std::size_t* size) -> const char* {
    Plugin::currentModule->lua_pushvalue(state, 1);
    Plugin::currentModule->lua_call(state, 0, 0);
    *size = 0;
    return nullptr;
  };
  lua.lua_settop(L, 1);
  lua.lua_load(L, reader, nullptr, "=raw");
  return 0;
}

// Whatever switched a pooled state's hooks off within a run that met its
// bound, the state's next run is bounded.
TEST_P(BoundsTest, APooledStateWhoseHooksTheLibrarySwitchedOffIsBoundedAgain) {
  Plugin::LuaBase& lua = plugin(GetParam());
  {
    Plugin::PluginHold hold(lua);
    Plugin::Lua::State* state = lua.createLuaState();
    lua.module.lua_pushcclosure(state, &rawLoad, 0);
    lua.module.lua_setfield(state, Plugin::Lua::kGlobalsIndex, "rawload");
    lua.releaseLuaState(false);
  }
  ClockScope clock(&fastClock);
  EXPECT_THAT(endsWithin([&] { runEffect("rawload(function() while true do end end)", GetParam()); },
                         std::chrono::seconds(60)),
              HasSubstr(Plugin::kTimeLimitMessage));
  EXPECT_THAT(endsWithin([&] { runEffect("while true do end", GetParam()); }, std::chrono::seconds(60)),
              HasSubstr(Plugin::kTimeLimitMessage));
}

// A run that met its bound in a chunk's reader, while the profiler's ticks
// come from every side (one may come as the run ends), leaves its pooled
// state serving the next run: the state is not given up (and leaked) for
// a tick.
TEST_P(BoundsTest, APooledStateServesItsNextRunWhateverTicksCameAsItsBoundWasMet) {
  Plugin::LuaBase& lua = plugin(GetParam());
  const auto pooled = [&] {
    Plugin::PluginHold hold(lua);
    Plugin::Lua::State* state = lua.createLuaState();
    lua.releaseLuaState(false);
    return state;
  };
  Plugin::Lua::State* const first = pooled();
  ClockScope clock(&quickClock);
  TestSupport::TickedThreads ticked(2);
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    EXPECT_THAT(endsWithin([&] {
                  runMovement("local f, e = load(function() while true do end end) while true do end", GetParam());
                }),
                HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_EQ(pooled(), first);
  }
}

// The library's profiler, started and stopped in one plugin's library.
std::atomic<int> g_profilerStarts{0};
std::atomic<int> g_profilerStops{0};
void (*g_startProfiler)(Plugin::Lua::State*, const char*, Plugin::Lua::ProfileCallback, void*) = nullptr;
void (*g_stopProfiler)(Plugin::Lua::State*) = nullptr;
void countedStart(Plugin::Lua::State* state, const char* mode, Plugin::Lua::ProfileCallback tick, void* data) {
  ++g_profilerStarts;
  g_startProfiler(state, mode, tick, data);
}
void countedStop(Plugin::Lua::State* state) {
  ++g_profilerStops;
  g_stopProfiler(state);
}

// A plugin that ends leaves the profiler on none of its states, whatever
// became of them: a pooled state kept for its next run, or one given up
// where its hooks could not be shown to run again after a run that met its
// bound. The next compiled run of another plugin would otherwise stop the
// profiler through the library gone with its plugin.
TEST(ProfilerTest, APluginThatEndsTakesTheProfilerOffItsStates) {
  ScriptFixture fixture;
  for (const char* source : {"local f, e = load(function() while true do end end) while true do end",
                             "local i = 0 while true do i = i + 1 end"}) {
    SCOPED_TRACE(source);
    g_profilerStarts = 0;
    g_profilerStops = 0;
    {
      Plugin::LuaJitScript own;
      {
        Plugin::PluginHold hold(own);
        own.createLuaState();
        own.releaseLuaState(false);
      }
      g_startProfiler = std::exchange(own.module.luaJIT_profile_start, &countedStart);
      g_stopProfiler = std::exchange(own.module.luaJIT_profile_stop, &countedStop);
      ClockScope clock(&quickClock);
      TestSupport::TickedThreads ticked(2);
      for (int run = 0; run < 4; ++run)
        EXPECT_THAT(endsWithin([&] {
                      own.createMovementInstance(fixture.movement, fixture.item, fixture.context.section,
                                                 fixture.context)
                          ->executeMovement(source);
                    }),
                    HasSubstr(Plugin::kTimeLimitMessage));
      EXPECT_GT(g_profilerStarts, 0);
    }
    EXPECT_EQ(g_profilerStops, g_profilerStarts.load());
    EXPECT_EQ(fixture.runEffect("local n = 0 for i = 1, 1000 do n = n + 1 end mes(n)", "luaJIT"), L"1000");
  }
}

// Library functions that call each other never come back to an
// instruction: Lua 5.1's table.foreach over a tree of tables whose values
// are table.foreach (2^100 calls, all in C), and in both libraries
// table.sort and tostring calling each other through metamethods (in
// LuaJIT, whose table.foreach is Lua code, the instruction hook sees the
// first).
std::string foreachTree(const std::string& call) {
  return "local f = table.foreach local level = {{}, {}}\n"
         "for d = 1, 100 do local up = {{}, {}} for _, t in ipairs(up) do t[level[1]] = f t[level[2]] = f end "
         "level = up end\n" +
         call;
}
const char kSortTree[] =
    "local M = {__lt = tostring, __tostring = table.sort} local level = setmetatable({}, M)\n"
    "for d = 1, 40 do level = setmetatable({level, level, level}, M) end\n";

TEST_P(BoundsTest, LibraryFunctionsThatCallEachOtherEndWithinTheBound) {
  ClockScope clock(&fastClock);
  const bool jit = std::string(GetParam()) == "luaJIT";
  struct Case {
    const char* what;
    std::string source;
  };
  std::vector<Case> cases = {
      {"table.sort and tostring", std::string(kSortTree) + "table.sort(level)"},
      {"table.sort and tostring, caught in a loop", std::string(kSortTree) + "while true do pcall(table.sort, level) end"},
      {"table.sort and tostring in a coroutine",
       std::string(kSortTree) + "coroutine.wrap(function() table.sort(level) end)()"},
      {"table.sort and tostring in coroutines nested 80 deep",
       std::string(kSortTree) +
           "local function nest(d) if d == 0 then table.sort(level) else coroutine.wrap(nest)(d - 1) end end nest(80)"},
  };
  if (!jit) {
    cases.push_back({"table.foreach", foreachTree("f(level[1], f)")});
    cases.push_back({"table.foreach, caught in a loop", foreachTree("while true do pcall(f, level[1], f) end")});
    cases.push_back({"table.foreach in a coroutine",
                     foreachTree("local co = coroutine.create(function() f(level[1], f) end) coroutine.resume(co)")});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(endsWithin([&] { runRestricted(c.source); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_THAT(endsWithin([&] { runEffect(c.source, GetParam()); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_EQ(runEffect("local t = {3, 1, 2} table.sort(t) mes(table.concat(t))", GetParam()), L"123")
        << "the pooled state serves the next run";
    EXPECT_EQ(runRestricted("local t = {3, 1, 2} table.sort(t) mes(tostring(t[1]))"), L"1");
  }
}

// The engine reads obj (and writes it, and the package paths) around the
// run: a metamethod that raises there fails the run with its error, in a
// restricted state and in an installed script's pooled one, and the pooled
// state serves the next run.
TEST_P(BoundsTest, ErrorsOfTheMetamethodsTheEngineCallsFailTheRun) {
  const std::string raising = "obj.ox = nil setmetatable(obj, {__index = function() error('x') end})";
  EXPECT_THAT(exceptionText([&] { runRestricted(raising); }), HasSubstr(": x"));
  EXPECT_THAT(exceptionText([&] { runEffect(raising, GetParam()); }), HasSubstr(": x"));
  EXPECT_EQ(runEffect("obj = {} mes('next')", GetParam()), L"next");
  // The global table's __index, as the run reads obj back and as the next
  // run looks package up (each puts the global back as it raises).
  const auto hidden = [](const std::string& global) {
    return "local kept = " + global + "\n"
           "setmetatable(_G, {__index = function(t, k)\n"
           "  setmetatable(_G, nil) rawset(_G, k, kept) error('no ' .. k)\n"
           "end})\n" + global + " = nil";
  };
  EXPECT_THAT(exceptionText([&] { runEffect(hidden("obj"), GetParam()); }), HasSubstr("no obj"));
  EXPECT_EQ(runEffect("mes('next')", GetParam()), L"next");
  EXPECT_EQ(runEffect(hidden("package") + " mes('set')", GetParam()), L"set");
  EXPECT_THAT(exceptionText([&] { runEffect("mes('next')", GetParam()); }), HasSubstr("no package"));
  EXPECT_EQ(runEffect("mes('next')", GetParam()), L"next");
  // An endless one ends with the time limit.
  ClockScope clock(&fastClock);
  EXPECT_THAT(endsWithin([&] {
                runEffect("obj.ox = nil setmetatable(obj, {__index = function() while true do end end})", GetParam());
              }),
              HasSubstr(Plugin::kTimeLimitMessage));
  EXPECT_EQ(runEffect("obj = {} mes('next')", GetParam()), L"next");
}

// Finalisers run where no hook is called: code that a project carries can
// make none, and an endless one ends nothing.
TEST_P(BoundsTest, TheRestrictedStateMakesNoFinaliser) {
  ClockScope clock(&fastClock);
  EXPECT_EQ(runRestricted("mes(tostring(newproxy))"), L"nil");
  for (const char* source : {
           "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
           "kept = newproxy(true) getmetatable(kept).__gc = function() while true do end end",
       }) {
    SCOPED_TRACE(source);
    EXPECT_THAT(endsWithin([&] { runRestricted(source); }), HasSubstr("newproxy"));
  }
}

// A pattern of a million items nests the matcher as deep, which would run
// the thread out of stack: LuaJIT's own bound refuses it; in Lua 5.1, which
// has none, it matches, and only one past the state's memory fails.
TEST_P(BoundsTest, APatternNestedDeeplyMatchesOrFailsCleanly) {
  const std::string deep = "string.find(string.rep('a', 1e6), string.rep('a?', 1e6))";
  if (std::string(GetParam()) == "luaJIT") {
    EXPECT_THAT(exceptionText([&] { runRestricted(deep); }), HasSubstr("pattern too complex"));
  } else {
    EXPECT_EQ(runRestricted("mes(table.concat({" + deep + "}, ','))"), L"1,1000000");
    ClockScope clock(&stillClock);
    EXPECT_EQ(exceptionText([&] { runRestricted("string.find(string.rep('a', 1e7), string.rep('a?', 1e7))"); }),
              Plugin::kMemoryLimitMessage);
  }
  EXPECT_EQ(runRestricted("mes(table.concat({string.find(string.rep('a', 100), string.rep('a?', 100) .. '$')}, ','))"),
            L"1,100");
}

// The restricted state's own find, match, gmatch and gsub answer as the
// library's: each call's results, or its error, side by side.
TEST_P(BoundsTest, TheRestrictedPatternFunctionsAnswerAsTheLibrarysOwn) {
  const std::string calls =
      "local out = {}\n"
      "local function text(v) if type(v) == 'string' then return string.format('%q', v) end return tostring(v) end\n"
      "local function show(...) local t = {} for i = 1, select('#', ...) do t[i] = text((select(i, ...))) end\n"
      "  out[#out + 1] = table.concat(t, ',') end\n"
      "local function try(f, ...) local r = {pcall(f, ...)} show(unpack(r, 1, table.maxn(r))) end\n"
      "local cases = {\n"
      "  {string.find, 'hello world', 'o w'}, {string.find, 'hello', 'l+'}, {string.find, 'abc', '', 10},\n"
      "  {string.find, 'abc', 'c', -1}, {string.find, 'abc', 'b', -100}, {string.find, 'a.b', '.', 1, true},\n"
      "  {string.find, 'abc', 'b', 1.5}, {string.find, 'abc', '[a'}, {string.find, 'abc', '%'},\n"
      "  {string.find, 'abc', '(a'}, {string.find, 'abc', 'a)'}, {string.find, 'abc', '%1'},\n"
      "  {string.find, 'THE (quick) fox', '%((%a+)%)'}, {string.find, 'THE (quick) fox', '%f[%a]%a+', 5},\n"
      "  {string.find, 'a]', '[]]'}, {string.find, 'a-', '[a-]'}, {string.find, 'x', '[^]'},\n"
      "  {string.find, 'a\\0b', '%z'}, {string.find, 'a\\0b', 'b\\0x'}, {string.find, 'aaa', 'a-', 2},\n"
      "  {string.find, '(a(b)c)', '%b()'}, {string.find, 'abc', '%bx'}, {string.find, '', ''},\n"
      "  {string.find, 'abc', '(()'}, {string.find, 'a b', '%g'}, {string.find, 'abab', '(ab)%1'},\n"
      "  {string.find, 'x^y', 'x^'}, {string.find, 'x$y', '$y'}, {string.find, 'abc', '^b'},\n"
      "  {string.find, 'f(a,b)', '%((.-)%)'}, {string.find, 'abc', '[%a-z]+'}, {string.find, 'x', nil},\n"
      "  {string.match, 'key = value', '(%w+)%s*=%s*(%w+)'}, {string.match, '  x  ', '^%s*(.-)%s*$'},\n"
      "  {string.match, 'abc', '()b()'}, {string.match, 'hello', '.-'}, {string.match, 2024, '%d%d'},\n"
      "  {string.match, 'abc', '((a)(b))'}, {string.match, 'abc', 'x'},\n"
      "  {string.gsub, 'abc', '%w', '%0%0'}, {string.gsub, 'abc', '%w', '%2'}, {string.gsub, 'abc', '%w', '%x'},\n"
      "  {string.gsub, 'abc', '', '-'}, {string.gsub, 'abc', 'b*', '-'}, {string.gsub, 'abc', '%w', '%'},\n"
      "  {string.gsub, 'hello world', '%w+', {hello = 'HI', world = false}},\n"
      "  {string.gsub, 'hello', 'l', function() return {} end}, {string.gsub, 'abc', '.', {a = 1, b = true}},\n"
      "  {string.gsub, 'abc', '(b)', '%1%1', 0}, {string.gsub, 'abcb', 'b', 'x', 1.5}, {string.gsub, 'abc', 'b', 5},\n"
      "  {string.gsub, 'abc', '^a', 'x'}, {string.gsub, 'abc', 'b', true}, {string.gsub, 'a,b,,c', '([^,]*)', '<%1>'},\n"
      "  {string.gsub, 'x = 1, y = 2', '(%w+) = (%w+)', '%2 = %1'}, {string.gsub, 'abc', '()', '%1'},\n"
      "  {string.gsub, string.rep('ab', 3000), 'b', 'xyz'}, {string.gsub, 'abc', '%w', function(c) return c:upper() end},\n"
      "}\n"
      "for _, c in ipairs(cases) do try(unpack(c, 1, table.maxn(c))) end\n"
      "local words = {} for a, b in string.gmatch('k1=v1, k2=v2', '(%w+)=(%w+)') do words[#words + 1] = a .. b end\n"
      "for w in string.gmatch('^a^b', '^.') do words[#words + 1] = w end\n"
      "for p in string.gmatch('abc', '()') do words[#words + 1] = p end\n"
      "show(table.concat(words, ' '))\n"
      "try(string.gmatch, nil, 'x') try(('x').find, 'x', 'x')\n"
      "return table.concat(out, '\\n')\n";
  const std::string shown = "mes(select(2, pcall(function() " + calls + " end)))";
  const std::wstring ours = runRestricted(shown);
  const std::wstring libraries = runEffect(shown, GetParam());
  EXPECT_EQ(System::toUtf8(ours), System::toUtf8(libraries));
  EXPECT_GT(ours.size(), 500u);
}

TEST_P(BoundsTest, InstalledScriptsRunCompiledAndProjectCodeInterpreted) {
  const bool jit = std::string(GetParam()) == "luaJIT";
  EXPECT_EQ(runEffect("mes(tostring(jit and jit.status()))", GetParam()), jit ? L"true" : L"nil");
  EXPECT_EQ(runRestricted("mes(tostring(jit))"), L"nil");
}

// Compiled code never calls the hook: it is made to leave for it.
TEST_P(BoundsTest, CompiledLoopsEndWithinTheBound) {
  ClockScope clock(&fastClock);
  for (const char* source : {
           "local i = 0 while true do i = i + 1 end",
           "while true do end",
           "local t = {} for i = 1, 1e15 do t[i % 64 + 1] = i * 0.5 end",
           "local s = 0 while true do for j = 1, 1000 do s = s + j % 7 end end",
           "while true do pcall(function() local i = 0 while true do i = i + 1 end end) end",
       }) {
    SCOPED_TRACE(source);
    EXPECT_THAT(endsWithin([&] { runEffect(source, GetParam()); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_EQ(runEffect("local n = 0 for i = 1, 1000 do n = n + 1 end mes(n)", GetParam()), L"1000")
        << "the state serves the next run";
  }
}

// The runs of one piece of work (a frame) share its bound: once one has
// spent it, the next fails at once; the next piece of work starts anew.
TEST_P(BoundsTest, TheRunsOfOnePieceOfWorkShareOneBound) {
  ClockScope clock(&fastClock);
  {
    System::CodeBudgetScope frame(System::CodeBudgetScope::Join{});
    EXPECT_THAT(exceptionText([&] { runEffect("while true do end", GetParam()); }),
                HasSubstr(Plugin::kTimeLimitMessage));
    const int before = g_readings;
    EXPECT_THAT(exceptionText([&] { runEffect("mes('ran')", GetParam()); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_THAT(exceptionText([&] { runRestricted("mes('ran')"); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_LE(g_readings - before, 8) << "a spent budget does not start a run anew";
  }
  EXPECT_EQ(runEffect("mes('ran')", GetParam()), L"ran");
}

// An edit that waits for a frame interrupts its budget: the code stops at
// once, compiled or not, with an error of its own that is no script fault.
TEST_P(BoundsTest, AnInterruptedBudgetStopsItsCode) {
  ClockScope clock(&countedClock);
  TestSupport::LogCapture log;
  struct Case {
    const char* what;
    bool restricted;
    const char* source;
  };
  const Case cases[] = {
      {"an installed script", false, "local i = 0 while true do i = i + 1 end"},
      {"project code", true, "local i = 0 while true do i = i + 1 end"},
      {"long instructions", true, "local s = string.rep('x', 2^24) while true do local t = s .. 'y' end"},
      {"library functions that call each other", false, nullptr},
      {"library functions that call each other, in project code", true, nullptr},
      {"a reader of load", false, "local f, e = load(function() while true do end end) while true do end"},
      {"a reader of load, in project code", true,
       "local f, e = load(function() while true do end end) while true do end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_readings = 0;
    std::thread interrupter([] {
      TestSupport::eventually([] { return g_readings > 3; }, std::chrono::seconds(60));
      System::CodeBudget::interruptAll();
    });
    const std::string text = endsWithin([&] {
      System::CodeBudgetScope frame(System::CodeBudgetScope::Join{}, true);
      const std::string source = c.source != nullptr ? c.source : std::string(kSortTree) + "table.sort(level)";
      if (c.restricted) {
        runRestricted(source);
      } else {
        runEffect(source, GetParam());
      }
    });
    interrupter.join();
    // Stopped by the edit, not by its time limit (kTimeLimitMessage).
    EXPECT_THAT(text, HasSubstr(Plugin::kInterruptedMessage));
  }
  EXPECT_TRUE(log.ofType("SCRIPT").empty()) << "an interrupted run is no script error";
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, BoundsTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
