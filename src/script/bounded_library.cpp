#include "script/bounded_library.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "script/bounded_load.h"
#include "script/bounded_patterns.h"
#include "script/library_arguments.h"
#include "script/run_bounds.h"
#include "script/script_instance.h"

// Each stand-in does what the library's function does, step for step, in
// the place the script called: so its argument errors name the function as
// the caller knows it and its other errors carry the caller's position, as
// the library's own do. Lua 5.1 may leave them by longjmp: they hold
// nothing but plain data.
namespace Plugin {

namespace {

// Steps of a loop between two looks at the clock.
constexpr std::uint32_t kStepsPerCheck = 1024;

const LuaModule& lua() { return *currentModule; }

// Counts a step of a loop; raises the time-limit error once the run's time
// is up.
void step(Lua::State* L, std::uint32_t& steps) {
  if (++steps % kStepsPerCheck == 0 && RunBound::timeUp()) RunBound::raiseTimeUp(L);
}

// An int argument of a table function: Lua 5.1's luaL_checkint, LuaJIT's
// own reader.
std::int32_t intArgument(Lua::State* L, int argument) {
  const Lua::Integer value = lua().luaL_checkinteger(L, argument);
  return lua().isJit() ? saturatedLow(value) : lowBits(value);
}

// The length of the table argument, checked as the library checks it.
int tableLength(Lua::State* L) {
  lua().luaL_checktype(L, 1, Lua::kTypeTable);
  return static_cast<int>(lua().lua_objlen(L, 1));
}

// table.sort: the library's quicksort, whose comparisons count as steps.

struct Sorting {
  Lua::State* L;
  // LuaJIT stops an order function that runs off the range one place
  // sooner than Lua 5.1, which passes it the nil beyond.
  bool jit;
  std::uint32_t steps;
};

// Whether the value at a is less than the one at b (negative indices).
bool less(Sorting& sorting, int a, int b) {
  Lua::State* L = sorting.L;
  step(L, sorting.steps);
  if (lua().lua_type(L, 2) == Lua::kTypeNil) return lua().lua_lessthan(L, a, b) != 0;
  lua().lua_pushvalue(L, 2);
  lua().lua_pushvalue(L, a - 1);
  lua().lua_pushvalue(L, b - 2);
  lua().lua_call(L, 2, 1);
  const bool result = lua().lua_toboolean(L, -1) != 0;
  lua().pop(L, 1);
  return result;
}

// Stores the two values at the top in t[i] and t[j].
void setBoth(Lua::State* L, int i, int j) {
  lua().lua_rawseti(L, 1, i);
  lua().lua_rawseti(L, 1, j);
}

void invalidOrder(Lua::State* L) { lua().luaL_error(L, "invalid order function for sorting"); }

// Puts a[l], a[(l + u) / 2] and a[u] in order; false when the range has no
// more than these three.
bool orderThree(Sorting& sorting, int l, int u) {
  Lua::State* L = sorting.L;
  const LuaModule& api = lua();
  api.lua_rawgeti(L, 1, l);
  api.lua_rawgeti(L, 1, u);
  if (less(sorting, -1, -2)) {
    setBoth(L, l, u);
  } else {
    api.pop(L, 2);
  }
  if (u - l == 1) return false;
  const int i = (l + u) / 2;
  api.lua_rawgeti(L, 1, i);
  api.lua_rawgeti(L, 1, l);
  if (less(sorting, -2, -1)) {
    setBoth(L, i, l);
  } else {
    api.pop(L, 1);
    api.lua_rawgeti(L, 1, u);
    if (less(sorting, -1, -2)) {
      setBoth(L, i, u);
    } else {
      api.pop(L, 2);
    }
  }
  return u - l != 2;
}

// Splits a[l..u] around the pivot a[(l + u) / 2]; gives the pivot's place.
int partition(Sorting& sorting, int l, int u) {
  Lua::State* L = sorting.L;
  const LuaModule& api = lua();
  api.lua_rawgeti(L, 1, (l + u) / 2);
  api.lua_pushvalue(L, -1);
  api.lua_rawgeti(L, 1, u - 1);
  setBoth(L, (l + u) / 2, u - 1);
  int i = l;
  int j = u - 1;
  for (;;) {
    while (api.lua_rawgeti(L, 1, ++i), less(sorting, -1, -2)) {
      if (sorting.jit ? i >= u : i > u) invalidOrder(L);
      api.pop(L, 1);
    }
    while (api.lua_rawgeti(L, 1, --j), less(sorting, -3, -1)) {
      if (sorting.jit ? j <= l : j < l) invalidOrder(L);
      api.pop(L, 1);
    }
    if (j < i) {
      api.pop(L, 3);
      break;
    }
    setBoth(L, i, j);
  }
  api.lua_rawgeti(L, 1, u - 1);
  api.lua_rawgeti(L, 1, i);
  setBoth(L, u - 1, i);
  return i;
}

// Recurses into the smaller part only, so the depth stays logarithmic.
void sortRange(Sorting& sorting, int l, int u) {
  while (l < u && orderThree(sorting, l, u)) {
    int i = partition(sorting, l, u);
    int j = 0;
    if (i - l < u - i) {
      j = l;
      i = i - 1;
      l = i + 2;
    } else {
      j = i + 1;
      i = u;
      u = j - 2;
    }
    sortRange(sorting, j, i);
  }
}

int sort(Lua::State* L) {
  const LuaModule& api = lua();
  const int n = tableLength(L);
  if (api.isJit()) {
    api.lua_settop(L, 2);
    if (api.lua_type(L, 2) != Lua::kTypeNil) api.luaL_checktype(L, 2, Lua::kTypeFunction);
  } else {
    api.luaL_checkstack(L, 40, "");
    if (api.lua_type(L, 2) > Lua::kTypeNil) api.luaL_checktype(L, 2, Lua::kTypeFunction);
    api.lua_settop(L, 2);
  }
  Sorting sorting{L, api.isJit(), 0};
  sortRange(sorting, 1, n);
  return 0;
}

// table.insert, which shifts every element above the position.
int insert(Lua::State* L) {
  const LuaModule& api = lua();
  int end = tableLength(L) + 1;
  int position = end;
  switch (api.lua_gettop(L)) {
    case 2: break;
    case 3: {
      position = intArgument(L, 2);
      if (position > end) end = position;
      std::uint32_t steps = 0;
      for (int i = end; i > position; --i) {
        step(L, steps);
        api.lua_rawgeti(L, 1, i - 1);
        api.lua_rawseti(L, 1, i);
      }
      break;
    }
    default: return api.luaL_error(L, "wrong number of arguments to 'insert'");
  }
  api.lua_rawseti(L, 1, position);
  return 0;
}

// Lua 5.1's table.remove (LuaJIT's is Lua code).
int remove(Lua::State* L) {
  const LuaModule& api = lua();
  const int end = tableLength(L);
  int position = api.lua_type(L, 2) <= Lua::kTypeNil ? end : intArgument(L, 2);
  if (position < 1 || position > end) return 0;
  api.lua_rawgeti(L, 1, position);
  std::uint32_t steps = 0;
  for (; position < end; ++position) {
    step(L, steps);
    api.lua_rawgeti(L, 1, position + 1);
    api.lua_rawseti(L, 1, position);
  }
  api.lua_pushnil(L);
  api.lua_rawseti(L, 1, end);
  return 1;
}

// Lua 5.1's table.foreachi, whose function may be one of the library's.
int foreachi(Lua::State* L) {
  const LuaModule& api = lua();
  const int n = tableLength(L);
  api.luaL_checktype(L, 2, Lua::kTypeFunction);
  std::uint32_t steps = 0;
  for (int i = 1; i <= n; ++i) {
    step(L, steps);
    api.lua_pushvalue(L, 2);
    api.lua_pushinteger(L, i);
    api.lua_rawgeti(L, 1, i);
    api.lua_call(L, 2, 1);
    if (api.lua_type(L, -1) != Lua::kTypeNil) return 1;
    api.pop(L, 1);
  }
  return 0;
}

// Lua 5.1's string.rep, which adds an empty string as often as asked
// (LuaJIT's takes time by its result only). The result is made by
// doubling in a block of the state's heap, so one past the memory limit
// fails with the library's own memory error.
int rep(Lua::State* L) {
  const LuaModule& api = lua();
  std::size_t length = 0;
  const char* s = api.luaL_checklstring(L, 1, &length);
  const std::int32_t count = lowBits(api.luaL_checkinteger(L, 2));
  if (length == 0 || count <= 0) {
    api.lua_pushlstring(L, "", 0);
    return 1;
  }
  const std::size_t total = length * static_cast<std::size_t>(count);
  auto* out = static_cast<char*>(api.lua_newuserdata(L, total));
  std::memcpy(out, s, length);
  for (std::size_t done = length; done < total; done *= 2) std::memcpy(out + done, out, std::min(done, total - done));
  api.lua_pushlstring(L, out, total);
  return 1;
}

struct StandIn {
  const char* library;  // null for the global table
  const char* name;
  Lua::CFunction function;
};

constexpr StandIn kShared[] = {
    {"string", "find", &boundedFind}, {"string", "match", &boundedMatch}, {"string", "gmatch", &boundedGmatch},
    {"string", "gsub", &boundedGsub}, {"table", "sort", &sort},           {"table", "insert", &insert},
};
constexpr StandIn kLua51[] = {
    {"string", "rep", &rep},
    {"table", "remove", &remove},
    {"table", "foreachi", &foreachi},
};

void pushLibrary(const LuaModule& api, Lua::State* state, const char* library) {
  if (library == nullptr) {
    api.lua_pushvalue(state, Lua::kGlobalsIndex);
  } else {
    api.lua_getfield(state, Lua::kGlobalsIndex, library);
  }
}

// Every entry of the table at index table whose C function is the original
// gets the stand-in at the top (one closure, so names that were equal stay
// so).
void replaceAliases(const LuaModule& api, Lua::State* state, int table, Lua::CFunction original) {
  api.lua_pushnil(state);
  while (api.lua_next(state, table) != 0) {
    const bool alias = api.lua_iscfunction(state, -1) != 0 && api.lua_tocfunction(state, -1) == original;
    api.pop(state, 1);
    if (alias) {
      api.lua_pushvalue(state, -1);
      api.lua_pushvalue(state, -3);
      api.lua_settable(state, table);
    }
  }
}

void install(const LuaModule& api, Lua::State* state, const StandIn& standIn) {
  pushLibrary(api, state, standIn.library);
  api.lua_getfield(state, -1, standIn.name);
  const Lua::CFunction original = api.lua_tocfunction(state, -1);
  api.pop(state, 1);
  api.lua_pushcclosure(state, standIn.function, 0);
  api.lua_pushvalue(state, -1);
  api.lua_setfield(state, -3, standIn.name);
  // Other names of the same function (LuaJIT's built-in functions have no
  // C function to compare, and no other names).
  if (original != nullptr) {
    for (const char* library : {static_cast<const char*>(nullptr), "string", "table", "coroutine", "math"}) {
      pushLibrary(api, state, library);
      if (api.lua_type(state, -1) == Lua::kTypeTable) {
        api.lua_insert(state, -2);
        replaceAliases(api, state, api.lua_gettop(state) - 1, original);
        api.lua_insert(state, -2);
      }
      api.pop(state, 1);
    }
  }
  api.pop(state, 2);
}

}  // namespace

void installBoundedLibrary(const LuaModule& lua, Lua::State* state) {
  for (const char* name : {"dofile", "loadfile", "newproxy"}) {
    lua.lua_pushnil(state);
    lua.lua_setfield(state, Lua::kGlobalsIndex, name);
  }
  for (const StandIn& standIn : kShared) install(lua, state, standIn);
  if (!lua.isJit()) {
    for (const StandIn& standIn : kLua51) install(lua, state, standIn);
  }
  installBoundedLoaders(lua, state, Chunks::SourceOnly);
}

}  // namespace Plugin
