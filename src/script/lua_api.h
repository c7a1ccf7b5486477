#pragma once
// The part of the Lua 5.1 C interface the script engine uses, written from
// its documented signatures. Both script libraries (Lua 5.1 and LuaJIT 2.1)
// export these functions under the same names; the engine resolves them at
// run time and never links either library.
#include <cstddef>
#include <cstdint>

struct lua_State;  // opaque to the engine
struct lua_Debug;  // only passed through

namespace Plugin::Lua {

using State = lua_State;
using Number = double;
using Integer = std::ptrdiff_t;
using CFunction = int (*)(State*);
using Hook = void (*)(State*, lua_Debug*);
// LuaJIT's profiler callback: data, the running state, samples, VM state.
using ProfileCallback = void (*)(void*, State*, int, int);
// A reader of lua_load: the next piece of a chunk, null or size 0 at its end.
using Reader = const char* (*)(State*, void* data, std::size_t* size);
// A state's allocator: frees when nsize is 0, else (re)allocates.
using Alloc = void* (*)(void* ud, void* ptr, std::size_t osize, std::size_t nsize);

// An entry of a function table registered with luaL_register; the list
// ends with a null name.
struct Reg {
  const char* name;
  CFunction func;
};

constexpr int kGlobalsIndex = -10002;  // pseudo-index of the global table
constexpr int kMultipleResults = -1;
// The pseudo-index of a C closure's upvalue, from 1.
constexpr int upvalue(int n) { return kGlobalsIndex - n; }

// Results of loading and calling.
constexpr int kErrorMemory = 4;

// Hook events.
constexpr int kMaskCall = 1;
constexpr int kMaskCount = 8;

// LuaJIT's modes of its whole engine (luaJIT_setmode).
constexpr int kJitEngine = 0x0000;
constexpr int kJitOff = 0x0000;
constexpr int kJitOn = 0x0100;
constexpr int kJitFlush = 0x0200;

// Collector requests.
constexpr int kGcCollect = 2;
constexpr int kGcCount = 3;   // kilobytes in use
constexpr int kGcCountB = 4;  // the bytes below a kilobyte

// Value types as lua_type reports them.
constexpr int kTypeNone = -1;
constexpr int kTypeNil = 0;
constexpr int kTypeBoolean = 1;
constexpr int kTypeLightUserdata = 2;
constexpr int kTypeNumber = 3;
constexpr int kTypeString = 4;
constexpr int kTypeTable = 5;
constexpr int kTypeFunction = 6;

}  // namespace Plugin::Lua
