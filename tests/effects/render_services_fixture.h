#pragma once
// The program's services under the render workers, started for one test on
// the validating software device: the edit services with a built-in list,
// the module trust list, the input service, the caches and the render
// service, with a root scene of a given size at 30 frames and 48000 samples
// a second. Frames and sounds come back through the workers' requests.
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "media_fixture.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "support/test_support.h"

namespace EffectsTesting {

// The frame's pixels: premultiplied RGBA floats, row by row.
struct Frame {
  std::int32_t width = 0;
  std::vector<float> rgba;
  const float* at(std::int32_t x, std::int32_t y) const {
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  }
};

class RenderServicesTest : public MediaTesting::MediaGpuTest {
 protected:
  // The services with the registry's list, and an empty root scene.
  void startServices(TestSupport::EditServices::Builtins builtins, std::int32_t width, std::int32_t height);
  // Stops the services in reverse order and fails on the error lines that
  // isFault picks.
  void TearDown() override;
  virtual bool isFault(const TestSupport::LogCapture::Entry& entry) const = 0;

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Render::RenderService& render() { return *Render::RenderService::Get(); }

  // An empty root scene of the size, 30 frames per second, sound at 48 kHz.
  static void resetScene(std::int32_t width, std::int32_t height);
  // Every pixel of a frame of the root scene.
  static Frame shown(std::int32_t frame);
  // The left channel of the frame's sound.
  static std::vector<float> heard(std::int32_t frame);

  template <typename R>
  static R wait(std::future<R>& result) {
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) throw std::runtime_error("no result");
    return result.get();
  }

  TestSupport::LogCapture log_;

 private:
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust_;
  std::optional<System::ServiceReference<Plugin::InputService>> input_;
  std::optional<System::ServiceReference<Cache::CacheService>> caches_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

}  // namespace EffectsTesting
