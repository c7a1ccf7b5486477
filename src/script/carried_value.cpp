// Raw and table values of a script's variables are Lua expressions that a
// project file carries. A value other than the one the installed script
// declares, and not trusted by its user, is compiled and evaluated in a
// restricted state of its own, both within the run's time bound, and what
// it gives is handed to the script as a literal. A value longer than any
// literal it may give is refused unread.
#include <cmath>
#include <cstring>
#include <string>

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

std::string quoted(const char* text, std::size_t length) {
  std::string out = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c < 32 || c == 127) {
      // Three digits, so that a digit after the escape stays apart.
      out += System::format("\\%03d", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string number(double value) {
  if (std::isnan(value)) return "(0/0)";
  if (std::isinf(value)) return value > 0 ? "(1/0)" : "(-1/0)";
  return System::format("%.17g", value);
}

// The value at the index as a literal; false for a value that has none (a
// function, a cycle, too deep or too large).
bool literal(const LuaModule& lua, Lua::State* state, int index, int depth, std::string& out) {
  if (out.size() > kMaxLiteral || depth > kMaxDepth) return false;
  switch (lua.lua_type(state, index)) {
    case Lua::kTypeNil: out += "nil"; return true;
    case Lua::kTypeBoolean: out += lua.lua_toboolean(state, index) != 0 ? "true" : "false"; return true;
    case Lua::kTypeNumber: out += number(lua.lua_tonumber(state, index)); return true;
    case Lua::kTypeString: {
      std::size_t length = 0;
      const char* text = lua.lua_tolstring(state, index, &length);
      out += quoted(text, length);
      return true;
    }
    case Lua::kTypeTable: break;
    default: return false;
  }
  if (lua.lua_checkstack(state, 3) == 0) return false;
  const int table = index < 0 ? lua.lua_gettop(state) + index + 1 : index;
  out += "{";
  lua.lua_pushnil(state);
  while (lua.lua_next(state, table) != 0) {
    out += "[";
    const int key = lua.lua_gettop(state) - 1;
    if (!literal(lua, state, key, depth + 1, out)) {
      lua.pop(state, 2);
      return false;
    }
    out += "]=";
    if (!literal(lua, state, -1, depth + 1, out)) {
      lua.pop(state, 2);
      return false;
    }
    out += ",";
    lua.pop(state, 1);
  }
  out += "}";
  return true;
}

}  // namespace

std::string LuaInstance::carriedValue(const std::string& key, const std::string& expression) {
  if (getEffect().holdsDeclaredValue(key) || projectCodeTrusted(expression)) return expression;
  if (expression.size() > kMaxValue) {
    System::Log::scriptW(scriptSource->shownName(), L"value of %s refused: longer than %d bytes",
                         System::toWide(key).c_str(), static_cast<int>(kMaxValue));
    return "nil";
  }
  LuaModule& lua = plugin_.module;
  const std::string chunk = "return " + expression;
  Lua::State* sandbox = plugin_.createLuaStateRestricted();
  std::string out;
  bool made = false;
  {
    // Compiling the value is bounded as running it is.
    RunBound bound(lua, sandbox);
    int status = 0;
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
    made = status == 0 && literal(lua, sandbox, -1, 0, out);
  }
  // A value that gave way to an edit did nothing wrong; the run it is part
  // of stops with it.
  if (!made && !(bound_ != nullptr && bound_->interrupted())) {
    const char* problem = lua.lua_type(sandbox, -1) == Lua::kTypeString ? lua.lua_tolstring(sandbox, -1, nullptr) : "";
    System::Log::scriptW(scriptSource->shownName(), L"value of %s refused: %s", System::toWide(key).c_str(),
                         System::toWide(problem).c_str());
    if (std::strstr(problem, kTimeLimitMessage) != nullptr) reportScriptFailure(*this, problem);
  }
  if (!made) out = "nil";
  plugin_.releaseRestrictedState(sandbox, false);
  return out;
}

}  // namespace Plugin
