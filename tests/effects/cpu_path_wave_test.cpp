// The waveform picture on the CPU path: the line and the bars, standing
// and mirrored, of every preset, each frame the one its shaders give, from
// a tone read from a file.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/builtin_effects.h"
#include "input_fixture.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {
namespace {

using Effect::WaveImageInput;
using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kEffects[] = {builtinRow<WaveImageInput>(), builtinRow<Effect::VideoOutput>(),
                                              builtinRow<Effect::AudioOutput>(), builtinRow<SoundMixOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

class CpuPathWaveTest : public InputSceneTest {
 protected:
  CpuPathWaveTest() : InputSceneTest(&effects) {}
  static void SetUpTestSuite() {
    InputSceneTest::SetUpTestSuite();
    dir_ = new TestSupport::TempDir();
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t)+0.3*sin(2*PI*3000*t):s=48000:d=1",
                            "-c:a", "pcm_f32le", (dir_->path() / "tone.wav").string()});
  }
  static void TearDownTestSuite() {
    delete dir_;
    InputSceneTest::TearDownTestSuite();
  }
  void SetUp() override {
    InputSceneTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    resetScene(97, 61);
  }
  static Picture pictureOf(const Frame& frame) {
    return Picture{frame.width, static_cast<std::int32_t>(frame.rgba.size() / 4 / frame.width), frame.rgba};
  }
  static TestSupport::TempDir* dir_;
};

TestSupport::TempDir* CpuPathWaveTest::dir_ = nullptr;

TEST_F(CpuPathWaveTest, LinesAndBarsOfEveryPresetGiveTheirShadersFrames) {
  auto object = place(WaveImageInput::kName, 0, 0, 29);
  auto& wave = effect<WaveImageInput>(*object);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    wave.file.path = (dir_->path() / "tone.wav").wstring();
    wave.width.setValue(97, 0), wave.height.setValue(61, 0);
  }
  const char* shaders[] = {"wave_line", "wave_line", "wave_bars", "wave_bars", "wave_mirror_bars"};
  for (std::size_t preset = 0; preset < WaveImageInput::kPresets.size(); ++preset) {
    for (const double volume : {100.0, 350.0}) {
      SCOPED_TRACE(testing::Message() << "preset " << preset << " volume " << volume);
      wave.applyPreset(WaveImageInput::kPresets[preset], object);
      {
        Edit::UpdateSection section = edit().beginUpdate();
        section.layersChanged = 1;
        wave.volume.setValue(volume, 0);
      }
      const auto [cpu, gpu] = bothBodies(shaders[preset], [] { return pictureOf(shown(4)); });
      expectBodies(cpu, gpu);
    }
  }
}

}  // namespace
}  // namespace EffectsTesting
