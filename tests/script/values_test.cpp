// obj.getinfo, obj.getvalue, obj.getpoint and obj.interpolation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "edit/object.h"
#include "effect/movement.h"
#include "script/neighbours.h"
#include "script_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

// The chain of an object: an input, then an output that places the object
// at its own position (plus what the context carries).
class StandInEffect : public Effect::EffectBase {
 public:
  StandInEffect(Effect::EffectKind kind, float x, float scale) : EffectBase(L"stand-in", kind, Effect::kVideo), x_(x), scale_(scale) {}
  Effect::OutputView getOutputView(Render::RenderObject& context) override {
    Effect::OutputView view = context.getPlacementView();
    view.x += x_;
    view.scaleX *= scale_;
    return view;
  }
  std::shared_ptr<EffectBase> create() override { return nullptr; }

 private:
  float x_;
  float scale_;
};

std::shared_ptr<Edit::Object> placedObject(std::int32_t start, std::int32_t end, Effect::EffectKind firstKind, float x,
                                           float scale = 1) {
  auto object = std::make_shared<Edit::Object>(start, end, 0);
  object->effects.push_back(std::make_shared<StandInEffect>(firstKind, 0.0f, 1.0f));
  object->effects.push_back(std::make_shared<StandInEffect>(Effect::kOutput, x, scale));
  return object;
}

// Layer 3 (index 2) holds an object at x = 300; the others are empty.
class LayerAccess : public Plugin::ScriptRenderAccess {
 public:
  bool selectLayerObject(Render::RenderObject& context, std::int32_t layer) override {
    if (layer != 2) return false;
    context.currentObject = other;
    context.object = other;
    return true;
  }
  std::shared_ptr<Edit::Object> other = placedObject(0, 99, Effect::kInput, 300);
};

class ValueTest : public LanguageTest {
 protected:
  std::wstring runWith(const std::string& header, const std::string& code) {
    effect_ = prototype(header, GetParam());
    return runEffect(*effect_, &code);
  }
  std::shared_ptr<Effect::ScriptEffect> effect_;
};

TEST_P(ValueTest, GetinfoAnswersItsNames) {
  EXPECT_EQ(runWith("", "mes(type(obj.getinfo('clock')) .. ',' .. tostring(obj.getinfo('script_time') >= 0))"
                        "mes(',' .. obj.getinfo('script_path') .. ',' .. tostring(obj.getinfo('saving')))"
                        "mes(',' .. table.concat({obj.getinfo('image_max')}, 'x'))"),
            L"number,true,/nonexistent/,false,16384x16384");
  EXPECT_THAT(exceptionText([&] { runWith("", "obj.getinfo('Clock')"); }), HasSubstr("invalid get info name"));
}

TEST_P(ValueTest, GetvalueReadsParametersAtOtherTimes) {
  context.object->boundaries = {30};
  Render::SectionTime::set(context.section, *context.object, 0, 0);
  effect_ = prototype("--track0:Size,0,100,50", GetParam());
  Effect::LinearMove linear;
  Effect::EffectItemNumber& size = *effect_->getTrackItem(0);
  const std::string plain = "mes(obj.getvalue(0))";
  EXPECT_EQ(runEffect(*effect_, &plain), L"50");
  size.values = {0, 300, 990};
  size.movement = &linear;
  const std::string code =
      "mes(obj.getvalue(0, 0.5) .. ',' .. obj.getvalue('0', 0, 1) .. ',' .. obj.getvalue(0, 0, -1))"
      "mes(',' .. obj.getvalue('time') .. ',' .. obj.getvalue('time', 1.5) .. ',' .. obj.getvalue('time', 0, 1))"
      "mes(',' .. obj.getvalue('time', 0, -1) .. ',' .. string.format('%.3f', obj.getvalue('time', 0, 9)))";
  EXPECT_EQ(runEffect(*effect_, &code), L"15,30,99,0,1.5,1,3.3,3.300");
  auto run = effect_->getScriptSource()->plugin->createEffectInstance(*effect_, &context);
  run->setSceneChangeProgress(0.25f);
  run->executeEffect("mes(obj.getvalue('scenechange'))");
  EXPECT_EQ(run->getMessageText(), L"0.25");
}

TEST_P(ValueTest, GetvalueGivesTheObjectsOwnPlacement) {
  context.currentObject = placedObject(0, 99, Effect::kInput, 100, 2);
  context.ox = 7;
  context.zoomX = 3;
  EXPECT_EQ(runWith("", "mes(obj.getvalue('x') .. ',' .. obj.getvalue('zoom') .. ',' .. obj.getvalue('aspect'))"
                        "mes(',' .. obj.getvalue('alpha') .. ',' .. obj.getvalue('rz'))"),
            L"100,200,-0.5,1,0");
  EXPECT_EQ(context.ox, 7) << "the render object itself is not changed";
  EXPECT_THAT(exceptionText([&] { runWith("", "obj.getvalue('width')"); }), HasSubstr("invalid get value target"));

  // A filter object reads the object that its scope draws.
  auto owner = placedObject(0, 99, Effect::kInput, 40);
  context.currentObject = placedObject(0, 99, Effect::kFilter, 0);
  context.scopeObjects = std::make_shared<std::vector<std::shared_ptr<Edit::Object>>>(1, owner);
  EXPECT_EQ(runWith("", "mes(obj.getvalue('x'))"), L"40");
}

TEST_P(ValueTest, GetvalueOfAnotherLayer) {
  TestSupport::LogCapture log;
  LayerAccess layers;
  System::Installer rendering(Plugin::scriptNeighbours().render, &layers);
  EXPECT_EQ(runWith("", "mes(obj.getvalue('layer3.x') .. ',' .. obj.getvalue('layer 3 .x'))"
                        "mes(',' .. select('#', obj.getvalue('layer2.x')) .. select('#', obj.getvalue('layer0.x')))"
                        "mes(select('#', obj.getvalue('layerX.x')))"),
            L"300,300,000");
  std::vector<std::string> logged;
  for (const auto& entry : log.ofType("SCRIPT")) logged.push_back(entry.message);
  EXPECT_EQ(logged, std::vector<std::string>{"invalid layer parameter"});
}

TEST_P(ValueTest, GetpointReadsTheMovedItem) {
  item.values = {10, 20, 30};
  context.object->boundaries = {40};
  context.framePosition = 15;
  context.frame = 15;
  item.flags = Effect::EffectItemNumber::kStartFlag;
  const struct {
    const char* code;
    double expected;
  } cases[] = {
      {"return obj.getpoint(99)", 30},          {"return obj.getpoint(-1)", 10},
      {"return obj.getpoint('num')", 3},        {"return obj.getpoint('time', 0)", 0},
      {"return obj.getpoint('time', 1)", 40.0 / 30},
      {"return obj.getpoint('time', 2)", 99.0 / 30},
      {"return obj.getpoint('time')", 0.5},     {"return obj.getpoint('framerate')", 30},
      {"return obj.getpoint('index')", 15.0 / 40},
      {"return obj.getpoint('accelerate') and 1 or 0", 1},
      {"return obj.getpoint('decelerate') and 1 or 0", 0},
      {"local a, b = obj.getpoint(1, 0, 2) return a + b", 40},
      {"local place, size = obj.getpoint('link') return place * 10 + size", 1},
      {"return select('#', obj.getpoint(1, 0, 0))", 0},
      {"return obj.getpoint('timecontrol', 'time')", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(runMovement(c.code, GetParam()), c.expected) << c.code;
  const struct {
    const char* code;
    const char* error;
  } errors[] = {
      {"obj.getpoint('param')", "no set param"},
      {"obj.getpoint('where')", "invalid get point target"},
      {"obj.getpoint('timecontrol', 'frame')", "invalid get point timecontrol option"},
  };
  for (const auto& c : errors) {
    EXPECT_THAT(exceptionText([&] { runMovement(std::string(c.code) + " return 0", GetParam()); }),
                HasSubstr(c.error));
  }
  EXPECT_THAT(exceptionText([&] { runWith("", "obj.getpoint(0)"); }), HasSubstr("not movement script."));
  EXPECT_THAT(exceptionText([&] { runMovement("obj.getvalue('x')", GetParam()); }), HasSubstr("not effect script."));
}

// Far more results than the twenty free slots a Lua function starts with;
// run twice so that a damaged state shows in the second run.
TEST_P(ValueTest, GetpointGivesHundredsOfResults) {
  item.values = {10, 20, 30};
  const std::string many =
      "local total = 0 for round = 1, 3 do local t = {obj.getpoint(1, 0, 700)}"
      " for i = 1, #t do total = total + t[i] end total = total + #t * 1000 end"
      " return total + select('#', obj.getpoint(2, 5, 300))";
  for (int run = 0; run < 2; ++run) {
    EXPECT_DOUBLE_EQ(runMovement(many, GetParam()), 3 * (700 * 20 + 700 * 1000) + 300);
  }
  EXPECT_THAT(exceptionText([&] { runMovement("obj.getpoint(1, 0, 1000000) return 0", GetParam()); }),
              HasSubstr("too many results"));
  EXPECT_DOUBLE_EQ(runMovement("return obj.getpoint(0)", GetParam()), 10) << "the state is usable afterwards";
}

TEST_P(ValueTest, InterpolationRunsFromTheSecondToTheThirdPoint) {
  const struct {
    const char* code;
    const wchar_t* expected;
  } cases[] = {
      {"obj.interpolation(0, 0, 10, 20, 40)", L"10"},
      {"obj.interpolation(1, 0, 10, 20, 40)", L"20"},
      {"obj.interpolation(0.5, 0, 10, 10, 40)", L"10"},
      {"obj.interpolation(1, 0, 0, 1, 1, 2, 2, 3, 3)", L"2,2"},
      {"obj.interpolation(0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9)", L"1,2,3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runWith("", std::string("mes(table.concat({") + c.code + "}, ','))"), c.expected) << c.code;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, ValueTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
