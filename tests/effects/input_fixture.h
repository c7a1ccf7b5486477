#pragma once
// Scenes of real input effects rendered whole by the render service on the
// validating software device: the input service reads files that ffmpeg
// made, the caches hold them, the figure list draws figures, and frames and
// sounds come back through the video and audio workers' requests.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "media_fixture.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "support/test_support.h"

namespace EffectsTesting {

// The left channel of a frame's sound, rendered by the running render service.
std::vector<float> leftChannelHeard(std::int32_t frame);

// Mixes the object's sound into the frame as it is.
class SoundMixOutput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"mix";
  SoundMixOutput();
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<SoundMixOutput>(); }
  void outputAudio(Render::RenderAudioObject&, Media::AudioBuffer& target, Media::AudioBuffer& audio) override;
};

// The frame's pixels: premultiplied RGBA floats, row by row.
struct Frame {
  std::int32_t width = 0;
  std::vector<float> rgba;
  const float* at(std::int32_t x, std::int32_t y) const {
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  }
};

class InputSceneTest : public MediaTesting::MediaGpuTest {
 protected:
  static constexpr auto kBound = std::chrono::seconds(60);

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // The registry lists these effects (the built-in outputs among them).
  explicit InputSceneTest(TestSupport::EditServices::Builtins effects) : effects_(effects) {}
  void SetUp() override;
  void TearDown() override;

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Render::RenderService& render() { return *Render::RenderService::Get(); }

  // An empty scene of the size, 30 frames per second, sound at 48 kHz.
  static void resetScene(std::int32_t width, std::int32_t height);
  // An object of the effect on the layer over [start, end]; sound goes
  // out through SoundMixOutput.
  static std::shared_ptr<Edit::Object> place(const wchar_t* name, std::int32_t layer, std::int32_t start,
                                             std::int32_t end);
  template <typename T>
  static T& effect(Edit::Object& object, std::size_t index = 0) {
    return dynamic_cast<T&>(*object.effects.at(index));
  }
  static Frame shown(std::int32_t frame);
  // The left channel of the frame's sound.
  static std::vector<float> heard(std::int32_t frame);
  static Effect::NotifyEvent itemChanged(Edit::UpdateSection& section, Edit::Object& object, Effect::EffectItem& item);

  TestSupport::LogCapture log_;

 private:
  TestSupport::EditServices::Builtins effects_;
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust_;
  std::optional<System::ServiceReference<Plugin::InputService>> input_;
  std::optional<System::ServiceReference<Cache::CacheService>> caches_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

}  // namespace EffectsTesting
