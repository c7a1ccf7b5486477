#include "script/run_bounds.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

#include "system/exception.h"

namespace Plugin {

namespace {

// The hook runs every so many instructions: often enough to stop a run
// soon after its time is up, seldom enough to cost nothing measurable.
constexpr int kHookInstructions = 10000;

std::int64_t steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<ScriptClock> g_clock{&steadyNow};

// The bound of the run that goes on on this thread.
thread_local const LuaModule* t_module = nullptr;
thread_local std::int64_t t_deadline = LLONG_MAX;
thread_local bool t_expired = false;

void timeHook(Lua::State* state, lua_Debug*) {
  if (!t_expired && g_clock.load(std::memory_order_relaxed)() < t_deadline) return;
  t_expired = true;
  // From now on every instruction fails, so a script that catches the error
  // cannot go on running.
  t_module->lua_sethook(state, &timeHook, Lua::kMaskCount, 1);
  t_module->luaL_error(state, "%s", kTimeLimitMessage);
}

int expiredFunction(Lua::State* state) {
  t_module->lua_pushboolean(state, t_expired ? 1 : 0);
  return 1;
}

// xpcall with a handler that is skipped once the time is up: a handler runs
// inside the hook that raised the error, where no hook reaches it.
constexpr char kBoundedXpcall[] =
    "local expired, rawxpcall = ...\n"
    "xpcall = function(f, handler, ...)\n"
    "  return rawxpcall(f, function(e) if expired() then return e end return handler(e) end, ...)\n"
    "end\n";

constexpr int kJitEngine = 0x0000;  // LuaJIT's mode of the whole engine
constexpr int kJitOff = 0x0000;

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

void prepareBoundedState(const LuaModule& lua, Lua::State* state) {
  if (lua.luaJIT_setmode != nullptr) lua.luaJIT_setmode(state, 0, kJitEngine | kJitOff);
  if (lua.luaL_loadstring(state, kBoundedXpcall) != 0) {
    lua.lua_settop(state, 0);
    throw System::makeException("Plugin::prepareBoundedState", "luaL_loadstring() failed.");
  }
  lua.lua_pushcclosure(state, &expiredFunction, 0);
  lua.lua_getfield(state, Lua::kGlobalsIndex, "xpcall");
  lua.lua_call(state, 2, 0);
}

RunBound::RunBound(const LuaModule& lua, Lua::State* state)
    : lua_(lua), state_(state), savedModule_(t_module), savedDeadline_(t_deadline), savedExpired_(t_expired) {
  t_module = &lua;
  t_deadline = g_clock.load(std::memory_order_relaxed)() +
               std::chrono::duration_cast<std::chrono::nanoseconds>(kScriptTimeLimit).count();
  t_expired = false;
  lua.lua_sethook(state, &timeHook, Lua::kMaskCount, kHookInstructions);
}

RunBound::~RunBound() {
  if (!abandoned_) lua_.lua_sethook(state_, nullptr, 0, 0);
  t_module = savedModule_;
  t_deadline = savedDeadline_;
  t_expired = savedExpired_;
}

bool RunBound::expired() const { return t_expired; }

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
