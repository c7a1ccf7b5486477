#pragma once
// The preview window over the real services on the offscreen main window:
// the built-in effects, the edit model, the caches and the render service
// on the software GPU device. Scenes are small so that frames render fast.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cache/cache_service.h"
#include "component/preview_component.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "system/installer.h"
#include "system/service.h"
#include "window_fixture.h"

namespace ComponentTest {

class PreviewFixture : public WindowTest::WindowFixture {
 protected:
  // beforeServices runs once the data folder exists, before the services
  // start (files the registry's scan is to find).
  explicit PreviewFixture(const std::string& windowSection = "w=1280\r\nh=800\r\n",
                          const std::function<void()>& beforeServices = nullptr);
  ~PreviewFixture() override;

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Render::RenderService& render() { return *Render::RenderService::Get(); }
  Edit::Scene& scene() { return *edit().getCurrentScene(); }
  Component::PreviewEditComponent& preview() { return *preview_; }

  // An empty scene of the size, 30 frames per second.
  void resetScene(std::int32_t width, std::int32_t height);
  // A figure of a size and an RGB colour over frames 0 ... 99 on the layer.
  std::shared_ptr<Edit::Object> placeFigure(std::int32_t layer, double size, std::uint32_t rgb);
  // Asks for the preview of the frame and runs the loop until it is shown.
  bool showFrame(std::int32_t frame);
  // Client pixel of the frame area's point (x, y).
  std::uint32_t areaPixel(std::int32_t x, std::int32_t y);

  System::Installer commandUi_;
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust_;
  std::optional<System::ServiceReference<Plugin::InputService>> input_;
  std::optional<System::ServiceReference<Cache::CacheService>> caches_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
  std::unique_ptr<Component::PreviewEditComponent> preview_;
  int shownFrames_ = 0;
};

}  // namespace ComponentTest
