// obj.setoption, obj.getoption and setfont.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "edit/object.h"
#include "effect/anchor_list.h"
#include "effect/movement.h"
#include "media/neighbours.h"
#include "media/state_list.h"
#include "script/neighbours.h"
#include "script_fixture.h"
#include "script_gpu_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

class OptionTest : public LanguageTest {
 protected:
  OptionTest() : effect_(prototype("--track0:Size,0,100,50\n--track@speed:Speed,0,10,1", GetParam())) {}
  std::wstring run(const std::string& code) { return runEffect(*effect_, &code); }
  std::shared_ptr<Effect::ScriptEffect> effect_;
};

TEST_P(OptionTest, SetfontLastsUntilTheEndOfTheRun) {
  run("setfont('Serif', 20)");
  Plugin::ScriptTextSetting& text = Plugin::scriptTextSetting();
  EXPECT_EQ(text.fontName, L"Serif");
  EXPECT_EQ(text.size, 20.0f);
  EXPECT_EQ(text.type, 0);
  EXPECT_EQ(std::vector<float>(text.color1, text.color1 + 4), (std::vector<float>{1, 1, 1, 1}));
  run("obj.setfont('明朝', 10.5, 3, 0xff0000, 0x00ff80)");
  EXPECT_EQ(text.fontName, L"明朝");
  EXPECT_EQ(text.type, 3);
  EXPECT_EQ(std::vector<float>(text.color1, text.color1 + 4), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<float>(text.color2, text.color2 + 4), (std::vector<float>{0, 1, 128 / 255.0f, 1}));
  run("");
  EXPECT_EQ(text.fontName, L"") << "every run starts from the defaults";
  EXPECT_EQ(text.size, 40.0f);
  EXPECT_EQ(std::vector<float>(text.color2, text.color2 + 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_THAT(exceptionText([&] { run("setfont('Serif')"); }), HasSubstr("bad argument #2"));
}

TEST_P(OptionTest, RenderOptionsGoToTheRenderObject) {
  const struct {
    const char* value;
    std::int32_t blend;
  } blends[] = {{"30", 23}, {"-4", 0}, {"15", 15}, {"'15'", 15}, {"'alpha_add2'", 21}, {"'none'", 0}, {"'diff'", 12}};
  for (const auto& c : blends) {
    context.blendMode = 99;
    run(std::string("obj.setoption('blend', ") + c.value + ")");
    EXPECT_EQ(context.blendMode, c.blend) << c.value;
  }
  EXPECT_THAT(exceptionText([&] { run("obj.setoption('blend', 'multiply')"); }), HasSubstr("invalid blend type"));
  run("obj.setoption('culling', 5) obj.setoption('billboard', 3) obj.setoption('focus_mode', 'other')"
      "obj.setoption('antialias', 1) obj.setoption('shadow', 1) obj.setoption('sampler', 'nearest')");
  EXPECT_EQ(context.culling, 1);
  EXPECT_EQ(context.billboard, 3);
  EXPECT_FALSE(context.fixedSize);
  EXPECT_EQ(context.sampler, nullptr);
  run("obj.setoption('focus_mode', 'fixed_size') obj.setoption('culling', 0)");
  EXPECT_TRUE(context.fixedSize);
  EXPECT_EQ(context.culling, 0);

  TestSupport::LogCapture log;
  EXPECT_EQ(run("obj.setoption('bogus', 1) mes('on')"), L"on");
  ASSERT_EQ(log.ofType("SCRIPT").size(), 1u);
  EXPECT_EQ(log.ofType("SCRIPT")[0].message, "invalid set option name=bogus");
  EXPECT_THAT(exceptionText([&] { runMovement("obj.setoption('blend', 1)", GetParam()); }),
              HasSubstr("not effect script."));
}

TEST_P(OptionTest, WithoutTheSharedSamplersASamplerNameSetsNone) {
  ASSERT_EQ(Media::neighbours().shared.samplerStates, nullptr);
  for (const char* name : {"clip", "clamp", "loop"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(std::string("obj.setoption('sampler', '") + name + "') mes('on')"), L"on");
    EXPECT_EQ(context.sampler, nullptr);
  }
}

TEST_P(OptionTest, DrawStateEndsTheRunWithoutImage) {
  auto instance = effect_->getScriptSource()->plugin->createEffectInstance(*effect_, &context);
  auto image = std::make_unique<Media::ResourceBuffer>();
  image->width = 8;
  image->height = 8;
  instance->setImage(std::move(image));
  instance->executeEffect("obj.setoption('draw_state', true)");
  EXPECT_EQ(instance->takeImage(), nullptr);
}

// Keeps one camera state.
class CameraAccess : public Plugin::ScriptRenderAccess {
 public:
  bool getCameraParams(const Render::RenderObject&, Plugin::ScriptCameraParams& out) override {
    out = params;
    return true;
  }
  bool setCameraParams(Render::RenderObject&, const Plugin::ScriptCameraParams& in) override {
    params = in;
    return true;
  }
  Plugin::ScriptCameraParams params;
};

TEST_P(OptionTest, CameraParametersNeedACameraControl) {
  EXPECT_THAT(exceptionText([&] { run("obj.setoption('camera_param', {})"); }), HasSubstr("no camera control"));
  EXPECT_THAT(exceptionText([&] { run("obj.getoption('camera_param')"); }), HasSubstr("no camera control"));
  EXPECT_EQ(run("mes(tostring(obj.getoption('camera_mode')))"), L"false");
  CameraAccess camera;
  System::Installer rendering(Plugin::scriptNeighbours().render, &camera);
  context.cameraObject = std::make_shared<Edit::Object>(0, 99, 0);
  camera.params.d = 9;
  EXPECT_EQ(run("obj.setoption('camera_param', {x = 1, y = 2, z = 3, tx = 4, ux = 0.5, uy = -1, rz = 45})"
                "local c = obj.getoption('camera_param')"
                "mes(table.concat({c.x, c.y, c.z, c.tx, c.ty, c.tz, c.ux, c.uy, c.uz, c.rz, c.d}, ','))"
                "mes(',' .. tostring(obj.getoption('camera_mode')))"),
            L"1,2,3,4,0,0,0.5,-1,0,45,0,true");
  EXPECT_EQ(camera.params.ux, -0.5f) << "the state keeps the up vector negated";
  EXPECT_EQ(camera.params.uy, 1.0f);
}

class NamedScript : public Effect::ScriptEffectKind<NamedScript> {
 public:
  NamedScript(std::wstring name, Effect::EffectKind kind) : ScriptEffectKind(std::move(name), kind, Effect::kVideo, L"") {}
  explicit NamedScript(std::wstring name) : NamedScript(std::move(name), Effect::kFilter) {}
};

TEST_P(OptionTest, GetoptionDescribesTheObjectAndItsChain) {
  Effect::LinearMove linear;
  EXPECT_EQ(run("local m = obj.getoption('track_mode', 0) mes(type(m) .. m)"), L"number0");
  effect_->getTrackItem(0)->movement = &linear;
  EXPECT_EQ(run("mes(obj.getoption('track_mode', 0) .. ',' .. obj.getoption('track_mode', 'speed'))"),
            System::toWide(System::toUtf8(linear.name)) + L",0");
  EXPECT_THAT(exceptionText([&] { run("obj.getoption('track_mode', 'nope')"); }), HasSubstr("invalid track name"));

  EXPECT_EQ(run("mes(obj.getoption('section_num') .. tostring(obj.getoption('multi_object')) .."
                "tostring(obj.getoption('gui')))"),
            L"1falsefalse");
  context.object->boundaries = {10, 20};
  context.num = 3;
  Anchor::AnchorList anchors;
  context.anchors = &anchors;
  EXPECT_EQ(run("mes(obj.getoption('section_num') .. tostring(obj.getoption('multi_object')) .."
                "tostring(obj.getoption('gui')))"),
            L"3truetrue");
  EXPECT_THAT(exceptionText([&] { run("obj.getoption('colour')"); }), HasSubstr("invalid get option name"));

  auto object = std::make_shared<Edit::Object>(0, 99, 0);
  auto disabled = std::make_shared<NamedScript>(L"Off");
  disabled->disable = 1;
  object->effects = {std::make_shared<NamedScript>(L"Input", Effect::kInput), std::make_shared<NamedScript>(L"Out", Effect::kOutput),
                     effect_, disabled, std::make_shared<NamedScript>(L"Next")};
  context.currentObject = object;
  EXPECT_EQ(run("mes(obj.getoption('script_name') .. ',' .. obj.getoption('script_name', 1) .. ','"
                ".. obj.getoption('script_name', 1, true) .. ',' .. obj.getoption('script_name', 2) .. ','"
                ".. obj.getoption('script_name', -1) .. ',' .. obj.getoption('script_name', 5) .. ','"
                ".. obj.getoption('script_name', -3) .. ',')"),
            L"script,Off,Next,Next,,,,");
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, OptionTest, ::testing::Values("lua", "luaJIT"));

class DrawTargetTest : public ScriptGpuTest {
 protected:
  // Runs the code and returns the draw target the run ended with.
  std::shared_ptr<Media::ResourceBuffer> drawTargetAfter(const std::string& code) {
    auto effect = prototype("", GetParam());
    auto instance = effect->getScriptSource()->plugin->createEffectInstance(*effect, &context);
    instance->setImage(std::move(object));
    instance->executeEffect(code);
    object = instance->takeImage();
    return dynamic_cast<Plugin::ScriptPluginInstance&>(*instance).drawTarget;
  }
};

TEST_P(DrawTargetTest, TheTemporaryBufferBecomesTheDrawTargetCleared) {
  EXPECT_EQ(drawTargetAfter("obj.setoption('drawtarget', 'tempbuffer')"), nullptr) << "none exists yet";
  const auto made = drawTargetAfter("obj.setoption('dst', 'tmp', 200, 100)");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, buffers.find("tempbuffer"));
  EXPECT_EQ(made->width, 200u);
  EXPECT_EQ(made->height, 100u);
  expectPixel(pixelAt(*made->texture, 199, 99), {0, 0, 0, 0});
  const auto again = drawTargetAfter("obj.clearbuffer('tempbuffer', 0xffffff) obj.setoption('dst', 'tmp', 200, 100)");
  EXPECT_EQ(again, made) << "the same size reuses the buffer";
  expectPixel(pixelAt(*made->texture, 0, 0), {0, 0, 0, 0});
  EXPECT_EQ(drawTargetAfter("obj.setoption('dst', 'tmp')"), made);
  EXPECT_EQ(drawTargetAfter("obj.setoption('dst', 'tmp') obj.setoption('dst', 'frm')"), nullptr);
  EXPECT_THAT(exceptionText([&] { drawTargetAfter("obj.setoption('dst', 'object')"); }),
              HasSubstr("invalid drawtarget type"));
  // A copy into the temporary buffer takes the drawing along.
  object = solid(8, 4, {1, 0, 0, 1});
  const auto copied = drawTargetAfter("obj.setoption('dst', 'tmp', 200, 100) obj.copybuffer('tmp', 'obj')");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->width, 8u);
  EXPECT_EQ(copied, buffers.find("tempbuffer"));
}

TEST_P(DrawTargetTest, SamplerNamesChooseTheSharedSamplers) {
  const struct {
    const char* name;
    std::size_t entry;
  } cases[] = {{"clip", 0}, {"clamp", 1}, {"loop", 2}};
  for (const auto& c : cases) {
    drawTargetAfter(std::string("obj.setoption('sampler', '") + c.name + "')");
    EXPECT_EQ(context.sampler, samplers().get(c.entry).get()) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, DrawTargetTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
