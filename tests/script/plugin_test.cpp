// The script service, the library loading, the state pool with its nesting
// limit, the restricted state and faults inside the library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "script_fixture.h"
#include "support/test_support.h"
#include "system/service.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

TEST(ScriptServiceTest, RegistersBothPluginsAndFindsThemByExactName) {
  TestSupport::LogCapture log;
  ScriptFixture fixture;
  std::vector<std::string> registered;
  for (const auto& entry : log.entries()) {
    if (entry.tag == "Plugin::ScriptService::registerPlugin") registered.push_back(entry.message);
  }
  EXPECT_EQ(registered, (std::vector<std::string>{"register script plugin [Lua5.1.4]",
                                                  "register script plugin [LuaJIT2.1]"}));
  auto& service = *Plugin::ScriptService::Get();
  EXPECT_EQ(service.findScriptPlugin(nullptr), service.findScriptPlugin("luaJIT"));
  EXPECT_EQ(service.findScriptPlugin("lua")->languageName, "lua");
  const std::string text = exceptionText([&] { service.findScriptPlugin("LuaJIT"); });
  EXPECT_THAT(text, HasSubstr("not found script plugin.\n\n[Note]\nLuaJIT\n\n[Place]\n"
                              "Plugin::ScriptService::findScriptPlugin()"));
  EXPECT_FALSE(ScriptFixture::plugin("lua").module.isLoaded()) << "nothing is loaded before the first script";
}

// A plugin whose library is not a Lua library (or is missing).
class ForeignPlugin : public Plugin::LuaBase {
 public:
  explicit ForeignPlugin(std::wstring library) : LuaBase(L"foreign", "foreign", std::move(library)) {}
};

TEST(LuaModuleTest, ALibraryWithoutTheEntryPointsIsFreedAndTriedAgain) {
  ForeignPlugin plugin(L"libm.so.6");
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::lock_guard<std::recursive_mutex> hold(plugin.mutex);
    const std::string text = exceptionText([&] { plugin.createLuaState(); });
    EXPECT_THAT(text, HasSubstr("GetProcAddress() failed."));
    EXPECT_THAT(text, HasSubstr("Plugin::LuaModule::loadModule()"));
    EXPECT_FALSE(plugin.module.isLoaded());
    EXPECT_EQ(plugin.getDepth(), 0);
    EXPECT_EQ(plugin.getPoolSize(), 0u);
  }
  ForeignPlugin missing(L"libtavren-no-such-library.so");
  std::lock_guard<std::recursive_mutex> hold(missing.mutex);
  EXPECT_THAT(exceptionText([&] { missing.createLuaState(); }), HasSubstr("LoadLibrary() failed."));
}

TEST_P(LanguageTest, RunsAtOneDepthShareOneStateAndItsGlobals) {
  Plugin::LuaBase& lua = plugin(GetParam());
  for (int i = 0; i < 100; ++i) runMovement("return 1", GetParam());
  EXPECT_EQ(lua.getPoolSize(), 1u);
  EXPECT_EQ(lua.getDepth(), 0);
  runMovement("kept = 42 return 0", GetParam());
  EXPECT_EQ(runMovement("return kept", GetParam()), 42);
  const char* other = std::string(GetParam()) == "lua" ? "luaJIT" : "lua";
  EXPECT_EQ(runMovement("return kept or -1", other), -1) << "the other plugin has states of its own";
}

TEST_P(LanguageTest, NestedRunsStopAtTheFifthLevelAndRestoreTheCurrentInstance) {
  Plugin::LuaBase& lua = plugin(GetParam());
  // Read by value: GCC's undefined-behaviour checker misreads a reference
  // to another file's thread-local variable once the linker has turned its
  // address into a plain offset.
  const auto current = [] { return Plugin::currentInstance; };
  std::vector<std::unique_ptr<Effect::MovementScriptInstance>> runs;
  for (int level = 0; level < 4; ++level) {
    runs.push_back(lua.createMovementInstance(movement, item, context.section, context));
    EXPECT_EQ(current(), dynamic_cast<Plugin::ScriptPluginInstance*>(runs.back().get()));
    EXPECT_EQ(lua.getDepth(), level + 1);
  }
  EXPECT_THAT(exceptionText([&] { lua.createMovementInstance(movement, item, context.section, context); }),
              HasSubstr("lua recursive call limit exceeded."));
  EXPECT_EQ(lua.getPoolSize(), 4u);
  EXPECT_EQ(lua.getDepth(), 4);
  EXPECT_EQ(runs.back()->executeMovement("return 7"), 7) << "the outer runs are unaffected";
  while (!runs.empty()) {
    runs.pop_back();
    EXPECT_EQ(current(),
              runs.empty() ? nullptr : dynamic_cast<Plugin::ScriptPluginInstance*>(runs.back().get()));
  }
  EXPECT_EQ([] { return Plugin::currentModule; }(), nullptr);
  EXPECT_EQ(lua.getDepth(), 0);
}

TEST_P(LanguageTest, TheScriptControlFilterRunsInARestrictedStateOfItsOwn) {
  auto effect = std::make_shared<Effect::ScriptFilter>(L"スクリプト制御");
  effect->createResource();
  effect->getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(GetParam());
  const std::string probe =
      "mes(tostring(io) .. tostring(os) .. tostring(package) .. tostring(debug) .. tostring(require))"
      "mes(type(string.format) .. type(table.insert) .. type(math.floor) .. type(obj.rand))";
  EXPECT_EQ(runEffect(*effect, &probe), L"nilnilnilnilnilfunctionfunctionfunctionfunction");
  EXPECT_EQ(plugin(GetParam()).getPoolSize(), 0u) << "the pool is not used";
  EXPECT_EQ(plugin(GetParam()).getDepth(), 0);
  // The state is closed with the run: nothing carries over.
  const std::string set = "kept = 1";
  const std::string get = "mes(tostring(kept))";
  runEffect(*effect, &set);
  EXPECT_EQ(runEffect(*effect, &get), L"nil");
}

TEST(ConcurrencyTest, ThreadsRunScriptsOfBothPluginsAtOnce) {
  ScriptFixture fixture;
  const auto work = [&fixture](const char* language, int seed, double* sum) {
    for (int i = 0; i < 200; ++i) {
      auto run = ScriptFixture::plugin(language).createMovementInstance(fixture.movement, fixture.item,
                                                                        fixture.context.section, fixture.context);
      *sum += run->executeMovement("local t = {} for k = 1, 50 do t[k] = k end return #t + " + std::to_string(seed));
    }
  };
  double sums[3] = {0, 0, 0};
  std::thread a(work, "lua", 1, &sums[0]);
  std::thread b(work, "luaJIT", 2, &sums[1]);
  std::thread c(work, "luaJIT", 3, &sums[2]);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(sums[0], 200 * 51);
  EXPECT_EQ(sums[1], 200 * 52);
  EXPECT_EQ(sums[2], 200 * 53);
  EXPECT_EQ(ScriptFixture::plugin("luaJIT").getDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, LanguageTest, ::testing::Values("lua", "luaJIT"));

TEST(FaultTest, AFaultInsideTheLibraryBecomesAStructuredExceptionAndTheStateIsReplaced) {
  TestSupport::LogCapture log;
  ScriptFixture fixture;
  const std::string text = exceptionText([&] {
    fixture.runMovement("local ffi = require('ffi') return ffi.cast('int*', 0)[0]", "luaJIT");
  });
  EXPECT_THAT(text, HasSubstr("lua.pcall() structured exception\n\n[Note]\nCode: 0xC0000005"));
  EXPECT_THAT(text, HasSubstr("[Place]\nPlugin::LuaInstance::executeMovement()"));
  Plugin::LuaBase& lua = ScriptFixture::plugin("luaJIT");
  EXPECT_EQ(lua.getDepth(), 0);
  EXPECT_EQ(fixture.runMovement("return 5", "luaJIT"), 5) << "a new state serves the next run";
  EXPECT_EQ(lua.getPoolSize(), 1u);
}

}  // namespace
}  // namespace ScriptTest
