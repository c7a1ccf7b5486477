#pragma once
// A main window on the offscreen display with the services it draws with,
// a client area of 1920 x 1080 unless the ini file says otherwise, and
// stand-in clients that fill their rectangle with one colour.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "support/test_support.h"
#include "window/window_client.h"
#include "window/window_service.h"

namespace Window {
// A rectangle in a failure message as (x, y, width, height).
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace Window

namespace WindowTest {

// A client that fills its rectangle with a brush and counts its paints.
class StandIn : public Window::WindowClientRenderTarget {
 public:
  StandIn(std::string id, const DefaultPlacement& defaults, std::size_t brush = Window::WindowBrushSet::TitleHeader)
      : WindowClientRenderTarget(std::move(id), L"stand-in", defaults), brush_(brush) {}
  void procPaint() override;
  int paints = 0;

 private:
  std::size_t brush_;
};

// The default placements of the program's windows, as stand-ins.
struct DefaultWindows {
  DefaultWindows();
  std::unique_ptr<StandIn> edit, setting, preview, color, time, text, sceneList, objectList, explorer1, explorer2, log;
  std::vector<StandIn*> all() const;
};

// 0xAARRGGBB of a colour of style.conf.
std::uint32_t styleColor(const char* key);

class WindowFixture : public ::testing::Test {
 protected:
  // The ini file's "Window" section, written before any service exists.
  explicit WindowFixture(const std::string& windowSection = "w=1920\r\nh=1080\r\n");
  ~WindowFixture() override;

  void startWindows();
  void stopWindows();
  Window::WindowService& service() { return *Window::WindowService::Get(); }
  // 0xAARRGGBB of the window's surface (premultiplied).
  std::uint32_t pixel(std::int32_t x, std::int32_t y);
  // Runs the loop until pred holds (true) or the bound passes (false).
  bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = std::chrono::seconds(60));
  std::string mainIni() const;

  TestSupport::FolderVariables folders_;
  std::unique_ptr<Platform::Ui::Application> application_;
  bool windowsRunning_ = false;
};

}  // namespace WindowTest
