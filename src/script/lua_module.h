#pragma once
// A Lua library loaded at run time and the table of its entry points. Every
// script function reaches Lua only through such a table, so one piece of
// code serves both libraries.
#include <string>

#include "platform/os/module.h"
#include "script/lua_api.h"

namespace Plugin {

// The entry points in resolution order: name, result, parameters.
#define TAVREN_LUA_ENTRY_POINTS(X)                                        \
  X(luaL_checknumber, Lua::Number, (Lua::State*, int))                    \
  X(luaL_checkinteger, Lua::Integer, (Lua::State*, int))                  \
  X(luaL_checklstring, const char*, (Lua::State*, int, std::size_t*))     \
  X(lua_pcall, int, (Lua::State*, int, int, int))                         \
  X(lua_tolstring, const char*, (Lua::State*, int, std::size_t*))         \
  X(luaL_loadstring, int, (Lua::State*, const char*))                     \
  X(lua_settop, void, (Lua::State*, int))                                 \
  X(luaL_register, void, (Lua::State*, const char*, const Lua::Reg*))     \
  X(luaL_openlibs, void, (Lua::State*))                                   \
  X(luaL_newstate, Lua::State*, ())                                       \
  X(lua_close, void, (Lua::State*))                                       \
  X(lua_pushnumber, void, (Lua::State*, Lua::Number))                     \
  X(lua_setfield, void, (Lua::State*, int, const char*))                  \
  X(lua_pushnil, void, (Lua::State*))                                     \
  X(lua_getfield, void, (Lua::State*, int, const char*))                  \
  X(lua_tonumber, Lua::Number, (Lua::State*, int))                        \
  X(lua_tointeger, Lua::Integer, (Lua::State*, int))                      \
  X(lua_pushinteger, void, (Lua::State*, Lua::Integer))                   \
  X(lua_gettop, int, (Lua::State*))                                       \
  X(lua_createtable, void, (Lua::State*, int, int))                       \
  X(lua_pushboolean, void, (Lua::State*, int))                            \
  X(lua_isnumber, int, (Lua::State*, int))                                \
  X(lua_isstring, int, (Lua::State*, int))                                \
  X(lua_sethook, int, (Lua::State*, Lua::Hook, int, int))                 \
  X(luaL_error, int, (Lua::State*, const char*, ...))                     \
  X(lua_settable, void, (Lua::State*, int))                               \
  X(lua_type, int, (Lua::State*, int))                                    \
  X(lua_gettable, void, (Lua::State*, int))                               \
  X(lua_pushstring, void, (Lua::State*, const char*))                     \
  X(lua_pushlightuserdata, void, (Lua::State*, void*))                    \
  X(lua_touserdata, void*, (Lua::State*, int))                            \
  X(lua_toboolean, int, (Lua::State*, int))                               \
  X(lua_isuserdata, int, (Lua::State*, int))                              \
  X(lua_newuserdata, void*, (Lua::State*, std::size_t))                   \
  X(lua_next, int, (Lua::State*, int))                                    \
  X(lua_objlen, std::size_t, (Lua::State*, int))                          \
  X(lua_rawget, void, (Lua::State*, int))                                 \
  X(luaopen_base, int, (Lua::State*))                                     \
  X(luaopen_math, int, (Lua::State*))                                     \
  X(luaopen_string, int, (Lua::State*))                                   \
  X(luaopen_table, int, (Lua::State*))                                    \
  X(lua_pushcclosure, void, (Lua::State*, Lua::CFunction, int))           \
  X(lua_call, void, (Lua::State*, int, int))                              \
  X(lua_checkstack, int, (Lua::State*, int))                              \
  X(lua_getallocf, Lua::Alloc, (Lua::State*, void**))                     \
  X(lua_setallocf, void, (Lua::State*, Lua::Alloc, void*))                \
  X(lua_gc, int, (Lua::State*, int, int))                                 \
  X(lua_pushvalue, void, (Lua::State*, int))                              \
  X(lua_replace, void, (Lua::State*, int))                                \
  X(lua_pushlstring, void, (Lua::State*, const char*, std::size_t))       \
  X(lua_concat, void, (Lua::State*, int))                                 \
  X(lua_cpcall, int, (Lua::State*, Lua::CFunction, void*))                \
  X(lua_typename, const char*, (Lua::State*, int))                        \
  X(luaL_argerror, int, (Lua::State*, int, const char*))                  \
  X(lua_tothread, Lua::State*, (Lua::State*, int))                        \
  X(lua_insert, void, (Lua::State*, int))                                 \
  X(lua_error, int, (Lua::State*))                                        \
  X(lua_lessthan, int, (Lua::State*, int, int))                           \
  X(lua_rawgeti, void, (Lua::State*, int, int))                           \
  X(lua_rawseti, void, (Lua::State*, int, int))                           \
  X(lua_iscfunction, int, (Lua::State*, int))                             \
  X(lua_tocfunction, Lua::CFunction, (Lua::State*, int))                  \
  X(lua_setfenv, int, (Lua::State*, int))                                 \
  X(lua_load, int, (Lua::State*, Lua::Reader, void*, const char*))        \
  X(luaL_loadbuffer, int, (Lua::State*, const char*, std::size_t, const char*)) \
  X(luaL_checktype, void, (Lua::State*, int, int))                        \
  X(luaL_checkany, void, (Lua::State*, int))                              \
  X(luaL_checkstack, void, (Lua::State*, int, const char*))               \
  X(luaL_where, void, (Lua::State*, int))                                 \
  X(lua_newthread, Lua::State*, (Lua::State*))                            \
  X(lua_resume, int, (Lua::State*, int))

class LuaModule {
 public:
  LuaModule() = default;
  LuaModule(const LuaModule&) = delete;
  LuaModule& operator=(const LuaModule&) = delete;

  // Loads the library once and resolves every entry point; on failure the
  // library is freed again (so a later call tries anew) and the composed
  // "LoadLibrary" or "GetProcAddress" exception is thrown.
  void loadModule(const std::wstring& fileName);
  void freeModule();
  bool isLoaded() const { return module_ != nullptr; }

#define TAVREN_LUA_MEMBER(name, result, parameters) result(*name) parameters = nullptr;
  TAVREN_LUA_ENTRY_POINTS(TAVREN_LUA_MEMBER)
#undef TAVREN_LUA_MEMBER

  // LuaJIT's switch of its compiler and its profiler; null in a library
  // without them.
  int (*luaJIT_setmode)(Lua::State*, int, int) = nullptr;
  void (*luaJIT_profile_start)(Lua::State*, const char*, Lua::ProfileCallback, void*) = nullptr;
  void (*luaJIT_profile_stop)(Lua::State*) = nullptr;
  // LuaJIT's loaders with a mode ("b", "t" or both); null in Lua 5.1.
  int (*luaL_loadbufferx)(Lua::State*, const char*, std::size_t, const char*, const char*) = nullptr;
  int (*lua_loadx)(Lua::State*, Lua::Reader, void*, const char*, const char*) = nullptr;
  // Whether the library is LuaJIT, whose library functions differ from Lua
  // 5.1's in places (argument conversions, pattern depth, C functions in
  // coroutines).
  bool isJit() const { return luaJIT_setmode != nullptr; }
  // Whether the library compiles code and can make compiled code stop.
  bool compiles() const {
    return luaJIT_setmode != nullptr && luaJIT_profile_start != nullptr && luaJIT_profile_stop != nullptr;
  }

  // Throws away the state's compiled code and compiles no more (LuaJIT).
  void interpretOnly(Lua::State* L) const {
    luaJIT_setmode(L, 0, Lua::kJitEngine | Lua::kJitFlush);
    luaJIT_setmode(L, 0, Lua::kJitEngine | Lua::kJitOff);
  }

  // Pops n values.
  void pop(Lua::State* L, int n) const { lua_settop(L, -n - 1); }

 private:
  Platform::ModuleHandle module_ = nullptr;
};

}  // namespace Plugin
