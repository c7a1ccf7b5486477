// What restricted code may take: the images, copies and text its calls
// make outside the Lua heap count against its state's memory limit for as
// long as they live, and restricted runs that draw other objects nest only
// so deep, whichever library runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "edit/object.h"
#include "script/neighbours.h"
#include "script/run_bounds.h"
#include "script_gpu_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"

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

// An input of a 2 x 2 plane.
class PlaneInput : public Effect::EffectBase {
 public:
  PlaneInput() : EffectBase(L"plane input", Effect::kInput, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<PlaneInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject&) override {
    return ScriptGpuTest::solid(2, 2, {0, 1, 0, 1});
  }
};

// A filter whose restricted script draws layer 2 with its filters: the
// object on layer 2 holds this filter, so each run nests another.
class SelfDrawingFilter : public Effect::EffectBase {
 public:
  explicit SelfDrawingFilter(const char* language)
      : EffectBase(L"self drawing", Effect::kFilter, Effect::kVideo), script(restrictedFilter(language)) {}
  std::shared_ptr<EffectBase> create() override { return nullptr; }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    ++runs;
    return script->runScript(context, std::move(image), "obj.load('layer', 2, true)", "SelfDrawingFilter");
  }
  std::shared_ptr<Effect::ScriptFilter> script;
  int runs = 0;
};

class SelfDrawingLayer : public Plugin::ScriptRenderAccess {
 public:
  explicit SelfDrawingLayer(const char* language) : filter(std::make_shared<SelfDrawingFilter>(language)) {
    object->effects = {std::make_shared<PlaneInput>(), filter};
  }
  bool selectLayerObject(Render::RenderObject& context, std::int32_t layer) override {
    if (layer != 1) return false;
    context.currentObject = object;
    return true;
  }
  std::shared_ptr<SelfDrawingFilter> filter;
  std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>(0, 99, 1);
};

TEST_P(RestrictedLimitsTest, RestrictedRunsThatDrawOtherObjectsNestOnlySoDeep) {
  TestSupport::LogCapture log;
  SelfDrawingLayer layer(GetParam());
  System::Installer rendering{Plugin::scriptNeighbours().render, &layer};
  EXPECT_EQ(runRestricted("obj.load('layer', 2, true) mes('drawn')"), L"drawn");
  // The outer run and three nested ones; the fifth state is refused.
  EXPECT_EQ(layer.filter->runs, static_cast<int>(Plugin::LuaBase::kMaxDepth));
  int refused = 0;
  for (const auto& entry : log.ofType("WARN"))
    refused += entry.message.find("lua recursive call limit exceeded.") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refused, 1);
  // Every state was given back: the next run nests as deep again.
  layer.filter->runs = 0;
  EXPECT_EQ(runRestricted("obj.load('layer', 2, true) mes('again')"), L"again");
  EXPECT_EQ(layer.filter->runs, static_cast<int>(Plugin::LuaBase::kMaxDepth));
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, RestrictedLimitsTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
