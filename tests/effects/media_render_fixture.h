#pragma once
// Whole frames and their sound rendered by the real render workers, with
// the input service and the caches: the media inputs' tests read pictures
// and samples of the root scene through them.
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "media/audio_buffer.h"
#include "input_fixture.h"
#include "media_fixture.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"

namespace EffectsTesting {

class MediaRenderTest : public MediaTesting::MediaGpuTest {
 protected:
  // The services with the built-in list, and a square root scene of the
  // size at 30 frames and 48000 samples a second.
  void start(TestSupport::EditServices::Builtins builtins, std::int32_t size);
  void TearDown() override;

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Render::RenderService& render() { return *Render::RenderService::Get(); }

  // Every pixel of a frame of the root scene, as RGBA floats.
  static std::vector<float> renderFrame(std::int32_t frame);
  // The red of the frame's centre pixel as a number of 255ths, which the
  // tests' pictures use to tell their frame; -1 when nothing is drawn there.
  static int shownNumber(std::int32_t frame);
  // The left channel of a frame's sound.
  static std::vector<float> heard(std::int32_t frame);

  template <typename R>
  static R wait(std::future<R>& result) {
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) throw std::runtime_error("no result");
    return result.get();
  }

  TestSupport::LogCapture log_;
  static inline std::int32_t size_ = 0;

 private:
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust_;
  std::optional<System::ServiceReference<Plugin::InputService>> input_;
  std::optional<System::ServiceReference<Cache::CacheService>> caches_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

}  // namespace EffectsTesting
