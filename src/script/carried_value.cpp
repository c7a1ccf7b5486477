// Raw and table values of a script's variables are Lua expressions that a
// project file carries. A value other than the one the installed script
// declares, and not trusted by its user, is compiled and evaluated in a
// restricted state of its own, both within the run's time bound, and what
// it gives is handed to the script as a literal. A value longer than any
// literal it may give is refused unread.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "effect/failing_object.h"
#include "effect/script_effect.h"
#include "script/bounded_load.h"
#include "script/run_bounds.h"
#include "script/script_failure_notice.h"
#include "script/script_instance.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

namespace {

// Deep or wide values are refused rather than written out.
constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxLiteral = std::size_t{1} << 20;
// No real value is longer than the literals a value may give; a longer one
// is refused before it is compiled.
constexpr std::size_t kMaxValue = kMaxLiteral;

// Why a value gives no literal: a kind of value that has none (a
// function), nesting past kMaxDepth (a table that holds itself), or a
// literal past kMaxLiteral.
enum class Refusal { None, NoLiteral, TooDeep, TooLong };

bool escaped(unsigned char c) { return c == '"' || c == '\\' || c < 32 || c == 127; }

// Appends the string as a literal, unless that would make out longer than
// kMaxLiteral: measured first, so a long result costs no more than a look.
bool appendQuoted(std::string& out, const char* text, std::size_t length) {
  if (length > kMaxLiteral - std::min(out.size(), kMaxLiteral)) return false;
  std::size_t size = length + 2;
  for (std::size_t i = 0; i < length; ++i) size += escaped(static_cast<unsigned char>(text[i])) ? 3 : 0;
  if (out.size() + size > kMaxLiteral) return false;
  out += '"';
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (escaped(c)) {
      // Three digits, so that a digit after the escape stays apart.
      const char escape[] = {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                             static_cast<char>('0' + c % 10)};
      out.append(escape, sizeof(escape));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return true;
}

std::string number(double value) {
  if (std::isnan(value)) return "(0/0)";
  if (std::isinf(value)) return value > 0 ? "(1/0)" : "(-1/0)";
  return System::format("%.17g", value);
}

// Appends the value at the index as a literal of at most kMaxLiteral
// bytes; refused for a value that has none (a function, a cycle, too
// deep) or a longer one. kind names the value that has none.
Refusal literal(const LuaModule& lua, Lua::State* state, int index, int depth, std::string& out, const char*& kind) {
  if (out.size() > kMaxLiteral) return Refusal::TooLong;
  if (depth > kMaxDepth) return Refusal::TooDeep;
  const int type = lua.lua_type(state, index);
  switch (type) {
    case Lua::kTypeNil: out += "nil"; return Refusal::None;
    case Lua::kTypeBoolean: out += lua.lua_toboolean(state, index) != 0 ? "true" : "false"; return Refusal::None;
    case Lua::kTypeNumber: out += number(lua.lua_tonumber(state, index)); return Refusal::None;
    case Lua::kTypeString: {
      std::size_t length = 0;
      const char* text = lua.lua_tolstring(state, index, &length);
      return appendQuoted(out, text, length) ? Refusal::None : Refusal::TooLong;
    }
    case Lua::kTypeTable: break;
    default: kind = lua.lua_typename(state, type); return Refusal::NoLiteral;
  }
  if (lua.lua_checkstack(state, 3) == 0) return Refusal::TooDeep;
  const int table = index < 0 ? lua.lua_gettop(state) + index + 1 : index;
  out += "{";
  lua.lua_pushnil(state);
  while (lua.lua_next(state, table) != 0) {
    out += "[";
    const int key = lua.lua_gettop(state) - 1;
    Refusal refusal = literal(lua, state, key, depth + 1, out, kind);
    if (refusal == Refusal::None) {
      out += "]=";
      refusal = literal(lua, state, -1, depth + 1, out, kind);
    }
    if (refusal != Refusal::None) {
      lua.pop(state, 2);
      return refusal;
    }
    out += ",";
    lua.pop(state, 1);
  }
  out += "}";
  return Refusal::None;
}

// The whole literal of the value at the top of the stack.
Refusal wholeLiteral(const LuaModule& lua, Lua::State* state, std::string& out, const char*& kind) {
  const Refusal refusal = literal(lua, state, -1, 0, out, kind);
  return refusal == Refusal::None && out.size() > kMaxLiteral ? Refusal::TooLong : refusal;
}

// Why the value was refused, in words: the error it raised, read without
// converting (a state at its memory limit would raise outside any
// protected call), or what its result lacks. An error's text is as long
// as the value made it; a log line holds no more than its buffer.
std::string refusalReason(const LuaModule& lua, Lua::State* state, int status, bool stopped, Refusal refusal,
                          const char* kind) {
  if (stopped) return kTimeLimitMessage;
  if (status != 0) {
    const int type = lua.lua_type(state, -1);
    if (type == Lua::kTypeString) {
      std::size_t length = 0;
      const char* text = lua.lua_tolstring(state, -1, &length);
      const std::string_view whole(text, length);
      return std::string(whole.substr(0, System::utf8Prefix(whole, System::Log::kBufferSize)));
    }
    if (type == Lua::kTypeNumber) return System::format("%.14g", lua.lua_tonumber(state, -1));
    return System::format("error object is a %s value", lua.lua_typename(state, type));
  }
  if (refusal == Refusal::TooDeep) return System::format("nested deeper than %d levels", kMaxDepth);
  return System::format("a %s value has no literal", kind != nullptr ? kind : "");
}

}  // namespace

std::string LuaInstance::carriedValue(const std::string& key, const std::string& expression) {
  if (getEffect().holdsDeclaredValue(key) || projectCodeTrusted(expression)) return expression;
  const auto refuseLong = [&] {
    System::Log::scriptW(scriptSource->shownName(), L"%svalue of %s refused: longer than %d bytes",
                         Effect::failingObject(frameContext).c_str(), System::toWide(key).c_str(),
                         static_cast<int>(kMaxValue));
    return std::string("nil");
  };
  if (expression.size() > kMaxValue) return refuseLong();
  LuaModule& lua = plugin_.module;
  const std::string chunk = "return " + expression;
  Lua::State* sandbox = plugin_.createLuaStateRestricted();
  std::string out;
  Refusal refusal = Refusal::NoLiteral;
  const char* kind = nullptr;
  bool stopped = false;
  int status = 0;
  {
    // Compiling the value is bounded as running it is.
    RunBound bound(lua, sandbox);
    try {
      status = System::guardedCall("lua.pcall", "Plugin::LuaInstance::carriedValue", [&lua, sandbox, &chunk] {
        const int loaded = loadString(lua, sandbox, chunk.c_str());
        return loaded != 0 ? loaded : lua.lua_pcall(sandbox, 0, 1, 0);
      });
    } catch (...) {
      // A state broken by a fault is abandoned, as a run's own would be.
      bound.abandon();
      plugin_.releaseRestrictedState(sandbox, true);
      throw;
    }
    // A bound met where the library caught its error (a tail call of pcall
    // or load) fails the value too.
    stopped = bound.expired();
    if (status == 0 && !stopped) refusal = wholeLiteral(lua, sandbox, out, kind);
  }
  if (refusal == Refusal::TooLong) {
    plugin_.releaseRestrictedState(sandbox, false);
    return refuseLong();
  }
  // A value that gave way to an edit did nothing wrong; the run it is part
  // of stops with it.
  if (refusal != Refusal::None && !(bound_ != nullptr && bound_->interrupted())) {
    const std::string reason = refusalReason(lua, sandbox, status, stopped, refusal, kind);
    System::Log::scriptW(scriptSource->shownName(), L"%svalue of %s refused: %s",
                         Effect::failingObject(frameContext).c_str(), System::toWide(key).c_str(),
                         System::toWide(reason).c_str());
    if (reason.find(kTimeLimitMessage) != std::string::npos) reportScriptFailure(*this, reason);
  }
  if (refusal != Refusal::None) out = "nil";
  plugin_.releaseRestrictedState(sandbox, false);
  return out;
}

}  // namespace Plugin
