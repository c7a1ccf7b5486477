#pragma once
// Scenes of real input effects rendered whole by the render service: the
// input service reads files that ffmpeg made, the caches hold them and the
// figure list draws figures.
#include <chrono>
#include <cstdint>
#include <memory>

#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "render_services_fixture.h"
#include "support/edit_services.h"
#include "support/test_support.h"
#include "system/memory_budget.h"

namespace EffectsTesting {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The memory budget lowered for one test.
using Budget = TestSupport::MemoryLimit;

// Mixes the object's sound into the frame as it is.
class SoundMixOutput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"mix";
  SoundMixOutput();
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<SoundMixOutput>(); }
  void outputAudio(Render::RenderAudioObject&, Media::AudioBuffer& target, Media::AudioBuffer& audio) override;
};

class InputSceneTest : public RenderServicesTest {
 protected:
  static constexpr auto kBound = std::chrono::seconds(60);

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // The registry lists these effects (the built-in outputs among them).
  explicit InputSceneTest(TestSupport::EditServices::Builtins effects) : effects_(effects) {}
  void SetUp() override { startServices(effects_, 16, 16); }
  // Refused files are shown as errors and unreadable ones are reported
  // when met; a failing render task is a fault.
  bool isFault(const TestSupport::LogCapture::Entry& entry) const override {
    return entry.tag != "Dialog::showError" && entry.tag != "Exception";
  }

  // An object of the effect on the layer over [start, end]; sound goes
  // out through SoundMixOutput.
  static std::shared_ptr<Edit::Object> place(const wchar_t* name, std::int32_t layer, std::int32_t start,
                                             std::int32_t end);
  template <typename T>
  static T& effect(Edit::Object& object, std::size_t index = 0) {
    return dynamic_cast<T&>(*object.effects.at(index));
  }
  static Effect::NotifyEvent itemChanged(Edit::UpdateSection& section, Edit::Object& object, Effect::EffectItem& item);

 private:
  TestSupport::EditServices::Builtins effects_;
};

}  // namespace EffectsTesting
