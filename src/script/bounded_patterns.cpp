#include "script/bounded_patterns.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/library_arguments.h"
#include "script/run_bounds.h"
#include "script/script_instance.h"

// Lua 5.1 may leave these functions by longjmp (an argument error, an error
// of a replacement function, a full state): while they call into Lua they
// hold nothing but plain data, so nothing is left undestroyed. The matcher
// calls Lua only to move its stack of nested matches into the heap; it
// reports what went wrong, and only the entry functions raise.
//
// Where a nested match of the library's matcher recurses, this one pushes a
// frame that says how to go on when what follows fails, so that the same
// alternatives are tried in the same order without the thread's stack.
namespace Plugin {

namespace {

constexpr int kMaxCaptures = 32;
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;
// LuaJIT's matcher nests this deep at most and then fails with "pattern too
// complex". Lua 5.1's has no bound of its own: here the frames grow in the
// state's heap, so a pattern nests as deep as the state's memory allows.
constexpr std::size_t kJitMaxDepth = 200;
constexpr std::size_t kLocalFrames = 256;
static_assert(kLocalFrames > kJitMaxDepth);
// Work between two looks at the clock, in characters and steps.
constexpr std::size_t kWorkPerCheck = 1 << 14;
constexpr char kEscape = '%';
constexpr char kSpecials[] = "^$*+?.([%-";

enum class Fault { None, TimeUp, TooComplex, Message };

// What to do when the rest of the pattern fails after a nested match began.
enum class Resume : std::uint8_t {
  Capture,   // give the opened capture back
  Close,     // reopen the closed capture
  Optional,  // go on without the optional item
  Greedy,    // try one repetition fewer
  Lazy,      // try one repetition more
};

struct Frame {
  Resume kind;
  int capture;           // Close: the capture
  const char* s;         // Optional: where to go on; Greedy: where the run began; Lazy: where the rest begins
  const char* p;         // the item (Greedy, Lazy)
  const char* ep;        // the item's end: its quantifier
  std::ptrdiff_t count;  // Greedy: repetitions taken
};

struct MatchState {
  Lua::State* L;
  const char* srcInit;
  const char* srcEnd;
  // The library reads a pattern up to its first zero byte.
  const char* patternEnd;
  bool jit;  // LuaJIT: ASCII classes, %g, the bound of nesting
  int level;
  std::size_t work;
  Fault fault;
  const char* message;
  struct {
    const char* init;
    std::ptrdiff_t len;
  } capture[kMaxCaptures];
  Frame* frames;
  std::size_t top;
  std::size_t capacity;
  // The stack slot that holds the frames once they are in the heap.
  int slot;
  Frame local[kLocalFrames];
};

const LuaModule& lua() { return *currentModule; }

int uchar(char c) { return static_cast<unsigned char>(c); }

// slot: a stack index of the caller's, kept free for the frames.
void prepare(MatchState& ms, Lua::State* L, int slot, const char* s, std::size_t ls, const char* p, std::size_t lp) {
  ms.L = L;
  ms.srcInit = s;
  ms.srcEnd = s + ls;
  ms.patternEnd = p + strnlen(p, lp);
  ms.jit = lua().isJit();
  ms.level = 0;
  ms.work = 0;
  ms.fault = Fault::None;
  ms.message = nullptr;
  ms.frames = ms.local;
  ms.top = 0;
  ms.capacity = kLocalFrames;
  ms.slot = slot;
}

bool fail(MatchState& ms, const char* message) {
  if (ms.fault == Fault::None) {
    ms.fault = Fault::Message;
    ms.message = message;
  }
  return false;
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

// Doubles the room for frames in a block of the state's heap; a block past
// the state's memory limit fails with the library's memory error.
void grow(MatchState& ms) {
  const std::size_t capacity = ms.capacity * 2;
  auto* frames = static_cast<Frame*>(lua().lua_newuserdata(ms.L, capacity * sizeof(Frame)));
  std::memcpy(frames, ms.frames, ms.top * sizeof(Frame));
  lua().lua_replace(ms.L, ms.slot);
  ms.frames = frames;
  ms.capacity = capacity;
}

// Begins a nested match; false on a fault.
bool nest(MatchState& ms, const Frame& frame) {
  // The library's depth counts the outermost match too.
  if (ms.jit && ms.top + 1 >= kJitMaxDepth) {
    ms.fault = Fault::TooComplex;
    return false;
  }
  if (!spend(ms, 1)) return false;
  if (ms.top == ms.capacity) grow(ms);
  ms.frames[ms.top++] = frame;
  return true;
}

bool isAsciiUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLower(int c) { return c >= 'a' && c <= 'z'; }
bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
bool isAsciiAlpha(int c) { return isAsciiUpper(c) || isAsciiLower(c); }
bool isAsciiPunct(int c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// Whether c is in the class that the lower-case letter names; -1 when it
// names none. LuaJIT classifies by ASCII alone and knows %g; Lua 5.1 asks
// the C library, as its own matcher does.
int inClass(int c, int lower, bool jit) {
  if (jit) {
    switch (lower) {
      case 'a': return isAsciiAlpha(c);
      case 'c': return c < 32 || c == 127;
      case 'd': return isAsciiDigit(c);
      case 'g': return isAsciiAlpha(c) || isAsciiDigit(c) || isAsciiPunct(c);
      case 'l': return isAsciiLower(c);
      case 'p': return isAsciiPunct(c);
      case 's': return c == ' ' || (c >= 9 && c <= 13);
      case 'u': return isAsciiUpper(c);
      case 'w': return isAsciiAlpha(c) || isAsciiDigit(c);
      case 'x': return isAsciiDigit(c) || ((c | 32) >= 'a' && (c | 32) <= 'f');
      case 'z': return c == 0;
      default: return -1;
    }
  }
  switch (lower) {
    case 'a': return std::isalpha(c) != 0;
    case 'c': return std::iscntrl(c) != 0;
    case 'd': return std::isdigit(c) != 0;
    case 'l': return std::islower(c) != 0;
    case 'p': return std::ispunct(c) != 0;
    case 's': return std::isspace(c) != 0;
    case 'u': return std::isupper(c) != 0;
    case 'w': return std::isalnum(c) != 0;
    case 'x': return std::isxdigit(c) != 0;
    case 'z': return c == 0;
    default: return -1;
  }
}

// An escaped class: a letter that names a class (in upper case its
// complement), anything else the character itself.
bool matchClass(int c, int cl, bool jit) {
  if (jit && !isAsciiAlpha(cl)) return cl == c;
  const int res = inClass(c, jit ? (cl | 32) : std::tolower(cl), jit);
  if (res < 0) return cl == c;
  const bool complement = jit ? isAsciiUpper(cl) : std::islower(cl) == 0;
  return complement ? res == 0 : res == 1;
}

const char* classEnd(MatchState& ms, const char* p) {
  switch (*p++) {
    case kEscape:
      if (p >= ms.patternEnd) {
        fail(ms, "malformed pattern (ends with '%')");
        return nullptr;
      }
      return p + 1;
    case '[':
      if (p < ms.patternEnd && *p == '^') ++p;
      // The first character of a set is itself even when it is ']'.
      do {
        if (p >= ms.patternEnd) {
          fail(ms, "malformed pattern (missing ']')");
          return nullptr;
        }
        if (*(p++) == kEscape && p < ms.patternEnd) ++p;
      } while (p >= ms.patternEnd || *p != ']');
      return p + 1;
    default: return p;
  }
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
      if (matchClass(c, uchar(*p), ms.jit)) return wanted;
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
    case kEscape: return matchClass(c, uchar(*(p + 1)), ms.jit);
    case '[': return matchSet(ms, c, p, ep - 1);
    default: return uchar(*p) == c;
  }
}

// The end of a balanced run at s, or null.
const char* matchBalance(MatchState& ms, const char* s, const char* p) {
  if (p + 1 >= ms.patternEnd) {
    fail(ms, "unbalanced pattern");
    return nullptr;
  }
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

const char* matchBackReference(MatchState& ms, const char* s, int digit) {
  const int l = digit - '1';
  if (l < 0 || l >= ms.level || ms.capture[l].len == kUnfinished) {
    fail(ms, "invalid capture index");
    return nullptr;
  }
  const auto length = static_cast<std::size_t>(ms.capture[l].len);
  if (static_cast<std::size_t>(ms.srcEnd - s) >= length && std::memcmp(ms.capture[l].init, s, length) == 0) {
    return spend(ms, length) ? s + length : nullptr;
  }
  return nullptr;
}

// The escapes that are items of their own (%b, %f, a back reference) at
// p, which moves past the item; false when the item does not match here.
// Other escapes leave p as it was.
bool matchEscape(MatchState& ms, const char*& s, const char*& p) {
  switch (*(p + 1)) {
    case 'b':
      s = matchBalance(ms, s, p + 2);
      p += 4;
      return s != nullptr;
    case 'f': {
      p += 2;
      if (p >= ms.patternEnd || *p != '[') return fail(ms, "missing '[' after '%f' in pattern");
      const char* ep = classEnd(ms, p);
      if (ep == nullptr) return false;
      const int before = s == ms.srcInit ? 0 : uchar(*(s - 1));
      const int here = s < ms.srcEnd ? uchar(*s) : 0;
      if (matchSet(ms, before, p, ep - 1) || !matchSet(ms, here, p, ep - 1)) return false;
      p = ep;
      return true;
    }
    default:
      s = matchBackReference(ms, s, uchar(*(p + 1)));
      p += 2;
      return s != nullptr;
  }
}

// A single item with its quantifier at p; moves on to what follows it.
bool matchItem(MatchState& ms, const char*& s, const char*& p) {
  const char* ep = classEnd(ms, p);
  if (ep == nullptr) return false;
  const bool m = s < ms.srcEnd && singleMatch(ms, uchar(*s), p, ep);
  switch (ep < ms.patternEnd ? *ep : '\0') {
    case '?':
      if (m && !nest(ms, {Resume::Optional, 0, s, p, ep, 0})) return false;
      if (m) ++s;
      p = ep + 1;
      return true;
    case '+':
    case '*': {
      const char* run = s;
      if (*ep == '+') {
        if (!m) return false;
        ++run;
      }
      std::ptrdiff_t i = 0;
      while (run + i < ms.srcEnd && singleMatch(ms, uchar(run[i]), p, ep)) ++i;
      if (!spend(ms, static_cast<std::size_t>(i)) || !nest(ms, {Resume::Greedy, 0, run, p, ep, i})) return false;
      s = run + i;
      p = ep + 1;
      return true;
    }
    case '-':
      if (!nest(ms, {Resume::Lazy, 0, s, p, ep, 0})) return false;
      p = ep + 1;
      return true;
    default:
      if (!m) return false;
      ++s;
      p = ep;
      return true;
  }
}

// Matches on from s and p: true at the pattern's end, false when an item
// fails (or on a fault). Nested matches leave their frames.
bool forward(MatchState& ms, const char*& s, const char*& p) {
  for (;;) {
    if (p == ms.patternEnd) return true;
    const bool more = p + 1 < ms.patternEnd;
    switch (*p) {
      case '(': {
        if (ms.level >= kMaxCaptures) return fail(ms, "too many captures");
        const bool position = more && *(p + 1) == ')';
        ms.capture[ms.level].init = s;
        ms.capture[ms.level].len = position ? kPosition : kUnfinished;
        ++ms.level;
        if (!nest(ms, {Resume::Capture, 0, nullptr, nullptr, nullptr, 0})) return false;
        p += position ? 2 : 1;
        continue;
      }
      case ')': {
        int open = ms.level - 1;
        while (open >= 0 && ms.capture[open].len != kUnfinished) --open;
        if (open < 0) return fail(ms, "invalid pattern capture");
        ms.capture[open].len = s - ms.capture[open].init;
        if (!nest(ms, {Resume::Close, open, nullptr, nullptr, nullptr, 0})) return false;
        ++p;
        continue;
      }
      case '$':
        if (!more) return s == ms.srcEnd;
        break;
      case kEscape:
        if (more && (*(p + 1) == 'b' || *(p + 1) == 'f' || std::isdigit(uchar(*(p + 1))) != 0)) {
          if (!matchEscape(ms, s, p)) return false;
          continue;
        }
        break;
      default: break;
    }
    if (!matchItem(ms, s, p)) return false;
  }
}

// Takes the next alternative of the innermost frame that has one, undoing
// what the frames above it did; false when none is left (or on a fault).
bool backtrack(MatchState& ms, const char*& s, const char*& p) {
  while (ms.top > 0) {
    Frame& f = ms.frames[ms.top - 1];
    switch (f.kind) {
      case Resume::Capture: --ms.level; break;
      case Resume::Close: ms.capture[f.capture].len = kUnfinished; break;
      case Resume::Optional:
        --ms.top;
        s = f.s;
        p = f.ep + 1;
        return true;
      case Resume::Greedy:
        if (f.count == 0) break;
        --f.count;
        s = f.s + f.count;
        p = f.ep + 1;
        return spend(ms, 1);
      case Resume::Lazy:
        if (f.s >= ms.srcEnd || !singleMatch(ms, uchar(*f.s), f.p, f.ep)) break;
        s = ++f.s;
        p = f.ep + 1;
        return spend(ms, 1);
    }
    --ms.top;
  }
  return false;
}

// The end of a match of the pattern at s, or null; a fault leaves null.
const char* match(MatchState& ms, const char* s, const char* p) {
  ms.level = 0;
  ms.top = 0;
  for (;;) {
    if (forward(ms, s, p)) return s;
    if (ms.fault != Fault::None || !backtrack(ms, s, p)) return nullptr;
  }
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

// Where find and match begin, from their third argument: counted from the
// end when negative, within the text.
std::size_t startOf(Lua::Integer init, std::size_t length) {
  std::ptrdiff_t start = 0;
  if (lua().isJit()) {
    std::int32_t position = saturatedLow(init);
    position = position < 0 ? position + static_cast<std::int32_t>(length) : position - 1;
    start = position;
  } else {
    if (init < 0) init += static_cast<Lua::Integer>(length) + 1;
    start = (init >= 0 ? init : 0) - 1;
  }
  if (start < 0) return 0;
  return std::min(static_cast<std::size_t>(start), length);
}

// Whether find searches for a pattern rather than the plain text: Lua 5.1
// looks for a special character up to the first zero byte, LuaJIT in the
// whole pattern.
bool hasSpecials(const char* p, std::size_t lp) {
  if (!lua().isJit()) return std::strpbrk(p, kSpecials) != nullptr;
  for (std::size_t i = 0; i < lp; ++i) {
    if (p[i] != '\0' && std::strchr(kSpecials, p[i]) != nullptr) return true;
  }
  return false;
}

// Reserves the stack slot where a match keeps its frames once they grow.
int frameSlot(Lua::State* L) {
  lua().lua_pushnil(L);
  return lua().lua_gettop(L);
}

int findOrMatch(Lua::State* L, bool find) {
  const LuaModule& api = lua();
  std::size_t ls = 0;
  std::size_t lp = 0;
  const char* s = api.luaL_checklstring(L, 1, &ls);
  const char* p = api.luaL_checklstring(L, 2, &lp);
  const std::size_t init = startOf(optionalInteger(L, 3, 1), ls);
  if (find && (api.lua_toboolean(L, 4) != 0 || !hasSpecials(p, lp))) {
    // A plain search takes time in proportion to the text.
    const void* found = memmem(s + init, ls - init, p, lp);
    if (found != nullptr) {
      const std::ptrdiff_t at = static_cast<const char*>(found) - s;
      api.lua_pushinteger(L, at + 1);
      api.lua_pushinteger(L, at + static_cast<std::ptrdiff_t>(lp));
      return 2;
    }
  } else {
    MatchState ms;
    prepare(ms, L, frameSlot(L), s, ls, p, lp);
    const bool anchor = *p == '^';
    const char* pattern = anchor ? p + 1 : p;
    const char* s1 = s + init;
    do {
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

int gmatchStep(Lua::State* L) {
  const LuaModule& api = lua();
  std::size_t ls = 0;
  std::size_t lp = 0;
  const char* s = api.lua_tolstring(L, Lua::upvalue(1), &ls);
  const char* p = api.lua_tolstring(L, Lua::upvalue(2), &lp);
  MatchState ms;
  prepare(ms, L, frameSlot(L), s, ls, p, lp);
  for (const char* src = s + api.lua_tointeger(L, Lua::upvalue(3)); src <= ms.srcEnd; ++src) {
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
  const std::int32_t most = lowBits(optionalInteger(L, 4, static_cast<Lua::Integer>(ls) + 1));
  if (kind != Lua::kTypeNumber && kind != Lua::kTypeString && kind != Lua::kTypeTable && kind != Lua::kTypeFunction) {
    return api.luaL_argerror(L, 3, "string/function/table expected");
  }
  api.lua_settop(L, 4);
  MatchState ms;
  prepare(ms, L, frameSlot(L), src, ls, p, lp);
  const bool anchor = *p == '^';
  const char* pattern = anchor ? p + 1 : p;
  Pieces b;
  b.L = L;
  b.count = 0;
  b.used = 0;
  std::int32_t n = 0;
  while (n < most) {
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

int boundedFind(Lua::State* L) { return findOrMatch(L, true); }
int boundedMatch(Lua::State* L) { return findOrMatch(L, false); }
int boundedGmatch(Lua::State* L) { return gmatch(L); }
int boundedGsub(Lua::State* L) { return gsub(L); }

}  // namespace Plugin
