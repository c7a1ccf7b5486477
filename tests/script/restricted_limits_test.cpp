// What restricted code may take: the images, copies and text its calls
// make outside the Lua heap count against its state's memory limit for as
// long as they live, whichever library runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/run_bounds.h"
#include "script_gpu_fixture.h"
#include "support/test_support.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

// The script-control filter, whose runs take a restricted state.
std::shared_ptr<Effect::ScriptFilter> restrictedFilter(const char* language) {
  auto effect = std::make_shared<Effect::ScriptFilter>(L"スクリプト制御");
  effect->createResource();
  effect->getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(language);
  return effect;
}

class RestrictedLimitsTest : public ScriptGpuTest {
 protected:
  std::wstring runRestricted(const std::string& source) { return run(*restrictedFilter(GetParam()), source); }
};

TEST_P(RestrictedLimitsTest, WhatRestrictedCodeMakesOutsideItsHeapCountsAgainstItsMemory) {
  struct Case {
    const char* what;
    const char* source;
  };
  // 6000 x 6000 working-format pixels pass the limit alone, 3000 x 3000
  // four times together, and 2^25 characters with their wide copy.
  const Case cases[] = {
      {"one image", "obj.load('plane', 6000, 6000)"},
      {"images held together",
       "obj.load('plane', 3000, 3000) obj.copybuffer('tmp', 'obj') obj.copybuffer('cache:a', 'obj')\n"
       "obj.copybuffer('cache:b', 'obj')"},
      {"a draw target", "obj.setoption('drawtarget', 'tempbuffer', 6000, 6000)"},
      {"the message text", "local s = 'x' for i = 1, 25 do s = s .. s end mes(s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(exceptionText([&] { runRestricted(c.source); }), HasSubstr(Plugin::kMemoryLimitMessage));
    buffers.clear();
  }
  // What the code let go no longer counts: 40 planes of 8 MB and their
  // copies, one at a time, stay below the limit; so do pieces of text.
  EXPECT_EQ(runRestricted("for i = 1, 40 do obj.load('plane', 1000, 1000) obj.copybuffer('cache:' .. i % 2, 'obj') end\n"
                          "mes(obj.w)"),
            L"1000");
  EXPECT_EQ(runRestricted("local s = string.rep('x', 2^20) for i = 1, 10 do mes(s) end").size(), 10u << 20);
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, RestrictedLimitsTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
