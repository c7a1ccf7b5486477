#include "window_fixture.h"

#include <cstdlib>
#include <fstream>

#include "media/direct2d_service.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "platform/ui/message_loop.h"
#include "resource/resource_service.h"
#include "support/ui_support.h"
#include "system/event_service.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "window/window_mouse.h"

namespace fs = std::filesystem;

namespace WindowTest {

void StandIn::procPaint() {
  ++paints;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  fill(windowService->brushSet[brush_]);
}

DefaultWindows::DefaultWindows()
    : edit(std::make_unique<StandIn>("Window.edit", StandIn::DefaultPlacement{0.2f, 0.7f, 0.5f, 1, 3, true})),
      setting(std::make_unique<StandIn>("Window.setting", StandIn::DefaultPlacement{0.8f, 0.3f, 1, 0.7f, 1, true})),
      preview(std::make_unique<StandIn>("Window.preview", StandIn::DefaultPlacement{0.2f, 0, 0.8f, 0.7f, 2, true})),
      color(std::make_unique<StandIn>("Window.setting.color", StandIn::DefaultPlacement{0.8f, 0.7f, 1, 1, 1, false})),
      time(std::make_unique<StandIn>("Window.setting.time", StandIn::DefaultPlacement{0.5f, 0.7f, 0.8f, 1, 3, false})),
      text(std::make_unique<StandIn>("Window.setting.text", StandIn::DefaultPlacement{0.5f, 0.7f, 0.8f, 1, 3, false})),
      sceneList(std::make_unique<StandIn>("Window.scene.list", StandIn::DefaultPlacement{0, 0.7f, 0.2f, 1, 0, true})),
      objectList(std::make_unique<StandIn>("Window.object.list", StandIn::DefaultPlacement{0.8f, 0, 1, 0.3f, 1, true})),
      explorer1(std::make_unique<StandIn>("Window.explorer:1", StandIn::DefaultPlacement{0, 0, 0.2f, 0.7f, 0, true})),
      explorer2(std::make_unique<StandIn>("Window.explorer:2", StandIn::DefaultPlacement{0, 0, 0.2f, 0.7f, 0, false})),
      log(std::make_unique<StandIn>("Window.log", StandIn::DefaultPlacement{0, 0.7f, 1, 1, 4, false})) {}

std::vector<StandIn*> DefaultWindows::all() const {
  return {edit.get(), setting.get(), preview.get(), color.get(), time.get(), text.get(),
          sceneList.get(), objectList.get(), explorer1.get(), explorer2.get(), log.get()};
}

std::uint32_t styleColor(const char* key) {
  const System::RGBA c = Setting::SettingService::Get()->colorSection.getValue(key).split(',').front().toRGBA();
  const auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
  return byte(c.a) << 24 | byte(c.r * c.a) << 16 | byte(c.g * c.a) << 8 | byte(c.b * c.a);
}

WindowFixture::WindowFixture(const std::string& windowSection) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const char* name : {"system.conf", "style.conf", "effect.conf"})
    fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders_.install() / name);
  std::ofstream(folders_.appData() / "tavren2.ini", std::ios::binary) << "[Window]\r\n" << windowSection;
  application_ = std::make_unique<Platform::Ui::Application>();
  System::acquire<Setting::SettingService>();
  System::acquire<Media::ImageService>();
  System::acquire<Media::Direct2DService>();
  System::acquire<Media::Direct3DService>();
  System::acquire<Resource::ResourceService>();
  System::acquire<Event::EventService>();
}

WindowFixture::~WindowFixture() {
  stopWindows();
  System::release<Event::EventService>();
  System::release<Resource::ResourceService>();
  System::release<Media::Direct3DService>();
  System::release<Media::Direct2DService>();
  System::release<Media::ImageService>();
  System::release<Setting::SettingService>();
  application_.reset();
}

void WindowFixture::startWindows() {
  System::acquire<Window::WindowMouseService>();
  System::acquire<Window::WindowService>();
  windowsRunning_ = true;
}

void WindowFixture::stopWindows() {
  if (!windowsRunning_) return;
  windowsRunning_ = false;
  System::release<Window::WindowService>();
  System::release<Window::WindowMouseService>();
}

std::uint32_t WindowFixture::pixel(std::int32_t x, std::int32_t y) {
  Platform::D2d::MappedRect mapped;
  EXPECT_EQ(service().hwndTarget->getTarget()->map(&mapped), Platform::S_OK);
  const auto* row = reinterpret_cast<const std::uint32_t*>(mapped.bits + static_cast<std::size_t>(y) * mapped.pitch);
  return row[x];
}

bool WindowFixture::pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Platform::Ui::postQuitMessage(0);
    // The time left decides, not the loop's code: the watchdog of an earlier
    // turn, run late on a busy machine, may have queued a timed-out quit
    // behind the quit that ended its turn, and it ends this turn instead.
    TestSupport::runLoopFor(bound);
  }
  return true;
}

std::string WindowFixture::mainIni() const {
  std::ifstream in(folders_.appData() / "tavren2.ini", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace WindowTest
