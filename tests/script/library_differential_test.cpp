// The restricted state's library against the library it stands in for: the
// same chunk runs in a restricted state (through the script-control filter)
// and in a state of the same library as it comes (the base, table, string
// and math libraries opened the same way, nothing replaced), and every
// call's results or error message must be the same, under Lua 5.1 and
// LuaJIT alike: a table of edge cases, and patterns made at random from a
// fixed seed. Likewise a full state's load functions, which stand in for
// the library's so that compiling is bounded, against a state with every
// library opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "script_fixture.h"
#include "support/test_support.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

// Shows every value a call gave, escaping what is not printable ASCII, so
// that the text passes mes unchanged. It uses no function that the
// restricted state replaces.
constexpr char kShow[] =
    "local out = {}\n"
    "local function text(v)\n"
    "  local t = type(v)\n"
    "  if t == 'number' then return string.format('%.17g', v) end\n"
    "  if t ~= 'string' then return t == 'boolean' and tostring(v) or t end\n"
    "  local bytes = {}\n"
    "  for i = 1, #v do\n"
    "    local b = string.byte(v, i)\n"
    "    bytes[i] = (b < 32 or b > 126 or b == 92 or b == 34) and ('\\\\' .. b) or string.char(b)\n"
    "  end\n"
    "  return '\"' .. table.concat(bytes) .. '\"'\n"
    "end\n"
    "local function show(...)\n"
    "  local t = {}\n"
    "  for i = 1, select('#', ...) do t[i] = text((select(i, ...))) end\n"
    "  out[#out + 1] = table.concat(t, ',')\n"
    "end\n"
    "local function try(f, ...) show(pcall(f, ...)) end\n";

// Each case is the body of a function whose results, or error, are shown.
const char* const kCases[] = {
    // Positions and counts as the library reads them.
    "return string.find('b', 'b', 2^32 + 2)",
    "return string.find('bb', 'b', 2^31 + 1)",
    "return string.find('bb', 'b', -2^31 - 1)",
    "return string.find('bb', 'b', 1e300)",
    "return string.find('bb', 'b', 0/0)",
    "return string.find('abc', 'c', '-1')",
    "return string.find('abc', 'b', {})",
    "return string.match('abcabc', '(b)', 2^32 + 4)",
    "return string.gsub('aaa', 'a', 'b', 2^31)",
    "return string.gsub('aaa', 'a', 'b', 2^32 + 1)",
    "return string.gsub('aaa', 'a', 'b', -1)",
    "return string.gsub('aaa', 'a', 'b', '2')",
    "return string.gsub('aaa', 'a', 'b', 1e300)",
    // A zero byte ends a pattern; specials after it.
    "return string.find('a\\0b*', 'a\\0*')",
    "return string.find('xa\\0*', 'a\\0*')",
    "return string.find('a\\0*', 'a\\0b')",
    "return string.match('a\\0b', 'a\\0.')",
    "return string.gsub('a\\0b', '\\0', 'x')",
    "return string.find('a.b', '.\\0', 1, true)",
    // Nesting: LuaJIT stops at 200 nested matches, Lua 5.1 goes on.
    "return string.find(string.rep('a', 300), string.rep('a?', 198))",
    "return string.find(string.rep('a', 300), string.rep('a?', 199))",
    "return string.find(string.rep('a', 300), string.rep('a?', 200))",
    "return string.find(string.rep('a', 600), string.rep('a?', 500))",
    "return string.find(string.rep('a', 250) .. 'b', string.rep('a?', 250) .. 'b')",
    "return string.match(string.rep('ab', 300), string.rep('%w-', 250) .. '(b)')",
    "return string.gsub(string.rep('a', 300), string.rep('a*', 250), '-')",
    "return string.find(string.rep('ab', 120), string.rep('(a)b', 32))",
    "return string.find(string.rep('ab', 120), string.rep('(a)b', 33))",
    "return string.find('abc', string.rep('(', 40))",
    // Missing and wrong arguments, called by every kind of name.
    "local r = string.find() return r",
    "local r = string.find('x') return r",
    "local r = ('x'):find() return r",
    "local r = ('x'):match() return r",
    "local r = ('x'):gsub('x') return r",
    "local r = ('x'):gmatch() return r",
    "local r = string.gmatch() return r",
    "local r = string.gsub() return r",
    "local r = string.match(nil, 'x') return r",
    "local f = string.find local r = f() return r",
    "return pcall(string.find)",
    "return pcall(string.gsub, 'x', 'x', nil)",
    "return string.gsub('abc', '(b)', {b = {}})",
    "return string.gsub('abc', '%w', '%9')",
    "return string.gsub('abc', '(%w)', '%2')",
    "return string.gsub('abc', '%w', function() return {} end)",
    // gfind is Lua 5.1's gmatch, by any name.
    "return type(string.gfind), string.gfind == string.gmatch, getmetatable('').__index == string",
    "local t = {} for w in ('one two'):gfind('%a+') do t[#t + 1] = w end return unpack(t)",
    "local t = {} for k, v in string.gfind('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end return unpack(t)",
    "return getmetatable('').__index.gfind('xyz', '.')()",
    // string.rep
    "local r = string.rep() return r",
    "local r = string.rep('x') return r",
    "local r = ('x'):rep() return r",
    "return pcall(string.rep)",
    "return string.rep('x', 2^32 + 1)",
    "return string.rep('x', -2^31)",
    "return string.rep('ab', '3')",
    "return string.rep('ab', ' 0x3 ')",
    "return string.rep('ab', 2.9)",
    "return string.rep('ab', -2.9)",
    "return string.rep('', '3')",
    "return string.rep('', 1e6)",
    "return string.rep(12, 2)",
    "return string.rep('a', 3, ',')",
    "return string.rep('', 3, ',')",
    "return string.rep({}, 2)",
    "return string.rep('x', {})",
    "return string.rep('x', '3x')",
    // table.sort
    "local r = table.sort() return r",
    "local r = table.sort(5) return r",
    "return pcall(table.sort)",
    "local t = {3, 1, 2} table.sort(t, 5) return unpack(t)",
    "local t = {3, 1, 2} table.sort(t, false) return unpack(t)",
    "local t = {3, 1, 2} table.sort(t, nil) return unpack(t)",
    "local t = {3, 'x', 1} table.sort(t) return unpack(t)",
    "local t = {{}, {}} table.sort(t) return #t",
    "local t = {1, nil, 3} table.sort(t) return t[1], t[2], t[3]",
    "local t = {3, 1, 2} table.sort(t, function(a, b) error('order') end) return unpack(t)",
    "local t = {5, 4, 3, 2, 1, 0, 9, 8} table.sort(t, function(a, b) return a > b end) return unpack(t)",
    "local mt = {__lt = function(a, b) return a.v < b.v end}\n"
    "  local t = {} for i = 1, 20 do t[i] = setmetatable({v = (i * 7) % 20}, mt) end\n"
    "  table.sort(t) local r = {} for i = 1, 20 do r[i] = t[i].v end return unpack(r)",
    "local t = {} for i = 1, 2000 do t[i] = (i * 7919) % 2003 end table.sort(t)\n"
    "  local r = {} for i = 1, 2000, 97 do r[#r + 1] = t[i] end return unpack(r)",
    "local t = {} for i = 1, 300 do t[i] = tostring((i * 31) % 97) end table.sort(t) return table.concat(t, ' ')",
    // table.insert, table.remove, table.foreachi
    "local t = {} table.insert(t) return #t",
    "local t = {} table.insert(t, 1, 2, 3) return #t",
    "local t = {1, 2, 3} table.insert(t, 2, 'x') return unpack(t)",
    "local t = {1, 2, 3} table.insert(t, 10, 'x') return table.maxn(t), t[10]",
    "local t = {1, 2, 3} table.insert(t, -1, 'x') return table.maxn(t), t[-1], t[0], unpack(t)",
    "local t = {1, 2, 3} table.insert(t, '2', 'x') return unpack(t)",
    "local t = {1, 2, 3} table.insert(t, 2.5, 'x') return unpack(t)",
    "local t = {1, 2, 3} table.insert(t, nil, 'x') return unpack(t)",
    "local t = {1, 2, 3} table.insert(t, 'x', 1) return unpack(t)",
    "local t = {1, 2, 3} table.insert(t, nil) return #t",
    "table.insert(nil, 1)",
    "local r = table.insert() return r",
    "local t = {1, 2, 3} return table.remove(t), #t",
    "local t = {1, 2, 3} return table.remove(t, 1), unpack(t)",
    "local t = {} return table.remove(t)",
    "local t = {} return table.remove(t, 0)",
    "local t = {1, 2, 3} return table.remove(t, 0), #t",
    "local t = {1, 2, 3} return table.remove(t, 4), #t",
    "local t = {1, 2, 3} return table.remove(t, -1), #t",
    "local t = {1, 2, 3} return table.remove(t, '2'), unpack(t)",
    "local t = {1, 2, 3} return table.remove(t, 2^32 + 1), #t",
    "local t = {1, 2, 3} return table.remove(t, {})",
    "return table.remove(nil)",
    "return table.foreachi({1, 2, 3}, function(i, v) if v == 2 then return 'stop' .. i end end)",
    "return table.foreachi({1, 2}, 5)",
    "return table.foreachi(nil, print)",
    "return table.foreachi({10, 20}, math.max)",
    "local n = 0 table.foreachi({1, 2, 3}, function(i) n = n + i end) return n",
    // load and loadstring
    "return loadstring('return 1 + 1')()",
    "return loadstring('x x')",
    "return loadstring('x x', 'named')",
    "return loadstring('x x', '=named')",
    "local r = loadstring() return r",
    "return loadstring(5)",
    "return loadstring({})",
    "return loadstring('return ...', nil)",
    "return loadstring('return 1', 'n', 'b')",
    "return loadstring('return 1', {})",
    "local r = load() return r",
    "return load(5)",
    "local p = {'return ', '1', ' + 2'} local i = 0 return load(function() i = i + 1 return p[i] end)()",
    "return load(function() return {} end)",
    "return load(function() error('reader') end)",
    "return load(function() return nil end)",
    "local n = 0 return load(function() n = n + 1 if n == 1 then return '' end return 'return 5' end)",
    "local n = 0 return load(function() n = n + 1 if n == 1 then return 7 end end)",
    "return load('return 1')",
    "return load('return x', 'n', 't', {x = 7})()",
    "return load('return 1', 'n', 'b')",
    "return load('x x', 'n')",
    "return load(function() return nil end, {})",
    "return pcall(loadstring)",
    // xpcall
    "local r = xpcall() return r",
    "return xpcall(print)",
    "return pcall(xpcall, error, 5)",
    "return xpcall(function() error('e') end, function(e) return 'h:' .. e end)",
    "return xpcall(function() error('e', 2) end, function(e) return e end)",
    "return xpcall(function() error({}) end, function(e) return type(e) end)",
    "return xpcall(function() error('e') end, function(e) error('again') end)",
    "return xpcall(function(...) return select('#', ...), ... end, print, 1, 2)",
    "return xpcall(function() return 1, 2, 3 end, print)",
    "return xpcall(5, function(e) return 'h:' .. e end)",
    "return xpcall(function() local x return x.y end, function(e) return e, 'second' end)",
    "return xpcall(function() return xpcall(function() error('in') end, function() error('h') end) end, tostring)",
    "return pcall(xpcall)",
    // coroutines
    "local r = coroutine.wrap() return r",
    "return pcall(coroutine.wrap, print)",
    "return pcall(coroutine.wrap, 5)",
    "return coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)(1)",
    "local f = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end) f(1) return f(5)",
    "local f = coroutine.wrap(function() error('w') end) return f()",
    "local f = coroutine.wrap(function() error({}) end) local ok, e = pcall(f) return ok, type(e)",
    "local f = coroutine.wrap(function() error(42) end) return f()",
    "local f = coroutine.wrap(function() error('w', 2) end) return f()",
    "local f = coroutine.wrap(function() end) f() return f()",
    "return pcall(coroutine.wrap(function() error('w') end))",
    "local co = coroutine.create(function() error('x') end) return coroutine.resume(co)",
    "return coroutine.resume(5)",
    "local r = coroutine.resume() return r",
    "local co = coroutine.create(function() end) coroutine.resume(co) return coroutine.resume(co)",
    "local co = coroutine.create(function(...) return ... end) return coroutine.resume(co, 1, 2, 3)",
    "local co co = coroutine.create(function() return coroutine.resume(co) end) return coroutine.resume(co)",
    "return coroutine.wrap(function() return coroutine.status(coroutine.running()) end)()",
    "local f = coroutine.wrap(function(...) coroutine.yield(select('#', ...)) end) return f(nil, nil)",
};

// A chunk that runs each case and passes what it showed to mes.
std::string edgeCases() {
  std::string source = kShow;
  source += "local cases = {\n";
  for (const char* body : kCases) source += "function()\n" + std::string(body) + "\nend,\n";
  source += "}\nfor i = 1, #cases do out[#out + 1] = '#' .. i try(cases[i]) end\nmes(table.concat(out, '\\n'))\n";
  return source;
}

// A Lua string literal of any bytes.
std::string literal(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b > 126 || c == '"' || c == '\\') {
      out.append("\\").append(std::to_string(b));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Patterns of the pieces a pattern is made of, malformed ones too, with at
// most three repetitions each (so that backtracking stays short), and texts
// of the characters they match.
class PatternMaker {
 public:
  explicit PatternMaker(std::uint32_t seed) : random_(seed) {}

  std::string pattern() {
    static const char* const kAtoms[] = {
        "a", "b", ".", "%a", "%d", "%s", "%w", "%p", "%g", "%G", "%A", "%z", "%x", "%u", "%l", "%c", "[ab]",
        "[^a]", "[a-c]", "[%a_]", "[]]", "[^]a]", "[%]]", "%.", "%%", "%(", "", "\xe9",
        "[\xe0-\xff]", "(", ")", "()", "%b()", "%bab", "%f[%w]", "%f[%W]", "%1", "%2", "%0", "[", "%", "$", "^",
        "-", "[a-", "%f", "%b",
    };
    static const char* const kRepeats[] = {"*", "+", "-", "?"};
    std::string p = pick(4) == 0 ? "^" : "";
    int repeats = 0;
    const int items = 1 + pick(6);
    for (int i = 0; i < items; ++i) {
      // The empty atom stands for a zero byte.
      const char* atom = kAtoms[pick(std::size(kAtoms))];
      p += *atom == '\0' ? std::string(1, '\0') : std::string(atom);
      if (repeats < 3 && pick(3) == 0) {
        p += kRepeats[pick(std::size(kRepeats))];
        ++repeats;
      }
    }
    if (pick(5) == 0) p += "$";
    return p;
  }

  std::string text() {
    static const char kCharacters[] = "aab()_ 1.%\xe9\x01";
    std::string s;
    const int length = pick(11);
    for (int i = 0; i < length; ++i) s += pick(12) == 0 ? '\0' : kCharacters[pick(sizeof(kCharacters) - 1)];
    return s;
  }

 private:
  int pick(std::size_t n) { return static_cast<int>(random_() % n); }
  std::mt19937 random_;
};

// A chunk with seven calls of every pattern on its text.
std::string randomPatterns(std::uint32_t seed, int count) {
  PatternMaker maker(seed);
  std::string source = kShow;
  source += "local cases = {\n";
  for (int i = 0; i < count; ++i) source.append("{").append(literal(maker.text())).append(", ").append(literal(maker.pattern())).append("},\n");
  source +=
      "}\n"
      "local function each(s, p)\n"
      "  local t, n = {}, 0\n"
      "  for a, b in string.gmatch(s, p) do\n"
      "    n = n + 1 t[n] = tostring(a) .. '|' .. tostring(b) if n > 20 then break end\n"
      "  end\n"
      "  return table.concat(t, ' ')\n"
      "end\n"
      "for i = 1, #cases do\n"
      "  local s, p = cases[i][1], cases[i][2]\n"
      "  out[#out + 1] = '#' .. i\n"
      "  try(string.find, s, p) try(string.find, s, p, -3) try(string.match, s, p) try(string.match, s, p, 2)\n"
      "  try(each, s, p) try(string.gsub, s, p, '<%0%1>') try(string.gsub, s, p, {a = 'A', [''] = false}, 2)\n"
      "end\n"
      "mes(table.concat(out, '\\n'))\n";
  return source;
}

// A state of the library as it comes, with mes keeping what it is given:
// the libraries of a restricted state, or all of them.
class StockState {
 public:
  enum class Libraries { Restricted, All };
  explicit StockState(Plugin::LuaBase& plugin, Libraries opened = Libraries::Restricted) : lua_(plugin.module) {
    lua_.loadModule(plugin.libraryFileName);
    state_ = lua_.luaL_newstate();
    if (opened == Libraries::All) {
      lua_.luaL_openlibs(state_);
      run("function mes(s) shown = s end");
      return;
    }
    const struct {
      Plugin::Lua::CFunction open;
      const char* name;
    } libraries[] = {
        {lua_.luaopen_base, ""}, {lua_.luaopen_table, "table"}, {lua_.luaopen_string, "string"},
        {lua_.luaopen_math, "math"},
    };
    for (const auto& library : libraries) {
      lua_.lua_pushcclosure(state_, library.open, 0);
      lua_.lua_pushstring(state_, library.name);
      lua_.lua_call(state_, 1, 0);
    }
    run("function mes(s) shown = s end");
  }
  ~StockState() { lua_.lua_close(state_); }
  StockState(const StockState&) = delete;
  StockState& operator=(const StockState&) = delete;

  // What the chunk passed to mes, or its error.
  std::string run(const std::string& source) {
    if (lua_.luaL_loadstring(state_, source.c_str()) != 0 || lua_.lua_pcall(state_, 0, 0, 0) != 0) {
      std::string error = lua_.lua_tolstring(state_, -1, nullptr);
      lua_.lua_settop(state_, 0);
      return "error: " + error;
    }
    lua_.lua_getfield(state_, Plugin::Lua::kGlobalsIndex, "shown");
    const char* shown = lua_.lua_tolstring(state_, -1, nullptr);
    std::string out = shown != nullptr ? shown : "";
    lua_.lua_settop(state_, 0);
    return out;
  }

 private:
  Plugin::LuaModule& lua_;
  Plugin::Lua::State* state_ = nullptr;
};

class LibraryDifferentialTest : public LanguageTest {
 protected:
  std::string runRestricted(const std::string& source) {
    auto effect = std::make_shared<Effect::ScriptFilter>(L"スクリプト制御");
    effect->createResource();
    effect->getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(GetParam());
    return System::toUtf8(runEffect(*effect, &source));
  }

  // The two texts line by line: the first lines that differ, each with the
  // case it belongs to.
  static void expectSame(const std::string& stock, const std::string& ours) {
    std::istringstream a(stock);
    std::istringstream b(ours);
    std::string lineA;
    std::string lineB;
    std::string current;
    int differences = 0;
    while (std::getline(a, lineA)) {
      if (!std::getline(b, lineB)) lineB = "(nothing)";
      if (lineA.starts_with("#")) current = lineA;
      if (lineA != lineB && ++differences <= 12) {
        ADD_FAILURE() << current << "\n  stock: " << lineA << "\n  ours:  " << lineB;
      }
    }
    if (std::getline(b, lineB)) ADD_FAILURE() << "more lines than stock: " << lineB;
    EXPECT_EQ(differences, 0);
  }
};

TEST_P(LibraryDifferentialTest, EdgeCasesAnswerAsTheLibraryInUse) {
  StockState stock(plugin(GetParam()));
  const std::string source = edgeCases();
  const std::string expected = stock.run(source);
  ASSERT_GT(expected.size(), 2000u) << expected;
  expectSame(expected, runRestricted(source));
}

TEST_P(LibraryDifferentialTest, RandomPatternsAnswerAsTheLibraryInUse) {
  StockState stock(plugin(GetParam()));
  for (const std::uint32_t seed : {20261215u, 7u}) {
    SCOPED_TRACE(seed);
    const std::string source = randomPatterns(seed, 3000);
    const std::string expected = stock.run(source);
    ASSERT_GT(expected.size(), 50000u) << expected.substr(0, 300);
    expectSame(expected, runRestricted(source));
  }
}

// The full state's load functions, which compile within the run's bound,
// against the library's own: chunks long enough to be read in many
// pieces, files of every kind the library reads (and ones it cannot),
// precompiled chunks (which a full state takes) and require's search.
TEST_P(LibraryDifferentialTest, TheFullStatesLoadFunctionsAnswerAsTheLibrarysOwn) {
  TestSupport::TempDir folder;
  const std::string lines = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "local v" + std::to_string(i % 150) + " = " + std::to_string(i) + "\n";
    return text;
  }();
  const std::pair<const char*, std::string> files[] = {
      {"good.lua", "return 6 * 7, ..."},
      {"hash.lua", "#!/usr/bin/lua\nreturn 5"},
      {"hashbad.lua", "#!/x\nreturn 1 +"},
      {"hashonly.lua", "# nothing else"},
      {"bad.lua", "\n\nx x"},
      {"long.lua", lines + "return 'long', v7"},
      {"longbad.lua", lines + "return +"},
      {"raises.lua", "error('raised')"},
      {"empty.lua", ""},
  };
  for (const auto& [name, bytes] : files) TestSupport::writeFile(folder / name, bytes);
  std::filesystem::create_directory(folder / "dir.lua");
  const std::string dir = folder.path().string();
  std::string source = kShow;
  source +=
      "local dir = " + literal(dir) + "\n" +
      "local function dumped(prefix, name)\n"
      "  local f = io.open(dir .. '/' .. name, 'wb') f:write(prefix .. string.dump(function(...) return 9, ... end)) "
      "f:close()\n"
      "end\n"
      "dumped('', 'binary.lua') dumped('#!/x\\n', 'hashbinary.lua')\n"
      "local function path(name) return dir .. '/' .. name end\n"
      "local cases = {\n";
  const char* const cases[] = {
      "return loadstring('return 1 + 1')()",
      "return loadstring(string.dump(function() return 7 end))()",
      "return loadstring('#x\\nreturn 1')",
      "return loadstring(string.rep(' ', 700) .. 'return 1 +')",
      "return loadstring(string.rep('\\n', 500) .. 'x x', '=many lines')",
      "return loadstring('return \"' .. string.rep('x', 1000) .. '\"')()",
      "return loadstring('--[[' .. string.rep('y', 700) .. ']] return 2')()",
      "return loadstring('return 1', nil)",
      "return loadstring()",
      "local p = {string.rep(' ', 600), 'return 3', ' + 4'} local i = 0\n"
      "return load(function() i = i + 1 return p[i] end)()",
      "local d = string.dump(function() return 8 end) local i = 0\n"
      "return load(function() i = i + 1 if i <= #d then return d:sub(i, i) end end)()",
      "return load(function() return string.rep('\\n', 400) .. 'x x' end)",
      "local p = {'return ', '', 'x'} local i = 0 return load(function() i = i + 1 return p[i] end)",
      "return load(function() return {} end)",
      "return load(string.dump(function() return 7 end), 'n', 'b')",
      "return load('return x', 'n', 't', {x = 5})",
      "return loadfile(path('good.lua'))(1, 2)",
      "return loadfile(path('hash.lua'))()",
      "return loadfile(path('hashbad.lua'))",
      "return loadfile(path('hashonly.lua'))()",
      "return loadfile(path('bad.lua'))",
      "return loadfile(path('long.lua'))()",
      "return loadfile(path('longbad.lua'))",
      "return loadfile(path('binary.lua'))()",
      "return loadfile(path('hashbinary.lua'))()",
      "return loadfile(path('empty.lua'))()",
      "return loadfile(path('missing.lua'))",
      "return loadfile(path('dir.lua'))",
      "return loadfile({})",
      "return loadfile(path('good.lua'), 'b')",
      "return loadfile(path('binary.lua'), 't')",
      "return loadfile(path('good.lua'), nil, {})",
      "return dofile(path('good.lua'), 'ignored')",
      "return dofile(path('long.lua'))",
      "return dofile(path('bad.lua'))",
      "return dofile(path('raises.lua'))",
      "return dofile(path('missing.lua'))",
      "return dofile(path('dir.lua'))",
      "return dofile(path('binary.lua'))",
      "return dofile({})",
      "package.path = dir .. '/?.lua' package.cpath = '' package.loaded.good = nil return require('good')",
      "package.path = dir .. '/?.lua' package.cpath = '' return require('long')",
      "package.path = ';;' .. dir .. '/none/?.lua;' .. dir .. '/?.lua' package.cpath = '' return require('nothere')",
      "package.path = dir .. '/?.lua' package.cpath = '' return require('bad')",
      "package.path = dir .. '/?.lua' package.cpath = '' return require('dir')",
      "package.path = dir .. '/?.lua' package.cpath = '' return require('raises')",
      "package.path = dir .. '/?.lua' package.cpath = '' return require('binary')",
      "package.path = {} package.cpath = '' return require('other')",
      "package.path = 5 package.cpath = '' return require('other2')",
      "local kept = package package = nil kept.path = dir .. '/?.lua' kept.cpath = '' "
      "local r = {pcall(require, 'empty')} package = kept return unpack(r)",
  };
  for (const char* body : cases) source += "function()\n" + std::string(body) + "\nend,\n";
  source += "}\nfor i = 1, #cases do out[#out + 1] = '#' .. i try(cases[i]) end\nmes(table.concat(out, '\\n'))\n";
  StockState stock(plugin(GetParam()), StockState::Libraries::All);
  const std::string expected = stock.run(source);
  ASSERT_GT(expected.size(), 2000u) << expected;
  expectSame(expected, System::toUtf8(runEffect(source, GetParam())));
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, LibraryDifferentialTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
