// The obj fields written before an effect run and read back after it, and
// the script variables of declared parameters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "effect/effect_items.h"
#include "script/neighbours.h"
#include "script_fixture.h"
#include "support/test_support.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

struct Scale {
  float x, y, z;
};

class ObjFieldsTest : public LanguageTest {
 protected:
  Scale runOn(Scale scale, const std::string& source) {
    context.zoomX = scale.x;
    context.zoomY = scale.y;
    context.zoomZ = scale.z;
    message = runEffect(source, GetParam());
    return {context.zoomX, context.zoomY, context.zoomZ};
  }
  std::wstring message;
};

void expectScale(Scale actual, Scale expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST_P(ObjFieldsTest, ZoomAndAspectRoundTripAndApply) {
  expectScale(runOn({2, 1, 1}, "mes(obj.zoom .. ',' .. obj.aspect)"), {2, 1, 1});
  EXPECT_EQ(message, L"2,-0.5");
  expectScale(runOn({2, 1, 1}, "obj.zoom = 3"), {3, 1.5f, 1.5f});
  expectScale(runOn({1, 1, 1}, "obj.aspect = 0.5"), {0.5f, 1, 1});
  expectScale(runOn({1, 1, 1}, "obj.aspect = -0.5"), {1, 0.5f, 1});
  expectScale(runOn({0, 0, 0}, "obj.zoom = 2"), {2, 2, 0});
}

TEST_P(ObjFieldsTest, TimingAndPlacementFields) {
  context.scene->rate = 30;
  context.scene->scale = 1;
  context.object->start = 10;
  context.object->end = 69;
  context.frame = 25;
  context.framePosition = 25;
  context.frameShift = 5;
  context.layer = 2;
  context.index = 1;
  context.num = 4;
  context.ox = 3;
  context.alpha = 0.5f;
  runOn({1, 1, 1},
        "mes(table.concat({obj.frame, obj.time, obj.totalframe, obj.totaltime, obj.framerate, obj.layer, obj.index,"
        " obj.num, obj.x, obj.ox, obj.alpha, obj.w}, ','))"
        "obj.ox = obj.ox + 1 obj.rz = 45 obj.alpha = 0.25 obj.x = 99 obj.layer = 9");
  EXPECT_EQ(message, L"10,0.33333333333333,55,1.8333333333333,30,3,1,4,0,3,0.5,0");
  EXPECT_FLOAT_EQ(context.ox, 4);
  EXPECT_FLOAT_EQ(context.rz, 45);
  EXPECT_FLOAT_EQ(context.alpha, 0.25f);
  EXPECT_EQ(context.layer, 2) << "fields other than the placement are not read back";
}

TEST_P(ObjFieldsTest, ACameraScriptSeesTheTimingFieldsOnlyAndChangesNothing) {
  auto camera = std::make_shared<Effect::CameraScript>(L"camera");
  camera->createResource();
  camera->setScript({L"camera", "mes(tostring(obj.frame) .. ',' .. tostring(obj.x)) obj.ox = 5"}, L"", nullptr,
                    GetParam());
  message = runEffect(*camera);
  EXPECT_EQ(message, L"0,nil");
  EXPECT_FLOAT_EQ(context.ox, 0);
}

TEST_P(ObjFieldsTest, ReplacingObjFailsTheNextExchange) {
  EXPECT_THAT(exceptionText([&] { runEffect("obj = 1", GetParam()); }), HasSubstr("obj table not defined"));
  // The next run of the same state starts without the obj table as well.
  EXPECT_THAT(exceptionText([&] { runEffect("", GetParam()); }), HasSubstr("obj table not defined"));
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, ObjFieldsTest, ::testing::Values("lua", "luaJIT"));

TEST_P(LanguageTest, DeclaredParametersBecomeFieldsAndChunkVariables) {
  const std::string header =
      "--track0:Size,0,100,50\n"
      "--track@speed:Speed,0,10,2.5\n"
      "--check0:Shadow,1\n"
      "--dialog:On/chk,flag=1;Count,count=3;Name,name=\"a\\\"b\"\n"
      "--color@white:White,ffffff\n"
      "--color@none:None,nil\n"
      "--text@message:Message,line\n"
      "--value@list:List,{1,2,3}\n"
      "--select@mode:Mode=1,A=0,B=1\n"
      "--file@path:Path\n";
  // The prototype lives while its instance runs: their shared resource
  // points at its declarations.
  const auto declared = prototype(header, GetParam());
  auto effect = instanceOf(*declared);
  auto& text = static_cast<Effect::EffectItemText&>(*effect->findVariable("@local message"));
  text.value = L"first\r\nsecond\"quoted\\";
  auto& name = static_cast<Effect::EffectItemString&>(*effect->findVariable("name"));
  EXPECT_EQ(name.value, L"a\\\"b") << "the header's own escape stays for Lua to read";
  static_cast<Effect::EffectItemFile&>(*effect->findVariable("@local path")).path = L"C:\\dir\\a.png";
  const std::string probe =
      "mes(table.concat({obj.track0, speed, tostring(obj.check0), flag, count, name, white, tostring(none), "
      "message, #list, mode, path}, '|'))";
  EXPECT_EQ(runEffect(*effect, &probe),
            L"50|2.5|true|1|3|a\"b|16777215|nil|first\nsecond\"quoted\\|3|1|C:\\dir\\a.png");
  const std::string& chunk = Plugin::LuaInstance::variablesChunk();
  EXPECT_THAT(chunk, HasSubstr("local speed=2.500000;"));
  EXPECT_THAT(chunk, HasSubstr("local white=16777215.000000;"));
  EXPECT_THAT(chunk, HasSubstr("local none=nil;"));
  EXPECT_THAT(chunk, HasSubstr("flag=1;"));
  EXPECT_THAT(chunk, HasSubstr("local message=\"first\\nsecond\\\"quoted\\\\\";"));
  EXPECT_THAT(chunk, HasSubstr("local list={1,2,3};"));
  EXPECT_EQ(chunk.find('\n'), std::string::npos) << "the chunk shares the script's first line";
}

TEST_P(LanguageTest, ScriptErrorsCountLinesOfTheScriptItself) {
  auto effect = prototype("--track0:Size,0,100,50\n--color@c:C,ff0000\nlocal x = = 1\n", GetParam());
  EXPECT_THAT(exceptionText([&] { runEffect(*effect); }), HasSubstr("]:3:"));
}

TEST_P(LanguageTest, TrackItemsAreFoundByNumberOrLocalName) {
  auto effect = prototype("--track0:Size,0,100,50\n--track@speed:Speed,0,10,1\n--value@speed2:S,1\n", GetParam());
  auto run = effect->getScriptSource()->plugin->createEffectInstance(*effect, &context);
  auto& instance = dynamic_cast<Plugin::ScriptPluginInstance&>(*run);
  EXPECT_EQ(instance.findTrackItem("0"), effect->findVariable("track0"));
  EXPECT_EQ(instance.findTrackItem("speed"), effect->findVariable("@local speed"));
  EXPECT_EQ(instance.findTrackItem("speed2"), nullptr) << "not a number item";
  EXPECT_EQ(instance.findTrackItem("1"), nullptr);
}

TEST_P(LanguageTest, MovementRunsLackTheEffectContext) {
  auto run = plugin(GetParam()).createMovementInstance(movement, item, context.section, context);
  auto& instance = dynamic_cast<Plugin::ScriptPluginInstance&>(*run);
  EXPECT_THAT(exceptionText([&] { instance.getRenderVideoTarget(); }),
              HasSubstr("not effect script.\n\n[Place]\nPlugin::ScriptPluginInstance::getRenderVideoTarget()"));
  EXPECT_THAT(exceptionText([&] { instance.pushObj(); }), HasSubstr("not effect script."));
  EXPECT_EQ(&instance.getEffectItem(), &item);
}

TEST_P(LanguageTest, AnEffectRunOutsideARenderRaisesWhereItNeedsTheFrame) {
  // The text object runs its script blocks so, to fit its length.
  const auto effect = prototype("", GetParam());
  for (const char* code : {"rand(1, 9)", "RGB(0, 0, 0, 255, 255, 255)", "obj.getoption('section_num')",
                           "obj.getoption('script_name')", "obj.getaudio(nil, 'audiobuffer', 'pcm')"}) {
    const auto run = plugin(GetParam()).createEffectInstance(*effect, nullptr);
    EXPECT_THAT(exceptionText([&] { run->executeEffect(code); }), HasSubstr("not effect script.")) << code;
  }
  const auto run = plugin(GetParam()).createEffectInstance(*effect, nullptr);
  run->executeEffect("mes(OR(1, 2))");
  EXPECT_EQ(run->getMessageText(), L"3");
}

}  // namespace
}  // namespace ScriptTest
