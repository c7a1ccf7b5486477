#include "script/bounded_load.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "script/run_bounds.h"
#include "script/script_instance.h"

// The readers below are called by the library while it compiles and may
// leave by its error (a longjmp in Lua 5.1): they hold nothing but plain
// data, and so do the library functions, whose errors are raised where no
// C++ object waits for its destructor.
namespace Plugin {

namespace {

constexpr char kSignature = '\x1b';  // the first byte of a precompiled chunk

// How much of a chunk the parser gets at once. Its cost per byte can grow
// with what it compiled before (a chain of `or` is walked again at every
// term), so the pieces shrink to what it parses in about kPieceTime, down
// to single bytes, and grow again while they are quick: ordinary code is
// read in large pieces, and the parser comes back to the reader often
// whatever the code.
constexpr std::size_t kLargestPiece = 4096;
constexpr std::chrono::steady_clock::duration kPieceTime = std::chrono::microseconds(500);

const LuaModule& lua() { return *currentModule; }

// What another reader gives, handed over a piece at a time.
struct Pieces {
  Lua::Reader source;
  void* data;
  const char* rest = nullptr;
  std::size_t left = 0;
  std::size_t size = kLargestPiece;
  std::chrono::steady_clock::time_point handed{};  // the last piece's
};

// The size of the next piece, after the last took that long to parse.
std::size_t nextSize(std::size_t size, std::chrono::steady_clock::duration took) {
  if (took > kPieceTime) return std::max<std::size_t>(1, static_cast<std::size_t>(size * (kPieceTime / (took * 1.0))));
  if (took < kPieceTime / 4) return std::min(kLargestPiece, size * 2);
  return size;
}

const char* nextPiece(Lua::State* L, void* data, std::size_t* size) {
  auto& pieces = *static_cast<Pieces*>(data);
  const auto now = std::chrono::steady_clock::now();
  if (pieces.handed != std::chrono::steady_clock::time_point{})
    pieces.size = nextSize(pieces.size, now - pieces.handed);
  if (pieces.left == 0) {
    pieces.rest = pieces.source(L, pieces.data, &pieces.left);
    if (pieces.rest == nullptr || pieces.left == 0) {
      pieces.left = 0;
      *size = 0;
      return nullptr;
    }
  }
  if (RunBound::timeUp()) RunBound::raiseTimeUp(L);
  const char* piece = pieces.rest;
  *size = std::min(pieces.left, pieces.size);
  pieces.rest += *size;
  pieces.left -= *size;
  pieces.handed = std::chrono::steady_clock::now();
  return piece;
}

int boundedLoad(const LuaModule& api, Lua::State* L, Lua::Reader source, void* data, const char* chunkName,
                const char* mode) {
  Pieces pieces{source, data};
  if (api.lua_loadx != nullptr) return api.lua_loadx(L, &nextPiece, &pieces, chunkName, mode);
  return api.lua_load(L, &nextPiece, &pieces, chunkName);
}

struct Whole {
  const char* text;
  std::size_t length;
};

const char* wholeText(Lua::State*, void* data, std::size_t* size) {
  auto& whole = *static_cast<Whole*>(data);
  *size = whole.length;
  whole.length = 0;
  return *size > 0 ? whole.text : nullptr;
}

// A file as the library reads it; a first line that Lua 5.1 skipped is
// given as a line break, so the lines keep their numbers.
struct FileReading {
  std::FILE* file;
  bool lineBreak;
  char buffer[BUFSIZ];
};

const char* readFile(Lua::State*, void* data, std::size_t* size) {
  auto& reading = *static_cast<FileReading*>(data);
  if (reading.lineBreak) {
    reading.lineBreak = false;
    *size = 1;
    return "\n";
  }
  if (std::feof(reading.file) != 0) return nullptr;
  *size = std::fread(reading.buffer, 1, sizeof(reading.buffer), reading.file);
  return *size > 0 ? reading.buffer : nullptr;
}

// Lua 5.1 skips a first line that begins with '#', and before a
// precompiled chunk of a named file whatever precedes its signature (LuaJIT
// leaves both to its parser).
void skipPreamble(FileReading& reading, bool named) {
  std::FILE* file = reading.file;
  int c = std::getc(file);
  if (c == '#') {
    reading.lineBreak = true;
    while ((c = std::getc(file)) != EOF && c != '\n') {
    }
    if (c == '\n') c = std::getc(file);
  }
  if (c == kSignature && named) {
    std::rewind(file);
    while ((c = std::getc(file)) != EOF && c != kSignature) {
    }
    reading.lineBreak = false;
  }
  std::ungetc(c, file);
}

// Replaces the value at index with "cannot <what> <name>: <reason>".
int fileError(const LuaModule& api, Lua::State* L, int index, const char* what, const char* name) {
  const char* reason = std::strerror(errno);
  api.lua_settop(L, index);
  for (const char* part : {"cannot ", what, " ", name, ": ", reason}) api.lua_pushstring(L, part);
  api.lua_concat(L, 6);
  api.lua_replace(L, index);
  return kLoadFileError;
}

// The loaded function (with the environment table at env when there is
// one), or nil and the message.
int loaded(Lua::State* L, int status, int env) {
  const LuaModule& api = lua();
  if (status != 0) {
    api.lua_pushnil(L);
    api.lua_insert(L, -2);
    return 2;
  }
  if (env > 0 && api.lua_type(L, env) == Lua::kTypeTable) {
    api.lua_pushvalue(L, env);
    api.lua_setfenv(L, -2);
  }
  return 1;
}

const char* optionalString(Lua::State* L, int argument, const char* fallback) {
  if (lua().lua_type(L, argument) <= Lua::kTypeNil) return fallback;
  return lua().luaL_checklstring(L, argument, nullptr);
}

int refused(Lua::State* L) {
  lua().lua_pushnil(L);
  lua().lua_pushstring(L, kBinaryChunkMessage);
  return 2;
}

// The pieces that the function at index 1 gives, each kept at the anchor
// while the library reads it. Only the first piece can begin a chunk.
struct Reading {
  int anchor;
  bool first;
  bool sourceOnly;
};

const char* readFunction(Lua::State* L, void* data, std::size_t* size) {
  const LuaModule& api = lua();
  auto& reading = *static_cast<Reading*>(data);
  api.luaL_checkstack(L, 2, "too many nested functions");
  api.lua_pushvalue(L, 1);
  // The function runs in a protected call of our own, its error raised
  // again from here: an error that a hook raised in it and that lua_load's
  // own protection caught would leave LuaJIT's hooks switched off for the
  // rest of the run (the library takes a running hook's mark away only
  // where an error leaves a pcall, a resume or lua_pcall).
  if (api.lua_pcall(L, 0, 1, 0) != 0) api.lua_error(L);
  if (api.lua_type(L, -1) == Lua::kTypeNil) {
    api.pop(L, 1);
    *size = 0;
    return nullptr;
  }
  if (api.lua_isstring(L, -1) == 0) {
    api.luaL_error(L, "reader function must return a string");
    return nullptr;
  }
  api.lua_replace(L, reading.anchor);
  const char* piece = api.lua_tolstring(L, reading.anchor, size);
  if (reading.sourceOnly && reading.first && *size > 0 && piece[0] == kSignature) {
    api.lua_pushstring(L, kBinaryChunkMessage);
    api.lua_error(L);
  }
  reading.first = false;
  return piece;
}

template <Chunks kChunks>
int loadString51(Lua::State* L) {
  const LuaModule& api = lua();
  std::size_t length = 0;
  const char* s = api.luaL_checklstring(L, 1, &length);
  const char* name = optionalString(L, 2, s);
  if (kChunks == Chunks::SourceOnly && length > 0 && s[0] == kSignature) return refused(L);
  return loaded(L, loadBuffer(api, L, s, length, name), 0);
}

template <Chunks kChunks>
int load51(Lua::State* L) {
  const LuaModule& api = lua();
  const char* name = optionalString(L, 2, "=(load)");
  api.luaL_checktype(L, 1, Lua::kTypeFunction);
  api.lua_settop(L, 3);
  Reading reading{3, true, kChunks == Chunks::SourceOnly};
  return loaded(L, boundedLoad(api, L, &readFunction, &reading, name, nullptr), 0);
}

// LuaJIT's load, which is also its loadstring: a string or a reader, a
// name, a mode and an environment.
template <Chunks kChunks>
int loadJit(Lua::State* L) {
  const LuaModule& api = lua();
  const char* name = optionalString(L, 2, nullptr);
  const char* mode = optionalString(L, 3, nullptr);
  const int type = api.lua_type(L, 1);
  if (type == Lua::kTypeString || type == Lua::kTypeNumber) {
    std::size_t length = 0;
    const char* s = api.luaL_checklstring(L, 1, &length);
    api.lua_settop(L, 4);
    if (kChunks == Chunks::SourceOnly && length > 0 && s[0] == kSignature) return refused(L);
    return loaded(L, loadBuffer(api, L, s, length, name != nullptr ? name : s, mode), 4);
  }
  api.luaL_checktype(L, 1, Lua::kTypeFunction);
  api.lua_settop(L, 5);
  Reading reading{5, true, kChunks == Chunks::SourceOnly};
  return loaded(L, boundedLoad(api, L, &readFunction, &reading, name != nullptr ? name : "=(load)", mode), 4);
}

// loadfile: Lua 5.1's takes a name, LuaJIT's also a mode and an
// environment.
int loadFileFunction(Lua::State* L) {
  const LuaModule& api = lua();
  const char* path = optionalString(L, 1, nullptr);
  if (!api.isJit()) return loaded(L, loadFile(api, L, path), 0);
  const char* mode = optionalString(L, 2, nullptr);
  api.lua_settop(L, 3);
  return loaded(L, loadFile(api, L, path, mode), 3);
}

int doFile(Lua::State* L) {
  const LuaModule& api = lua();
  const char* path = optionalString(L, 1, nullptr);
  api.lua_settop(L, 1);
  if (loadFile(api, L, path) != 0) return api.lua_error(L);
  api.lua_call(L, 0, Lua::kMultipleResults);
  return api.lua_gettop(L) - 1;
}

void setGlobal(const LuaModule& api, Lua::State* state, const char* name, Lua::CFunction function) {
  api.lua_pushcclosure(state, function, 0);
  api.lua_setfield(state, Lua::kGlobalsIndex, name);
}

template <Chunks kChunks>
void installLoads(const LuaModule& api, Lua::State* state) {
  if (api.isJit()) {
    setGlobal(api, state, "load", &loadJit<kChunks>);
    setGlobal(api, state, "loadstring", &loadJit<kChunks>);
  } else {
    setGlobal(api, state, "load", &load51<kChunks>);
    setGlobal(api, state, "loadstring", &loadString51<kChunks>);
  }
}

}  // namespace

int loadBuffer(const LuaModule& lua, Lua::State* L, const char* text, std::size_t length, const char* chunkName,
               const char* mode) {
  Whole whole{text, length};
  return boundedLoad(lua, L, &wholeText, &whole, chunkName, mode);
}

int loadString(const LuaModule& lua, Lua::State* L, const char* text) {
  return loadBuffer(lua, L, text, std::strlen(text), text);
}

int loadFile(const LuaModule& lua, Lua::State* L, const char* path, const char* mode) {
  const int nameIndex = lua.lua_gettop(L) + 1;
  if (path == nullptr) {
    lua.lua_pushstring(L, "=stdin");
  } else {
    lua.lua_pushstring(L, "@");
    lua.lua_pushstring(L, path);
    lua.lua_concat(L, 2);
  }
  const char* chunkName = lua.lua_tolstring(L, nameIndex, nullptr);
  FileReading reading{path != nullptr ? std::fopen(path, "r") : stdin, false, {}};
  if (reading.file == nullptr) return fileError(lua, L, nameIndex, "open", chunkName + 1);
  if (!lua.isJit()) skipPreamble(reading, path != nullptr);
  const int status = boundedLoad(lua, L, &readFile, &reading, chunkName, mode);
  const bool unread = std::ferror(reading.file) != 0;
  // What the load made of a file that could not be read is not kept.
  const int result = unread ? fileError(lua, L, nameIndex, "read", chunkName + 1) : status;
  if (path != nullptr) std::fclose(reading.file);
  if (!unread) lua.lua_replace(L, nameIndex);
  return result;
}

void installBoundedLoaders(const LuaModule& lua, Lua::State* state, Chunks chunks) {
  if (chunks == Chunks::SourceOnly) {
    installLoads<Chunks::SourceOnly>(lua, state);
  } else {
    installLoads<Chunks::Any>(lua, state);
  }
  // What the state has of the functions that read files.
  for (const auto& [name, function] : {std::pair<const char*, Lua::CFunction>{"dofile", &doFile},
                                       std::pair<const char*, Lua::CFunction>{"loadfile", &loadFileFunction}}) {
    lua.lua_getfield(state, Lua::kGlobalsIndex, name);
    const bool present = lua.lua_type(state, -1) != Lua::kTypeNil;
    lua.pop(state, 1);
    if (present) setGlobal(lua, state, name, function);
  }
}

}  // namespace Plugin
