// obj.effect through the object's remaining filters, and obj.getaudio in
// its three value types and two result forms; rendering's filters and
// sound come from a stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "effect/effect_service.h"
#include "effect/number_item.h"
#include "media/audio_buffer.h"
#include "script/neighbours.h"
#include "script_gpu_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/ini_file.h"
#include "system/service.h"
#include "system/setting_service.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

// The remaining filters widen the image by one pixel; the frame's sound is
// 1600 stereo samples at 48000 Hz, the scene's own a quiet 800.
class Pipeline : public Plugin::ScriptRenderAccess {
 public:
  std::unique_ptr<Media::ResourceBuffer> filterAfter(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image,
                                                     const Effect::EffectBase& after) override {
    seenOx = context.ox;
    seenAfter = &after;
    return image->cloneCanvas(image->width + 1, image->height, 0, 0);
  }
  std::shared_ptr<Media::AudioBuffer> getFrameAudio(const Render::RenderObject&, const std::wstring* path,
                                                    std::int32_t& rate) override {
    rate = 48000;
    if (path != nullptr && path->find(L"missing") != std::wstring::npos) return nullptr;
    auto sound = std::make_shared<Media::AudioBuffer>();
    const std::uint32_t samples = path != nullptr ? 1600 : 800;
    sound->resize(samples, 2);
    for (std::uint32_t i = 0; i < samples; ++i) {
      sound->getChannel(0)[i] = path != nullptr ? 0.25f : 0.0f;
      sound->getChannel(1)[i] = path != nullptr ? 0.5f * static_cast<float>(i % 2) : 0.0f;
    }
    return sound;
  }
  float seenOx = 0;
  const Effect::EffectBase* seenAfter = nullptr;
};

class EffectAudioTest : public ScriptGpuTest {
 protected:
  Pipeline pipeline;
  System::Installer installed{Plugin::scriptNeighbours().render, &pipeline};
};

TEST_P(EffectAudioTest, TheRemainingFiltersRunOnTheScriptsImage) {
  auto effect = prototype("", GetParam());
  object = solid(4, 2, {1, 0, 0, 1});
  EXPECT_EQ(run(*effect, "obj.ox = 7 obj.effect() mes(obj.w .. 'x' .. obj.h)"), L"5x2");
  EXPECT_EQ(pipeline.seenOx, 7) << "the placement the script set reaches the filters";
  EXPECT_EQ(pipeline.seenAfter, effect.get());
  pipeline.seenAfter = nullptr;
  object.reset();
  EXPECT_EQ(run("obj.effect() mes('-')"), L"-");
  EXPECT_EQ(pipeline.seenAfter, nullptr) << "nothing to filter without an image";
}

// A registered filter that widens the image by its "Width" item when its
// check is on, and an input of the same registry.
class Widen : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"widen";
  Widen() : EffectBase(kName, Effect::kFilter, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Widen>(); }
  void prepareVideo(Render::RenderObject& context) override { prepared = width.getValue(context); }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject&,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    const auto extra = static_cast<std::uint32_t>(on.value ? prepared : 0);
    return image->cloneCanvas(image->width + extra, image->height, 0, 0);
  }
  Effect::EffectItemNumber width{items, L"Width", 1, 0, 100, 1};
  Effect::EffectItemCheck on{items, L"On", true};
  double prepared = -1;  // what the prepare step read
};

class Plane : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"plane";
  Plane() : EffectBase(kName, Effect::kInput, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Plane>(); }
};

constexpr Effect::BuiltinEffect kRegistered[] = {
    {Widen::kName, &Effect::registerBuiltin<Widen>},
    {Plane::kName, &Effect::registerBuiltin<Plane>},
};
std::span<const Effect::BuiltinEffect> registered() { return kRegistered; }

TEST_P(EffectAudioTest, ANamedFilterRunsPreparedWithTheGivenParameters) {
  TestSupport::FolderVariables folders;
  System::ServiceReference<System::IniFile> mainIni;
  System::Installer builtins(Effect::neighbours().builtinEffects, &registered);
  System::ServiceReference<Effect::EffectService> registry;
  TestSupport::LogCapture log;
  object = solid(4, 2, {1, 0, 0, 1});
  EXPECT_EQ(run("obj.effect('widen') mes(obj.w .. ',')"
                "obj.effect('widen', 'Width', 3, 'Nothing', 1, 'On', '1', 'Width') mes(obj.w .. ',')"
                "obj.effect('widen', 'On', '0', 'Width', 50) mes(obj.w .. ',')"
                "obj.effect('plane') obj.effect('no such filter', 'x', 1) mes(obj.w)"),
            L"5,8,8,8");
  std::vector<std::string> logged;
  for (const auto& entry : log.ofType("SCRIPT")) logged.push_back(entry.message);
  EXPECT_EQ(logged, (std::vector<std::string>{"invalid filter effect param. effect=widen param=Nothing",
                                               "invalid filter effect. effect=plane",
                                               "invalid filter effect. effect=no such filter"}));
}

TEST_P(EffectAudioTest, SoundAsSamplesSpectrumOrFourier) {
  const struct {
    const char* call;
    const wchar_t* expected;
  } cases[] = {
      {"local n, rate, t = obj.getaudio(nil, 'a.wav', 'pcm') mes(n .. ',' .. rate .. ',' .. #t .. ',' .. t[1] .. ',' "
       ".. t[2])",
       L"1600,48000,1600,8192,24576"},
      {"local n, rate, t = obj.getaudio(nil, 'a.wav', 'pcm', 100) mes(n .. ',' .. #t)", L"100,100"},
      {"local n, rate, t = obj.getaudio(nil, 'a.wav', 'fourier', 5) mes(n .. ',' .. #t)", L"1024,1024"},
      {"local n, rate, t = obj.getaudio(nil, 'a.wav', 'spectrum', 64) mes(n .. ',' .. #t)", L"64,64"},
      {"local n, rate, t = obj.getaudio(nil, 'audiobuffer', 'pcm') mes(n .. ',' .. t[800])", L"800,0"},
      {"local t = {} local a, b, c = obj.getaudio(t, 'a.wav', 'pcm', 3) mes(a .. ',' .. b .. ',' .. tostring(c) .. "
       "',' .. #t)",
       L"3,48000,nil,3"},
      {"mes(select('#', obj.getaudio(nil, 'missing.wav', 'pcm')))", L"0"},
      {"mes(select('#', obj.getaudio(nil, 'a.wav', 'pcm', 0)))", L"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(run(c.call), c.expected);
  }
  EXPECT_THAT(exceptionText([&] { run("obj.getaudio(5, 'a.wav', 'pcm')"); }), HasSubstr("attempt to index"));
  EXPECT_THAT(exceptionText([&] { run("obj.getaudio(nil, 'a.wav')"); }), HasSubstr("bad argument #3"));
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, EffectAudioTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
