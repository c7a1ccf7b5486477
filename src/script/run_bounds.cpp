#include "script/run_bounds.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>
#include <vector>

#include "script/run_watchdog.h"
#include "script/script_instance.h"
#include "system/code_budget.h"

namespace Plugin {

namespace {

// The hook runs every so many instructions of the interpreter: often
// enough to stop a run soon after its time is up, seldom enough to cost
// nothing measurable.
constexpr int kHookInstructions = 10000;
std::int64_t steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<ScriptClock> g_clock{&steadyNow};

std::int64_t now() { return g_clock.load(std::memory_order_relaxed)(); }

// The run that goes on on this thread: the innermost run's library, and
// the outermost run's budget, deadline and outcome.
struct ThreadRun {
  const LuaModule* module = nullptr;
  System::CodeBudget* budget = nullptr;
  std::int64_t deadline = LLONG_MAX;
  bool expired = false;
  bool interrupted = false;
  int depth = 0;
};
thread_local constinit ThreadRun t_run{};

// True once the run must stop; stays true for the rest of the run.
bool due() {
  if (t_run.expired) return true;
  if (t_run.budget != nullptr && t_run.budget->interrupted()) {
    t_run.interrupted = true;
  } else if (now() < t_run.deadline) {
    return false;
  }
  t_run.expired = true;
  return true;
}

const char* stopMessage() { return t_run.interrupted ? kInterruptedMessage : kTimeLimitMessage; }

// While a run's end looks whether the state's hooks still run: a tick
// that came as the run ended must not stop the probe's code, or the state
// would be given up for nothing.
thread_local bool t_probingHooks = false;

void timeHook(Lua::State* state, lua_Debug*) {
  // A Lua 5.1 coroutine keeps the hook it was made with, also outside runs.
  if (t_run.module == nullptr || !due()) return;
  RunBound::raiseTimeUp(state);
}

// The run's hook on a state that starts running its code: it looks at the
// clock every so many instructions, or, once the time is up, fails every
// instruction and call.
void setRunHook(const LuaModule& lua, Lua::State* state) {
  if (t_run.expired) {
    lua.lua_sethook(state, &timeHook, RunWatchdog::kStopMask, 1);
  } else {
    lua.lua_sethook(state, &timeHook, Lua::kMaskCount, kHookInstructions);
  }
}

// Called by LuaJIT on the state's own thread, between two instructions of
// the interpreter, after a tick made compiled code leave to it. The hook
// armed here takes at the next instruction. (The profiler puts the hook
// mask of before the tick back after this call; the run's count hook is
// always in it, so the count set here stays, and the hook it calls arms
// the rest.)
void profilerTick(void*, Lua::State* state, int, int) {
  if (t_run.module != nullptr && !t_probingHooks && due())
    t_run.module->lua_sethook(state, &timeHook, RunWatchdog::kStopMask, 1);
}

// The library of the code that runs: outside a run (a finaliser as a
// state closes) the closing plugin's.
const LuaModule& runningModule() { return t_run.module != nullptr ? *t_run.module : *currentModule; }

// xpcall's handler, which the engine's own closure calls only while the
// run's time lasts: a handler runs inside the hook that raised the error,
// where no hook reaches it. The script's handler is the upvalue.
int boundedHandler(Lua::State* L) {
  const LuaModule& lua = runningModule();
  if (t_run.module != nullptr && due()) return 1;
  lua.lua_pushvalue(L, Lua::upvalue(1));
  lua.lua_insert(L, 1);
  lua.lua_call(L, lua.lua_gettop(L) - 1, 1);
  return 1;
}

// xpcall as the library has it (LuaJIT's passes on the values after the
// handler, and wants a function), with the bounded handler. A handler that
// is no function is left as it is: calling it fails in the library.
int boundedXpcall(Lua::State* L) {
  const LuaModule& lua = runningModule();
  if (lua.isJit()) {
    lua.luaL_checkany(L, 1);
    lua.luaL_checktype(L, 2, Lua::kTypeFunction);
  } else {
    lua.luaL_checkany(L, 2);
    lua.lua_settop(L, 2);
  }
  if (lua.lua_type(L, 2) == Lua::kTypeFunction) {
    lua.lua_pushvalue(L, 2);
    lua.lua_pushcclosure(L, &boundedHandler, 1);
    lua.lua_replace(L, 2);
  }
  // The handler below the function.
  lua.lua_pushvalue(L, 1);
  lua.lua_pushvalue(L, 2);
  lua.lua_replace(L, 1);
  lua.lua_replace(L, 2);
  const int status = lua.lua_pcall(L, lua.lua_gettop(L) - 2, Lua::kMultipleResults, 1);
  lua.lua_pushboolean(L, status == 0 ? 1 : 0);
  lua.lua_replace(L, 1);
  return lua.lua_gettop(L);
}

// Resumes the coroutine at index 1 with the values above it through the
// library's resume (at the pseudo-index), where each coroutine has a hook
// of its own (Lua 5.1): the coroutine runs with the run's hook and under
// the watchdog, and its resumer stops once the time is up, whatever the
// coroutine made of the error. Leaves what the library's resume gives.
// Nothing of C++ lives here when the library raises.
int resumeWithin(Lua::State* L, int resume) {
  const LuaModule* lua = &runningModule();
  if (t_run.module != nullptr && due()) return RunBound::raiseTimeUp(L);
  Lua::State* co = lua->lua_tothread(L, 1);
  if (co == nullptr) return lua->luaL_argerror(L, 1, "coroutine expected");
  const int arguments = lua->lua_gettop(L);
  lua->lua_pushvalue(L, resume);
  lua->lua_insert(L, 1);
  const bool watched = t_run.module != nullptr;
  std::size_t depth = 0;
  if (watched) {
    setRunHook(*lua, co);
    depth = RunWatchdog::enter(*lua, co, &timeHook);
  }
  const int status = lua->lua_pcall(L, arguments, Lua::kMultipleResults, 0);
  if (watched) RunWatchdog::leave(depth);
  if (t_run.module != nullptr && due()) return RunBound::raiseTimeUp(L);
  if (status != 0) return lua->lua_error(L);
  return lua->lua_gettop(L);
}

// coroutine.resume; the library's is the upvalue.
int boundedResume(Lua::State* L) { return resumeWithin(L, Lua::upvalue(1)); }

// A function that coroutine.wrap made: its coroutine and the library's
// resume are the upvalues. An error goes on as the library's wrap passes
// it, a text with the caller's position put before it.
int wrappedCoroutine(Lua::State* L) {
  const LuaModule& lua = runningModule();
  lua.lua_pushvalue(L, Lua::upvalue(1));
  lua.lua_insert(L, 1);
  const int results = resumeWithin(L, Lua::upvalue(2));
  if (lua.lua_toboolean(L, 1) != 0) return results - 1;
  if (lua.lua_isstring(L, -1) != 0) {
    lua.luaL_where(L, 1);
    lua.lua_insert(L, -2);
    lua.lua_concat(L, 2);
  }
  return lua.lua_error(L);
}

// coroutine.wrap; the library's create and resume are the upvalues.
int boundedWrap(Lua::State* L) {
  const LuaModule& lua = runningModule();
  if (lua.lua_type(L, 1) != Lua::kTypeFunction || lua.lua_iscfunction(L, 1) != 0) {
    return lua.luaL_argerror(L, 1, "Lua function expected");
  }
  lua.lua_pushvalue(L, Lua::upvalue(1));
  lua.lua_pushvalue(L, 1);
  lua.lua_call(L, 1, 1);
  lua.lua_pushvalue(L, Lua::upvalue(2));
  lua.lua_pushcclosure(L, &wrappedCoroutine, 2);
  return 1;
}

// A state's hooks after a run that met its bound. LuaJIT marks its state
// while a hook runs and takes the mark away as the hook returns, or as an
// error leaves it through a pcall, a coroutine's resume or lua_pcall; an
// error caught elsewhere inside the library (lua_load's protection) leaves
// the mark, and no hook runs in the state again.
thread_local const LuaModule* t_probing = nullptr;
thread_local bool t_hookRan = false;

void probeHook(Lua::State*, lua_Debug*) { t_hookRan = true; }

// In a protected call: runs a few instructions under a count hook.
int runProbe(Lua::State* L) {
  static constexpr char kProbe[] = "local a = 1";
  const LuaModule& lua = *t_probing;
  if (lua.luaL_loadbuffer(L, kProbe, sizeof(kProbe) - 1, "=probe") != 0) return lua.lua_error(L);
  lua.lua_sethook(L, &probeHook, Lua::kMaskCount, 1);
  lua.lua_call(L, 0, 0);
  return 0;
}

int failAtOnce(Lua::State* L) {
  t_probing->lua_pushboolean(L, 0);
  return t_probing->lua_error(L);
}

// In a protected call: a coroutine that fails as it starts, whose error
// takes the mark away.
int clearHookMark(Lua::State* L) {
  Lua::State* coroutine = t_probing->lua_newthread(L);
  t_probing->lua_pushcclosure(coroutine, &failAtOnce, 0);
  t_probing->lua_resume(coroutine, 0);
  return 0;
}

bool protectedly(const LuaModule& lua, Lua::State* state, Lua::CFunction body) {
  t_probing = &lua;
  t_hookRan = false;
  const int top = lua.lua_gettop(state);
  const bool done = lua.lua_cpcall(state, body, nullptr) == 0;
  lua.lua_settop(state, top);
  lua.lua_sethook(state, nullptr, 0, 0);
  return done;
}

// Whether the state's hooks run, made to run again where the mark stuck.
bool restoreHooks(const LuaModule& lua, Lua::State* state) {
  const bool outer = std::exchange(t_probingHooks, true);
  bool run = protectedly(lua, state, &runProbe) && t_hookRan;
  if (!run) {
    protectedly(lua, state, &clearHookMark);
    run = protectedly(lua, state, &runProbe) && t_hookRan;
  }
  t_probingHooks = outer;
  return run;
}

struct Limiter {
  Lua::Alloc base;
  void* baseData;
  std::size_t used;
  std::size_t limit;
  bool reached;
  // What the code holds outside the heap: the bytes kept for the state's
  // life, those of owners still alive, and their sum when last counted
  // (owners only go, so the sum may be high, never low).
  struct Held {
    std::weak_ptr<const void> owner;
    std::size_t bytes;
  };
  std::size_t kept = 0;
  std::vector<Held> held;
  std::size_t outside = 0;

  std::size_t recount() {
    std::erase_if(held, [](const Held& h) { return h.owner.expired(); });
    outside = kept;
    for (const Held& h : held) outside += h.bytes;
    return outside;
  }
  // Whether bytes more fit beside the heap and what is held outside it.
  bool fits(std::size_t bytes) const {
    const std::size_t taken = used + outside;
    return taken <= limit && bytes <= limit - taken;
  }
  bool take(std::size_t bytes) {
    if (fits(bytes)) return true;
    recount();
    if (fits(bytes)) return true;
    reached = true;
    return false;
  }
};

void* limitedAlloc(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
  Limiter& limiter = *static_cast<Limiter*>(data);
  const std::size_t old = block != nullptr ? oldSize : 0;
  if (newSize > old && !limiter.take(newSize - old)) return nullptr;
  void* result = limiter.base(limiter.baseData, block, oldSize, newSize);
  if (newSize == 0 || result != nullptr) limiter.used = limiter.used - std::min(limiter.used, old) + newSize;
  return result;
}

Limiter* limiterOf(const LuaModule& lua, Lua::State* state) {
  void* data = nullptr;
  return lua.lua_getallocf(state, &data) == &limitedAlloc ? static_cast<Limiter*>(data) : nullptr;
}

}  // namespace

ScriptClock setScriptClock(ScriptClock clock) { return g_clock.exchange(clock != nullptr ? clock : &steadyNow); }

std::int64_t readScriptClock() { return now(); }

void prepareBoundedState(const LuaModule& lua, Lua::State* state, Compiler compiler) {
  if (lua.isJit() && !(compiler == Compiler::On && lua.compiles())) {
    lua.luaJIT_setmode(state, 0, Lua::kJitEngine | Lua::kJitOff);
  }
  lua.lua_pushcclosure(state, &boundedXpcall, 0);
  lua.lua_setfield(state, Lua::kGlobalsIndex, "xpcall");
  // LuaJIT's hooks are the state's, shared by its coroutines.
  if (lua.isJit()) return;
  lua.lua_getfield(state, Lua::kGlobalsIndex, "coroutine");
  if (lua.lua_type(state, -1) == Lua::kTypeTable) {
    lua.lua_getfield(state, -1, "resume");
    lua.lua_pushcclosure(state, &boundedResume, 1);
    lua.lua_getfield(state, -2, "create");
    lua.lua_getfield(state, -3, "resume");
    lua.lua_pushcclosure(state, &boundedWrap, 2);
    lua.lua_setfield(state, -3, "wrap");
    lua.lua_setfield(state, -2, "resume");
  }
  lua.pop(state, 1);
}

RunBound::RunBound(const LuaModule& lua, Lua::State* state, Compiler compiler)
    : lua_(lua), state_(state), savedModule_(t_run.module) {
  if (t_run.depth++ == 0) {
    budget_ = System::CodeBudget::current();
    if (!budget_) budget_ = std::make_shared<System::CodeBudget>();
    started_ = now();
    t_run.budget = budget_.get();
    t_run.deadline = started_ + std::chrono::duration_cast<std::chrono::nanoseconds>(kScriptTimeLimit).count() -
                     budget_->spent();
    t_run.expired = false;
    t_run.interrupted = false;
    // A budget spent or interrupted before: the run fails at once.
    due();
    RunWatchdog::begin(t_run.deadline, t_run.budget);
  }
  t_run.module = &lua;
  setRunHook(lua, state);
  watchCode(compiler);
}

RunBound::~RunBound() {
  unwatchCode();
  // Looked at once nothing arms the state's hooks any more.
  if (!abandoned_ && lostHooks_ != nullptr && t_run.expired && !restoreHooks(lua_, state_)) *lostHooks_ = true;
  if (!abandoned_) lua_.lua_sethook(state_, nullptr, 0, 0);
  t_run.module = savedModule_;
  if (--t_run.depth == 0) {
    RunWatchdog::end();
    budget_->spend(now() - started_);
    t_run = ThreadRun{};
  }
}

bool RunBound::expired() const { return t_run.expired; }

bool RunBound::interrupted() const { return t_run.interrupted; }

bool RunBound::timeUp() { return t_run.module != nullptr && due(); }

int RunBound::raiseTimeUp(Lua::State* state) {
  t_run.expired = true;
  // From now on every instruction and call fails, so a script that catches
  // the error cannot go on running, nor can C functions that call each
  // other.
  t_run.module->lua_sethook(state, &timeHook, RunWatchdog::kStopMask, 1);
  return t_run.module->luaL_error(state, "%s", stopMessage());
}

void RunBound::abandon() {
  abandoned_ = true;
  RunWatchdog::leave(watchDepth_);
}

void RunBound::watchCode(Compiler compiler) {
  watchDepth_ = RunWatchdog::enter(lua_, state_, &timeHook);
  if (!lua_.compiles()) return;
  // A pooled state keeps its compiled code, and the profiler, for its next
  // run.
  if (profiler_.begin(lua_, state_, &profilerTick, compiler == Compiler::On)) return;
  if (compiler == Compiler::On) {
    // The profiler watches another thread's run: this one's code is
    // interpreted, its compiled code thrown away first.
    lua_.interpretOnly(state_);
    compilerOff_ = true;
  }
}

void RunBound::unwatchCode() {
  RunWatchdog::leave(watchDepth_);
  if (compilerOff_ && !abandoned_) lua_.luaJIT_setmode(state_, 0, Lua::kJitEngine | Lua::kJitOn);
  profiler_.end(abandoned_);
}

void MemoryLimit::install(const LuaModule& lua, Lua::State* state, std::size_t limit) {
  void* baseData = nullptr;
  const Lua::Alloc base = lua.lua_getallocf(state, &baseData);
  const auto inUse = static_cast<std::size_t>(lua.lua_gc(state, Lua::kGcCount, 0)) * 1024 +
                     static_cast<std::size_t>(lua.lua_gc(state, Lua::kGcCountB, 0));
  lua.lua_setallocf(state, &limitedAlloc, new Limiter{base, baseData, inUse, limit, false, 0, {}, 0});
}

bool MemoryLimit::reached(const LuaModule& lua, Lua::State* state) {
  const Limiter* limiter = limiterOf(lua, state);
  return limiter != nullptr && limiter->reached;
}

bool MemoryLimit::reserve(const LuaModule& lua, Lua::State* state, std::size_t bytes) {
  Limiter* limiter = limiterOf(lua, state);
  return limiter == nullptr || limiter->take(bytes);
}

void MemoryLimit::hold(const LuaModule& lua, Lua::State* state, std::size_t bytes, std::weak_ptr<const void> owner) {
  Limiter* limiter = limiterOf(lua, state);
  if (limiter == nullptr) return;
  const auto same = [&owner](const std::weak_ptr<const void>& other) {
    return !other.owner_before(owner) && !owner.owner_before(other);
  };
  if (same(std::weak_ptr<const void>())) {
    limiter->kept += bytes;
  } else {
    if (std::any_of(limiter->held.begin(), limiter->held.end(), [&](const Limiter::Held& h) { return same(h.owner); }))
      return;
    limiter->held.push_back({std::move(owner), bytes});
  }
  limiter->recount();
}

void MemoryLimit::close(const LuaModule& lua, Lua::State* state) {
  Limiter* limiter = limiterOf(lua, state);
  lua.lua_close(state);
  delete limiter;
}

}  // namespace Plugin
