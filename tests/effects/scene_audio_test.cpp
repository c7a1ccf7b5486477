// A frame of a scene's sound through the audio walk: two objects, a volume
// filter object, the outputs' volume and pan and an audio group control,
// against the gains worked out by hand; the shorter object adds only its
// own samples.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <vector>

#include "edit/scene.h"
#include "effects/audio_filters.h"
#include "effects/group_control.h"
#include "effects/outputs.h"
#include "media/audio_buffer.h"
#include "media_fixture.h"
#include "render/audio_worker.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"

namespace {

// A constant sound: `samples` of them at most in each frame, one or two channels.
struct Level : TestSupport::StandInEffect<Level> {
  static constexpr const wchar_t* kName = L"level";
  Level() : StandInEffect(Effect::kInput, Effect::kAudio, 2) {}
  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& a) override {
    auto audio = std::make_unique<Media::AudioBuffer>();
    const auto count = static_cast<std::uint32_t>(std::min(a.sampleCount, samples));
    audio->resize(count, channels);
    for (std::uint32_t c = 0; c < channels; ++c)
      for (std::uint32_t i = 0; i < count; ++i) audio->getChannel(c)[i] = value;
    return audio;
  }
  float value = 1;
  std::uint32_t channels = 2;
  std::int32_t samples = 1 << 30;
};

constexpr Effect::BuiltinEffect kRows[] = {
    TestSupport::builtinRow<Level>(), TestSupport::builtinRow<Effect::AudioOutput>(),
    TestSupport::builtinRow<Effect::AudioVolume>(), TestSupport::builtinRow<Effect::GroupAudioControl>()};
std::span<const Effect::BuiltinEffect> rows() { return kRows; }

template <typename T>
T& effectAt(const Edit::Object& object, std::size_t index) {
  return dynamic_cast<T&>(*object.effects.at(index));
}

class SceneAudioTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override {
    services_.emplace(&rows);
    worker_.emplace();
  }
  void TearDown() override {
    worker_.reset();
    services_.reset();
    MediaGpuTest::TearDown();
  }

  std::vector<std::vector<float>> hear(std::int32_t frame) {
    auto done = std::make_shared<std::promise<std::vector<std::vector<float>>>>();
    auto result = done->get_future();
    worker_->requestRenderingAudio(Render::RenderTaskType::Other, frame,
                                   [done](std::int32_t, Media::AudioBuffer& samples) {
                                     std::vector<std::vector<float>> planes(2);
                                     for (std::uint32_t c = 0; c < 2; ++c)
                                       planes[c].assign(samples.getChannel(c), samples.getChannel(c) + samples.getSamples());
                                     done->set_value(planes);
                                   });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "no sound";
      return {};
    }
    return result.get();
  }

  std::optional<TestSupport::EditServices> services_;
  std::optional<Render::RenderAudioWorker> worker_;
};

TEST_F(SceneAudioTest, TwoObjectsFiltersOutputsAndAGroupMakeTheFramesSamples) {
  {
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.rate = 30, scene.scale = 1, scene.audioRate = 600;  // 20 samples a frame
    auto group = scene.createObject(Effect::GroupAudioControl::kName, 0, 0, 99);
    effectAt<Effect::GroupAudioControl>(*group, 0).volume.setValue(50, 0);
    effectAt<Effect::GroupAudioControl>(*group, 0).pan.setValue(50, 0);
    // Stereo 1.0, doubled by the filter object below it, panned hard left.
    auto first = scene.createObject(Level::kName, 1, 0, 99);
    effectAt<Effect::AudioOutput>(*first, 1).pan.setValue(-100, 0);
    auto filter = scene.createObject(Effect::AudioVolume::kName, 2, 0, 99);
    effectAt<Effect::AudioVolume>(*filter, 0).volume.setValue(200, 0);
    // Mono 0.5 whose sound ends 13 samples into the frame.
    auto second = scene.createObject(Level::kName, 3, 0, 99);
    effectAt<Level>(*second, 0).value = 0.5f;
    effectAt<Level>(*second, 0).channels = 1;
    effectAt<Level>(*second, 0).samples = 13;
  }
  const auto planes = hear(5);
  ASSERT_EQ(planes.size(), 2u);
  ASSERT_EQ(planes[0].size(), 20u);
  // Group: left 0.5 x 0.5, right 0.5. First: left 2 x 0.25, right 0.
  // Second: 0.5 x (0.25, 0.5) on its 13 samples.
  for (std::size_t i = 0; i < 20; ++i) {
    const bool sounding = i < 13;
    EXPECT_NEAR(planes[0][i], 0.5f + (sounding ? 0.125f : 0), 1e-6) << i;
    EXPECT_NEAR(planes[1][i], sounding ? 0.25f : 0, 1e-6) << i;
  }
}

}  // namespace
