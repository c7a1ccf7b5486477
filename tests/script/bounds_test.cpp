// The bounds of script runs: the restricted state reads no file, loads
// source text only and holds a bounded amount of memory; every run, in a
// pooled or a restricted state, ends with a script error once its time is
// up, whatever the script does to catch it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "script/run_bounds.h"
#include "script_fixture.h"
#include "support/test_support.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

// A clock on which a second passes at every reading, so a time limit is
// reached after a few hook calls.
std::atomic<std::int64_t> g_fakeNow{0};
std::int64_t fastClock() { return g_fakeNow.fetch_add(1'000'000'000) + 1'000'000'000; }

class BoundsTest : public LanguageTest {
 protected:
  // The script-control filter, whose runs take a restricted state.
  std::shared_ptr<Effect::ScriptFilter> restricted() {
    auto effect = std::make_shared<Effect::ScriptFilter>(L"スクリプト制御");
    effect->createResource();
    effect->getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(GetParam());
    return effect;
  }
  std::wstring runRestricted(const std::string& source) { return runEffect(*restricted(), &source); }
};

TEST_P(BoundsTest, TheRestrictedStateReadsNoFileAndLoadsSourceTextOnly) {
  TestSupport::TempDir folder;
  const std::string path = (folder / "chunk.lua").string();
  TestSupport::writeFile(folder / "chunk.lua", "mes('read')");
  EXPECT_EQ(runRestricted("mes(tostring(dofile) .. tostring(loadfile))"), L"nilnil");
  // Source text still loads.
  EXPECT_EQ(runRestricted("local sent = false\n"
                          "local f = load(function() if sent then return nil end sent = true return 'return 1' end)\n"
                          "mes(loadstring('return 5')() + f())"),
            L"6");
  const std::string dumped = "local code = string.dump(function() mes('ran') end)\n";
  for (const std::string& attempt : {
           std::string("local f, e = loadstring(code) mes(tostring(f) .. ' ' .. e)"),
           std::string("local f, e = load(code) mes(tostring(f) .. ' ' .. e)"),
           std::string("local sent = false\n"
                       "local ok, f, e = pcall(load, function() if sent then return nil end sent = true return code end)\n"
                       "mes(tostring(f) .. ' ' .. tostring(e))"),
       }) {
    SCOPED_TRACE(attempt);
    const std::wstring said = runRestricted(dumped + attempt);
    EXPECT_THAT(System::toUtf8(said), HasSubstr("binary chunks are not accepted"));
    EXPECT_THAT(System::toUtf8(said), ::testing::Not(HasSubstr("ran")));
  }
  // Nor does the engine take a precompiled script as project code: one
  // written by a full state is refused with the same error.
  const std::string writer = "local f = io.open('" + path + ".out', 'wb') f:write(string.dump(loadstring(\"mes('ran')\"))) f:close()";
  runEffect(*prototype(writer, GetParam()));
  std::ifstream in(path + ".out", std::ios::binary);
  const std::string bytecode((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytecode.substr(0, 1), "\x1b");
  EXPECT_THAT(exceptionText([&] { runRestricted(bytecode); }), HasSubstr("binary chunks are not accepted"));
}

TEST_P(BoundsTest, TheRestrictedStatesMemoryIsBoundedWithAClearError) {
  TestSupport::LogCapture log;
  for (const std::string& hog : {
           std::string("local s = 'x' for i = 1, 28 do s = s .. s end"),
           std::string("local mb = 'x' for i = 1, 20 do mb = mb .. mb end\n"
                       "local t = {} while true do t[#t + 1] = mb .. #t end"),
       }) {
    SCOPED_TRACE(hog);
    EXPECT_EQ(exceptionText([&] { runRestricted(hog); }), Plugin::kMemoryLimitMessage);
  }
  bool logged = false;
  for (const auto& entry : log.ofType("SCRIPT")) logged = logged || entry.message == Plugin::kMemoryLimitMessage;
  EXPECT_TRUE(logged) << "the error is in the log";
  EXPECT_EQ(runRestricted("mes(#string.rep('x', 2^20))"), L"1048576") << "a state below the limit works";
  EXPECT_EQ(runEffect("local s = 'x' for i = 1, 28 do s = s .. s end mes(#s)", GetParam()), L"268435456")
      << "installed scripts keep their full state";
}

TEST_P(BoundsTest, EveryRunEndsWithAScriptErrorOnceItsTimeIsUp) {
  const Plugin::ScriptClock previous = Plugin::setScriptClock(&fastClock);
  struct Case {
    const char* what;
    const char* source;
  };
  const Case cases[] = {
      {"an endless loop", "while true do end"},
      {"a loop that catches the error", "while true do pcall(function() while true do end end) end"},
      {"a handler that loops", "while true do xpcall(function() while true do end end, function() while true do end end) end"},
      {"a coroutine that loops", "local co = coroutine.create(function() while true do end end)\n"
                                 "while true do coroutine.resume(co) end"},
      {"a callback of the library that loops", "while true do string.gsub('a', 'a', function() while true do end end) end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(exceptionText([&] { runRestricted(c.source); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_THAT(exceptionText([&] { runMovement(c.source, GetParam()); }), HasSubstr(Plugin::kTimeLimitMessage));
    EXPECT_EQ(runMovement("local n = 0 for i = 1, 1000 do n = n + 1 end return n", GetParam()), 1000)
        << "the pooled state serves the next run";
  }
  EXPECT_EQ(plugin(GetParam()).getDepth(), 0);
  Plugin::setScriptClock(previous);
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, BoundsTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
