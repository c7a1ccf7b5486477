#include "app/player_window.h"

#include "window/window_mouse.h"
#include "window/window_service.h"

namespace App {

namespace {

class MainWindowPlayer final : public Render::PlayerWindow {
 public:
  void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback) override {
    Window::WindowService::addWaitHandle(handle, std::move(callback));
  }
  void removeWaitHandle(Platform::HANDLE handle) override { Window::WindowService::removeWaitHandle(handle); }
  void setPlayingCursor(bool playing) override {
    using Mouse = Window::WindowMouseService;
    Mouse* mouse = Mouse::Get();
    if (mouse == nullptr) return;
    mouse->setCursor(Mouse::cursor(playing ? Mouse::CursorAppStarting : Mouse::CursorArrow));
    mouse->applyCursor();
  }
};

}  // namespace

Render::PlayerWindow* playerWindow() {
  static MainWindowPlayer player;
  return &player;
}

}  // namespace App
