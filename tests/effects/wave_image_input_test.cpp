// The waveform display in rendered scenes: the line of a known sine read
// from a file or heard in the scene, spectrum bars against the levels of
// the same samples, the presets, and the waits for the scene's sound that
// always end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

#include "edit/neighbours.h"
#include "edit/object.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "input_fixture.h"
#include "media/audio_buffer.h"
#include "support/stand_in_effect.h"
#include "system/installer.h"
#include "undo/undo_service.h"

namespace EffectsTesting {
namespace {

using TestSupport::builtinRow;
using Effect::WaveImageInput;

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<WaveImageInput>(),      builtinRow<Effect::AudioLoad>(), builtinRow<Effect::VideoOutput>(),
    builtinRow<Effect::AudioOutput>(), builtinRow<SoundMixOutput>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

constexpr std::int32_t kWidth = 200;
constexpr std::int32_t kHeight = 100;
constexpr std::int32_t kSamplesPerFrame = 1600;

class WaveImageInputTest : public InputSceneTest {
 protected:
  WaveImageInputTest() : InputSceneTest(&effects) {}
  static void SetUpTestSuite() {
    InputSceneTest::SetUpTestSuite();
    dir_ = new TestSupport::TempDir();
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t)|0.5*sin(2*PI*441*t):s=48000:d=2",
                           "-c:a", "pcm_f32le", (dir_->path() / "tone.wav").string()});
    tone_ = (dir_->path() / "tone.wav").wstring();
  }
  static void TearDownTestSuite() {
    delete dir_;
    InputSceneTest::TearDownTestSuite();
  }

  void SetUp() override {
    InputSceneTest::SetUp();
    resetScene(kWidth, kHeight);
  }

  // The display over frames 0 ... 149 on the layer, 200 x 100.
  std::shared_ptr<Edit::Object> placeWave(std::int32_t layer, const std::wstring& path) {
    auto object = place(WaveImageInput::kName, layer, 0, 149);
    auto& wave = effect<WaveImageInput>(*object);
    Edit::UpdateSection section = edit().beginUpdate();
    wave.file.path = path;
    wave.width.setValue(kWidth, 0);
    wave.height.setValue(kHeight, 0);
    return object;
  }

  // Sample k of the frame: both channels of the tone summed.
  static double toneAt(std::int32_t frame, std::int32_t k) {
    return std::sin(2 * M_PI * 441 * (frame * kSamplesPerFrame + k) / 48000.0);
  }

  // Each column joins its sample's row to the next one's; nothing is drawn
  // far from the rows of the neighbouring samples.
  static void expectToneLine(const Frame& f, std::int32_t frame) {
    const auto rowValue = [&](std::int32_t c) { return kHeight * (toneAt(frame, c) * 0.25 + 0.5); };
    std::int32_t top = kHeight, bottom = 0;
    for (std::int32_t c = 1; c + 2 < kWidth; ++c) {
      SCOPED_TRACE(c);
      std::int32_t lo = kHeight, hi = 0;
      for (std::int32_t k = c - 1; k <= c + 2; ++k) {
        lo = std::min(lo, static_cast<std::int32_t>(rowValue(k)));
        hi = std::max(hi, static_cast<std::int32_t>(rowValue(k)));
      }
      const double value = rowValue(c);
      // Rows that single precision may round either way are not judged.
      if (std::fabs(value - std::round(value)) > 0.01) {
        const auto row = static_cast<std::int32_t>(value);
        EXPECT_GT(f.at(c, row)[3], 0.99f);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
      for (std::int32_t r = 0; r < kHeight; ++r) {
        if (r < lo - 2 || r > hi + 3) {
          ASSERT_LT(f.at(c, r)[3], 0.01f) << "row " << r;
        }
      }
    }
    // The peaks of a full-scale sine at a quarter of the height each way.
    EXPECT_EQ(top, 25);
    EXPECT_EQ(bottom, 74);
  }

  static std::int32_t drawnPixels(const Frame& f) {
    std::int32_t n = 0;
    for (std::size_t i = 3; i < f.rgba.size(); i += 4) n += f.rgba[i] > 0.01f;
    return n;
  }

  static void applyPreset(Edit::Object& object, std::size_t index, const std::shared_ptr<Edit::Object>& shared) {
    effect<WaveImageInput>(object).applyPreset(WaveImageInput::kPresets[index], shared);
  }

  static TestSupport::TempDir* dir_;
  static std::wstring tone_;
};

TestSupport::TempDir* WaveImageInputTest::dir_ = nullptr;
std::wstring WaveImageInputTest::tone_;

TEST_F(WaveImageInputTest, AFileDrawsTheLineOfItsSamplesAtTheFrame) {
  auto object = placeWave(0, tone_);
  auto& wave = effect<WaveImageInput>(*object);
  EXPECT_EQ(wave.getDisplayName(), L"tone.wav");
  EXPECT_TRUE(wave.isSupportedFile(tone_));
  expectToneLine(shown(3), 3);

  // Past the file's end nothing is drawn.
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    wave.position.setValue(10, 0);
  }
  EXPECT_EQ(drawnPixels(shown(3)), 0);
}

TEST_F(WaveImageInputTest, WithoutAFileTheSceneSoundIsDrawnAndSilenceIsTheMiddleLine) {
  placeWave(1, L"");
  const Frame silent = shown(3);
  for (std::int32_t c = 0; c < kWidth; c += 7)
    for (std::int32_t r = 0; r < kHeight; ++r) ASSERT_NEAR(silent.at(c, r)[3], r == 50 || r == 51 ? 1.0f : 0.0f, 0.01f) << r;

  auto tone = place(Effect::AudioLoad::kName, 0, 0, 149);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    effect<Effect::AudioLoad>(*tone).file.path = tone_;
  }
  expectToneLine(shown(3), 3);
}

TEST_F(WaveImageInputTest, SpectrumBarsStandAsHighAsTheLevelsOfTheFrame) {
  auto object = placeWave(0, tone_);
  applyPreset(*object, 3, object);  // "Type4": one bar per column, no gaps
  const Frame f = shown(3);
  std::unique_ptr<Media::AudioBuffer> samples =
      Cache::CacheService::Get()->audioCache.getAudio(tone_, 0, 3 * kSamplesPerFrame, 48000, kSamplesPerFrame, 0, 1);
  const std::vector<std::int16_t> levels = samples->getSpectrum(kWidth);
  std::int32_t tallest = 0;
  for (std::int32_t c = 0; c < kWidth; ++c) {
    SCOPED_TRACE(c);
    std::int32_t drawn = 0;
    for (std::int32_t r = 0; r < kHeight; ++r) drawn += f.at(c, r)[3] > 0.5f;
    const double expected = std::min<double>(std::trunc(levels[c] * 0.00012207031 * kHeight), kHeight);
    EXPECT_NEAR(drawn, expected, 1.0);
    if (drawn > 0) {
      EXPECT_GT(f.at(c, kHeight - 1)[3], 0.99f);  // bars stand on the bottom row
    }
    tallest = std::max(tallest, drawn);
  }
  EXPECT_GT(tallest, 10);
}

TEST_F(WaveImageInputTest, PresetsSetTheGridInOneUndoStepAndSilentBarsKeepOnlyTheMirroredMiddle) {
  auto object = placeWave(0, tone_);
  auto& wave = effect<WaveImageInput>(*object);
  applyPreset(*object, 1, object);  // "Type2"
  applyPreset(*object, 4, object);  // "Type5"
  EXPECT_EQ(std::make_tuple(wave.columns.value, wave.rows.value, wave.columnSpace.value, wave.rowSpace.value,
                            wave.spectrum.value, wave.mirror.value),
            std::make_tuple(40, 40, 80, 0, true, true));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    wave.volume.setValue(0, 0);
  }
  // 40 bars five pixels apart, each one pixel wide (80 % gaps); the middle
  // rows only.
  const Frame mirrored = shown(3);
  for (std::int32_t x = 0; x < kWidth; ++x)
    for (std::int32_t y = 0; y < kHeight; ++y) {
      const bool drawn = x % 5 == 2 && (y == 49 || y == 50);
      ASSERT_NEAR(mirrored.at(x, y)[3], drawn ? 1.0f : 0.0f, 0.01f) << x << ", " << y;
    }
  applyPreset(*object, 3, object);  // plain bars: nothing at volume 0
  EXPECT_EQ(drawnPixels(shown(3)), 0);

  Undo::UndoService::Get()->undo();
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(std::make_tuple(wave.columns.value, wave.rows.value, wave.columnSpace.value, wave.rowSpace.value,
                            wave.spectrum.value, wave.mirror.value),
            std::make_tuple(200, 100, 50, 50, false, false));
}

TEST_F(WaveImageInputTest, ThePresetMenuOfTheShownObjectListsTheFivePresets) {
  auto object = placeWave(0, tone_);
  // The pop-up menu the user interface shows, answering with its third item.
  struct Menu : Edit::CommandMenu, Edit::CommandUi {
    std::vector<std::wstring> labels;
    std::vector<std::function<void()>> commands;
    void insertItem(const std::wstring& text, std::function<void()> command, bool) override {
      labels.push_back(text);
      commands.push_back(std::move(command));
    }
    void insertSeparator() override {}
    void showPopupMenu(const std::function<void(Edit::CommandMenu&)>& fill) override {
      fill(*this);
      commands.at(2)();
    }
  } menu;
  // The object settings window shows the object.
  struct Shown : Edit::SettingWindow {
    std::shared_ptr<Edit::Object> object;
    bool hasObject() override { return object != nullptr; }
    void resetSectionIndex() override {}
    void rebuildPanels() override {}
    void refreshRows() override {}
    std::shared_ptr<Edit::Object> getObject() override { return object; }
    std::int32_t getSectionIndex() override { return 0; }
    void updateSectionIndex(std::int32_t) override {}
    void notifySectionIndex(std::int32_t) override {}
  } shown;
  System::Installer ui(Edit::neighbours().ui, &menu);
  System::Installer window(Edit::neighbours().setting, &shown);

  effect<WaveImageInput>(*object).showPresetMenu();
  EXPECT_TRUE(menu.labels.empty()) << "no menu while the window shows no object";
  shown.object = object;
  effect<WaveImageInput>(*object).showPresetMenu();
  EXPECT_EQ(menu.labels, (std::vector<std::wstring>{L"Type1", L"Type2", L"Type3", L"Type4", L"Type5"}));
  EXPECT_EQ(effect<WaveImageInput>(*object).columns.value, 32);
}

// A render context of the current scene at frame 0.
Render::RenderObject sceneContext() {
  Render::RenderObject context;
  context.scene = Edit::EditService::Get()->getCurrentScene();
  return context;
}

TEST_F(WaveImageInputTest, TheWaitForTheSceneSoundEndsWhenTheAudioWorkerStops) {
  Effect::RenderServices& access = *Effect::neighbours().render;
  Render::RenderAudioWorker& audio = render().audioWorker;
  // The order queues behind a task that holds the audio request thread.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  audio.getRequestThread().pushTask(0, [opened] { opened.wait(); });
  Render::RenderObject context = sceneContext();
  access.orderSceneAudio(context);
  ASSERT_TRUE(context.preInputBuffer);

  std::thread stopper([&] { audio.getRequestThread().stop(); });
  ASSERT_TRUE(TestSupport::eventually([&] { return !audio.getRequestThread().isRunning(); }));
  gate.set_value();
  stopper.join();
  auto result = std::async(std::launch::async, [&] { return access.takeSceneAudio(context); });
  ASSERT_EQ(result.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(result.get(), nullptr);  // the dropped render gave no samples
  EXPECT_FALSE(context.preInputBuffer);
}

TEST_F(WaveImageInputTest, TheAudioThreadsNeitherOrderNorWaitForTheSceneSound) {
  Effect::RenderServices& access = *Effect::neighbours().render;
  Render::RenderObject context = sceneContext();
  // A pending buffer whose render never ends.
  context.preInputBuffer = std::make_shared<Render::RenderAudioWorker::RenderingBuffer>();
  auto done = std::make_shared<std::promise<std::pair<bool, bool>>>();
  auto result = done->get_future();
  render().audioWorker.getObjectThread().pushTask(0, [&, done] {
    bool refused = false;
    try {
      Render::RenderObject other = sceneContext();
      access.orderSceneAudio(other);
    } catch (const std::exception&) {
      refused = true;
    }
    done->set_value({refused, access.takeSceneAudio(context) == nullptr});
  });
  ASSERT_EQ(result.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(result.get(), std::make_pair(true, true));
  log_.clear();  // the refused order is reported
}

}  // namespace
}  // namespace EffectsTesting
