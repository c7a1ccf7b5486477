#pragma once
// Compiling code within the run's time bound. Both libraries compile a
// chunk in one call, where no hook is called: a chunk whose compiling takes
// longer with each term (a chain of `or`, which the parser walks again at
// every term) could hold the program for minutes. So every chunk a state
// compiles, whatever brings it (a script, a value, a text block,
// load/loadstring, dofile/loadfile, require), is read through a reader that
// hands it over in small pieces and, before each, looks at the run's time:
// once it is up, or the run's budget interrupted, the reader raises the
// run's error, so the compile stops there and fails with the message that
// names the bound. Outside a run nothing is bounded.
//
// Each function answers as the library's own does (results, chunk names,
// status and messages), but for that bound and, in a restricted state, the
// precompiled chunks it refuses.
#include <cstddef>

#include "script/lua_module.h"

namespace Plugin {

// The status of a file that could not be opened or read.
inline constexpr int kLoadFileError = 6;
// The message of a refused precompiled chunk.
inline constexpr char kBinaryChunkMessage[] = "binary chunks are not accepted";

// luaL_loadbuffer, or LuaJIT's luaL_loadbufferx with a mode (null: any).
int loadBuffer(const LuaModule& lua, Lua::State* L, const char* text, std::size_t length, const char* chunkName,
               const char* mode = nullptr);
// luaL_loadstring: the text up to its first zero byte, named by itself.
int loadString(const LuaModule& lua, Lua::State* L, const char* text);
// luaL_loadfile (LuaJIT's luaL_loadfilex with a mode): the file at the
// path, or the standard input when it is null.
int loadFile(const LuaModule& lua, Lua::State* L, const char* path, const char* mode = nullptr);

// Which chunks a state's load functions take.
enum class Chunks { SourceOnly, Any };

// Puts the bounded load and loadstring in the state's global table, and
// dofile and loadfile where the state has them (a restricted state has
// none). With SourceOnly a precompiled chunk is refused with
// kBinaryChunkMessage, as nil and the message.
void installBoundedLoaders(const LuaModule& lua, Lua::State* state, Chunks chunks);

}  // namespace Plugin
