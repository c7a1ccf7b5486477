#include "script/bounded_patterns.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "script/run_bounds.h"
#include "script/script_instance.h"

// Lua 5.1 may leave these functions by longjmp (an argument error, an error
// of a replacement function, a full state): while they call into Lua they
// hold nothing but plain data, so nothing is left undestroyed. The matcher
// itself never calls Lua; it reports what went wrong, and only the entry
// functions raise.
namespace Plugin {

namespace {

constexpr int kMaxCaptures = 32;
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;
// Each quantified item and capture of a pattern nests the matcher once;
// LuaJIT's own matcher stops at the same depth.
constexpr int kMaxNesting = 200;
// Work between two looks at the clock, in characters and calls.
constexpr std::size_t kWorkPerCheck = 1 << 14;
constexpr char kEscape = '%';
constexpr char kSpecials[] = "^$*+?.([%-";

enum class Fault { None, TimeUp, TooComplex, Message };

struct MatchState {
  const char* srcInit;
  const char* srcEnd;
  // The library reads a pattern up to its first zero byte.
  const char* patternEnd;
  bool graphClass;  // LuaJIT knows %g
  int level;
  int nesting;
  std::size_t work;
  Fault fault;
  const char* message;
  struct {
    const char* init;
    std::ptrdiff_t len;
  } capture[kMaxCaptures];
};

const LuaModule& lua() { return *currentModule; }

int uchar(char c) { return static_cast<unsigned char>(c); }

void prepare(MatchState& ms, const char* s, std::size_t ls, const char* p, std::size_t lp) {
  ms.srcInit = s;
  ms.srcEnd = s + ls;
  ms.patternEnd = p + strnlen(p, lp);
  ms.graphClass = lua().luaJIT_setmode != nullptr;
  ms.level = 0;
  ms.nesting = 0;
  ms.work = 0;
  ms.fault = Fault::None;
  ms.message = nullptr;
}

const char* fail(MatchState& ms, const char* message) {
  if (ms.fault == Fault::None) {
    ms.fault = Fault::Message;
    ms.message = message;
  }
  return nullptr;
}

// Counts work; false once the run's time is up.
bool spend(MatchState& ms, std::size_t amount) {
  ms.work += amount;
  if (ms.work < kWorkPerCheck) return true;
  ms.work = 0;
  if (!RunBound::timeUp()) return true;
  ms.fault = Fault::TimeUp;
  return false;
}

const char* classEnd(MatchState& ms, const char* p) {
  switch (*p++) {
    case kEscape:
      if (p >= ms.patternEnd) return fail(ms, "malformed pattern (ends with '%')");
      return p + 1;
    case '[':
      if (p < ms.patternEnd && *p == '^') ++p;
      // The first character of a set is itself even when it is ']'.
      do {
        if (p >= ms.patternEnd) return fail(ms, "malformed pattern (missing ']')");
        if (*(p++) == kEscape && p < ms.patternEnd) ++p;
      } while (p >= ms.patternEnd || *p != ']');
      return p + 1;
    default:
      return p;
  }
}

bool matchClass(int c, int cl, bool graphClass) {
  bool res = false;
  switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c) != 0; break;
    case 'c': res = std::iscntrl(c) != 0; break;
    case 'd': res = std::isdigit(c) != 0; break;
    case 'l': res = std::islower(c) != 0; break;
    case 'p': res = std::ispunct(c) != 0; break;
    case 's': res = std::isspace(c) != 0; break;
    case 'u': res = std::isupper(c) != 0; break;
    case 'w': res = std::isalnum(c) != 0; break;
    case 'x': res = std::isxdigit(c) != 0; break;
    case 'z': res = c == 0; break;
    case 'g':
      if (graphClass) {
        res = std::isgraph(c) != 0;
        break;
      }
      return cl == c;
    default: return cl == c;
  }
  return std::islower(cl) != 0 ? res : !res;
}

// p at the set's '[', last at its ']'.
bool matchSet(const MatchState& ms, int c, const char* p, const char* last) {
  bool wanted = true;
  if (*(p + 1) == '^') {
    wanted = false;
    ++p;
  }
  while (++p < last) {
    if (*p == kEscape) {
      ++p;
      if (matchClass(c, uchar(*p), ms.graphClass)) return wanted;
    } else if (*(p + 1) == '-' && p + 2 < last) {
      p += 2;
      if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return wanted;
    } else if (uchar(*p) == c) {
      return wanted;
    }
  }
  return !wanted;
}

bool singleMatch(const MatchState& ms, int c, const char* p, const char* ep) {
  switch (*p) {
    case '.': return true;
    case kEscape: return matchClass(c, uchar(*(p + 1)), ms.graphClass);
    case '[': return matchSet(ms, c, p, ep - 1);
    default: return uchar(*p) == c;
  }
}

const char* match(MatchState& ms, const char* s, const char* p);

const char* matchBalance(MatchState& ms, const char* s, const char* p) {
  if (p + 1 >= ms.patternEnd) return fail(ms, "unbalanced pattern");
  if (s >= ms.srcEnd || *s != *p) return nullptr;
  const char open = *p;
  const char close = *(p + 1);
  int depth = 1;
  const char* start = s;
  while (++s < ms.srcEnd) {
    if (*s == close) {
      if (--depth == 0) break;
    } else if (*s == open) {
      ++depth;
    }
  }
  if (!spend(ms, static_cast<std::size_t>(s - start))) return nullptr;
  return s < ms.srcEnd ? s + 1 : nullptr;
}

const char* maxExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
  std::ptrdiff_t i = 0;
  while (s + i < ms.srcEnd && singleMatch(ms, uchar(s[i]), p, ep)) ++i;
  if (!spend(ms, static_cast<std::size_t>(i))) return nullptr;
  for (; i >= 0; --i) {
    const char* res = match(ms, s + i, ep + 1);
    if (res != nullptr || ms.fault != Fault::None) return res;
  }
  return nullptr;
}

const char* minExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    const char* res = match(ms, s, ep + 1);
    if (res != nullptr || ms.fault != Fault::None) return res;
    if (s >= ms.srcEnd || !singleMatch(ms, uchar(*s), p, ep)) return nullptr;
    ++s;
  }
}

const char* startCapture(MatchState& ms, const char* s, const char* p, std::ptrdiff_t what) {
  if (ms.level >= kMaxCaptures) return fail(ms, "too many captures");
  ms.capture[ms.level].init = s;
  ms.capture[ms.level].len = what;
  ++ms.level;
  const char* res = match(ms, s, p);
  if (res == nullptr) --ms.level;
  return res;
}

const char* endCapture(MatchState& ms, const char* s, const char* p) {
  int open = ms.level - 1;
  while (open >= 0 && ms.capture[open].len != kUnfinished) --open;
  if (open < 0) return fail(ms, "invalid pattern capture");
  ms.capture[open].len = s - ms.capture[open].init;
  const char* res = match(ms, s, p);
  if (res == nullptr) ms.capture[open].len = kUnfinished;
  return res;
}

const char* matchBackReference(MatchState& ms, const char* s, int digit) {
  const int l = digit - '1';
  if (l < 0 || l >= ms.level || ms.capture[l].len == kUnfinished) return fail(ms, "invalid capture index");
  const auto length = static_cast<std::size_t>(ms.capture[l].len);
  if (static_cast<std::size_t>(ms.srcEnd - s) >= length && std::memcmp(ms.capture[l].init, s, length) == 0) {
    return spend(ms, length) ? s + length : nullptr;
  }
  return nullptr;
}

// One pattern item after another; a quantified item or a capture nests.
const char* matchItems(MatchState& ms, const char* s, const char* p) {
  for (;;) {
    if (p == ms.patternEnd) return s;
    const bool more = p + 1 < ms.patternEnd;
    switch (*p) {
      case '(':
        if (more && *(p + 1) == ')') return startCapture(ms, s, p + 2, kPosition);
        return startCapture(ms, s, p + 1, kUnfinished);
      case ')':
        return endCapture(ms, s, p + 1);
      case '$':
        if (!more) return s == ms.srcEnd ? s : nullptr;
        break;
      case kEscape:
        if (!more) break;
        if (*(p + 1) == 'b') {
          s = matchBalance(ms, s, p + 2);
          if (s == nullptr) return nullptr;
          p += 4;
          continue;
        }
        if (*(p + 1) == 'f') {
          p += 2;
          if (p >= ms.patternEnd || *p != '[') return fail(ms, "missing '[' after '%f' in pattern");
          const char* ep = classEnd(ms, p);
          if (ep == nullptr) return nullptr;
          const int before = s == ms.srcInit ? 0 : uchar(*(s - 1));
          const int here = s < ms.srcEnd ? uchar(*s) : 0;
          if (matchSet(ms, before, p, ep - 1) || !matchSet(ms, here, p, ep - 1)) return nullptr;
          p = ep;
          continue;
        }
        if (std::isdigit(uchar(*(p + 1))) != 0) {
          s = matchBackReference(ms, s, uchar(*(p + 1)));
          if (s == nullptr) return nullptr;
          p += 2;
          continue;
        }
        break;
      default:
        break;
    }
    const char* ep = classEnd(ms, p);
    if (ep == nullptr) return nullptr;
    const bool m = s < ms.srcEnd && singleMatch(ms, uchar(*s), p, ep);
    switch (ep < ms.patternEnd ? *ep : '\0') {
      case '?': {
        if (m) {
          const char* res = match(ms, s + 1, ep + 1);
          if (res != nullptr || ms.fault != Fault::None) return res;
        }
        p = ep + 1;
        continue;
      }
      case '*': return maxExpand(ms, s, p, ep);
      case '+': return m ? maxExpand(ms, s + 1, p, ep) : nullptr;
      case '-': return minExpand(ms, s, p, ep);
      default:
        if (!m) return nullptr;
        ++s;
        p = ep;
    }
  }
}

const char* match(MatchState& ms, const char* s, const char* p) {
  if (ms.nesting >= kMaxNesting) {
    ms.fault = Fault::TooComplex;
    return nullptr;
  }
  if (!spend(ms, 1)) return nullptr;
  ++ms.nesting;
  const char* res = matchItems(ms, s, p);
  --ms.nesting;
  return res;
}

// What went wrong in a match, raised as the library raises its own errors.
int raiseFault(Lua::State* L, const MatchState& ms) {
  if (ms.fault == Fault::TimeUp) return RunBound::raiseTimeUp(L);
  return lua().luaL_error(L, "%s", ms.fault == Fault::TooComplex ? "pattern too complex" : ms.message);
}

bool pushOneCapture(Lua::State* L, MatchState& ms, int i, const char* s, const char* e) {
  if (i >= ms.level) {
    if (i != 0) {
      fail(ms, "invalid capture index");
      return false;
    }
    lua().lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    return true;
  }
  const std::ptrdiff_t length = ms.capture[i].len;
  if (length == kUnfinished) {
    fail(ms, "unfinished capture");
    return false;
  }
  if (length == kPosition) {
    lua().lua_pushinteger(L, ms.capture[i].init - ms.srcInit + 1);
  } else {
    lua().lua_pushlstring(L, ms.capture[i].init, static_cast<std::size_t>(length));
  }
  return true;
}

// The captures (the whole match when there are none and s is given); -1
// on a fault.
int pushCaptures(Lua::State* L, MatchState& ms, const char* s, const char* e) {
  const int count = ms.level == 0 && s != nullptr ? 1 : ms.level;
  if (lua().lua_checkstack(L, count) == 0) {
    fail(ms, "stack overflow (too many captures)");
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    if (!pushOneCapture(L, ms, i, s, e)) return -1;
  }
  return count;
}

Lua::Integer optionalInteger(Lua::State* L, int argument, Lua::Integer fallback) {
  if (lua().lua_type(L, argument) <= Lua::kTypeNil) return fallback;
  return lua().luaL_checkinteger(L, argument);
}

// A position from the end when negative, as the string library counts.
std::ptrdiff_t relative(Lua::Integer position, std::size_t length) {
  if (position < 0) position += static_cast<Lua::Integer>(length) + 1;
  return position >= 0 ? position : 0;
}

int findOrMatch(Lua::State* L, bool find) {
  const LuaModule& api = lua();
  std::size_t ls = 0;
  std::size_t lp = 0;
  const char* s = api.luaL_checklstring(L, 1, &ls);
  const char* p = api.luaL_checklstring(L, 2, &lp);
  std::ptrdiff_t init = relative(optionalInteger(L, 3, 1), ls) - 1;
  if (init < 0) init = 0;
  if (static_cast<std::size_t>(init) > ls) init = static_cast<std::ptrdiff_t>(ls);
  if (find && (api.lua_toboolean(L, 4) != 0 || std::strpbrk(p, kSpecials) == nullptr)) {
    // A plain search takes time in proportion to the text.
    const void* found = memmem(s + init, ls - static_cast<std::size_t>(init), p, lp);
    if (found != nullptr) {
      const std::ptrdiff_t at = static_cast<const char*>(found) - s;
      api.lua_pushinteger(L, at + 1);
      api.lua_pushinteger(L, at + static_cast<std::ptrdiff_t>(lp));
      return 2;
    }
  } else {
    MatchState ms;
    prepare(ms, s, ls, p, lp);
    const bool anchor = *p == '^';
    const char* pattern = anchor ? p + 1 : p;
    const char* s1 = s + init;
    do {
      ms.level = 0;
      const char* e = match(ms, s1, pattern);
      if (ms.fault != Fault::None) return raiseFault(L, ms);
      if (e != nullptr) {
        if (!find) {
          const int count = pushCaptures(L, ms, s1, e);
          return count < 0 ? raiseFault(L, ms) : count;
        }
        api.lua_pushinteger(L, s1 - s + 1);
        api.lua_pushinteger(L, e - s);
        const int count = pushCaptures(L, ms, nullptr, nullptr);
        return count < 0 ? raiseFault(L, ms) : count + 2;
      }
    } while (s1++ < ms.srcEnd && !anchor);
  }
  api.lua_pushnil(L);
  return 1;
}

int find(Lua::State* L) { return findOrMatch(L, true); }
int matchFunction(Lua::State* L) { return findOrMatch(L, false); }

int gmatchStep(Lua::State* L) {
  const LuaModule& api = lua();
  std::size_t ls = 0;
  std::size_t lp = 0;
  const char* s = api.lua_tolstring(L, Lua::upvalue(1), &ls);
  const char* p = api.lua_tolstring(L, Lua::upvalue(2), &lp);
  MatchState ms;
  prepare(ms, s, ls, p, lp);
  for (const char* src = s + api.lua_tointeger(L, Lua::upvalue(3)); src <= ms.srcEnd; ++src) {
    ms.level = 0;
    const char* e = match(ms, src, p);
    if (ms.fault != Fault::None) return raiseFault(L, ms);
    if (e == nullptr) continue;
    // An empty match moves on by one, so the next step finds another.
    api.lua_pushinteger(L, e - s + (e == src ? 1 : 0));
    api.lua_replace(L, Lua::upvalue(3));
    const int count = pushCaptures(L, ms, src, e);
    return count < 0 ? raiseFault(L, ms) : count;
  }
  return 0;
}

int gmatch(Lua::State* L) {
  const LuaModule& api = lua();
  api.luaL_checklstring(L, 1, nullptr);
  api.luaL_checklstring(L, 2, nullptr);
  api.lua_settop(L, 2);
  api.lua_pushinteger(L, 0);
  api.lua_pushcclosure(L, &gmatchStep, 3);
  return 1;
}

// The result of gsub, built in pieces on the Lua stack: a small local
// buffer, pushed as a string when full, and the pieces merged so that each
// is longer than the one above it (a result of n bytes is copied about log
// n times).
struct Pieces {
  Lua::State* L;
  int count;
  std::size_t used;
  char local[1024];
};

constexpr int kMaxPieces = 8;

// The value at the top is the newest piece.
void pushedPiece(Pieces& b) {
  const LuaModule& api = lua();
  ++b.count;
  int merge = 1;
  std::size_t top = api.lua_objlen(b.L, -1);
  while (merge < b.count) {
    const std::size_t below = api.lua_objlen(b.L, -(merge + 1));
    if (b.count - merge + 1 < kMaxPieces && top <= below) break;
    top += below;
    ++merge;
  }
  if (merge > 1) {
    api.lua_concat(b.L, merge);
    b.count -= merge - 1;
  }
}

void flush(Pieces& b) {
  if (b.used == 0) return;
  lua().lua_pushlstring(b.L, b.local, b.used);
  b.used = 0;
  pushedPiece(b);
}

void add(Pieces& b, const char* text, std::size_t length) {
  if (length > sizeof(b.local) - b.used) {
    flush(b);
    if (length > sizeof(b.local)) {
      lua().lua_pushlstring(b.L, text, length);
      pushedPiece(b);
      return;
    }
  }
  std::memcpy(b.local + b.used, text, length);
  b.used += length;
}

// The value at the top (a string or a number) as the next piece.
void addTop(Pieces& b) {
  lua().lua_tolstring(b.L, -1, nullptr);
  pushedPiece(b);
}

// A replacement text with its %0 to %9 and %% escapes.
bool addReplacementText(Lua::State* L, MatchState& ms, Pieces& b, const char* s, const char* e) {
  std::size_t length = 0;
  const char* text = lua().lua_tolstring(L, 3, &length);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != kEscape) {
      add(b, text + i, 1);
      continue;
    }
    // An escape at the very end takes the string's closing zero byte.
    const char c = text[++i];
    if (std::isdigit(uchar(c)) == 0) {
      add(b, &c, 1);
    } else if (c == '0') {
      add(b, s, static_cast<std::size_t>(e - s));
    } else {
      flush(b);
      if (!pushOneCapture(L, ms, c - '1', s, e)) return false;
      addTop(b);
    }
  }
  return true;
}

bool addReplacement(Lua::State* L, MatchState& ms, Pieces& b, const char* s, const char* e, int kind) {
  const LuaModule& api = lua();
  if (kind == Lua::kTypeNumber || kind == Lua::kTypeString) return addReplacementText(L, ms, b, s, e);
  flush(b);
  if (kind == Lua::kTypeTable) {
    if (!pushOneCapture(L, ms, 0, s, e)) return false;
    api.lua_gettable(L, 3);
  } else {
    api.lua_pushvalue(L, 3);
    const int count = pushCaptures(L, ms, s, e);
    if (count < 0) return false;
    api.lua_call(L, count, 1);
  }
  if (api.lua_toboolean(L, -1) == 0) {
    // false or nil keeps what matched.
    api.pop(L, 1);
    api.lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
  } else if (api.lua_isstring(L, -1) == 0) {
    api.luaL_error(L, "invalid replacement value (a %s)", api.lua_typename(L, api.lua_type(L, -1)));
  }
  addTop(b);
  return true;
}

int gsub(Lua::State* L) {
  const LuaModule& api = lua();
  std::size_t ls = 0;
  std::size_t lp = 0;
  const char* src = api.luaL_checklstring(L, 1, &ls);
  const char* p = api.luaL_checklstring(L, 2, &lp);
  const int kind = api.lua_type(L, 3);
  const Lua::Integer most = optionalInteger(L, 4, static_cast<Lua::Integer>(ls) + 1);
  if (kind != Lua::kTypeNumber && kind != Lua::kTypeString && kind != Lua::kTypeTable && kind != Lua::kTypeFunction) {
    return api.luaL_argerror(L, 3, "string/function/table expected");
  }
  api.lua_settop(L, 4);
  MatchState ms;
  prepare(ms, src, ls, p, lp);
  const bool anchor = *p == '^';
  const char* pattern = anchor ? p + 1 : p;
  Pieces b;
  b.L = L;
  b.count = 0;
  b.used = 0;
  Lua::Integer n = 0;
  while (n < most) {
    ms.level = 0;
    const char* e = match(ms, src, pattern);
    if (ms.fault != Fault::None) return raiseFault(L, ms);
    if (e != nullptr) {
      ++n;
      if (!addReplacement(L, ms, b, src, e, kind)) return raiseFault(L, ms);
    }
    if (e != nullptr && e > src) {
      src = e;
    } else if (src < ms.srcEnd) {
      add(b, src++, 1);
    } else {
      break;
    }
    if (anchor) break;
  }
  add(b, src, static_cast<std::size_t>(ms.srcEnd - src));
  flush(b);
  if (b.count == 0) api.lua_pushlstring(L, "", 0);
  if (b.count > 1) api.lua_concat(L, b.count);
  api.lua_pushinteger(L, n);
  return 2;
}

}  // namespace

void installBoundedPatterns(const LuaModule& lua, Lua::State* state) {
  const Lua::Reg functions[] = {
      {"find", &find}, {"match", &matchFunction}, {"gmatch", &gmatch}, {"gsub", &gsub}, {nullptr, nullptr},
  };
  lua.luaL_register(state, "string", functions);
  lua.pop(state, 1);
}

}  // namespace Plugin
