#include "app/output_ui.h"

#include "window/tooltip.h"
#include "window/window_footer.h"
#include "window/window_service.h"

namespace App {
namespace {

class OutputWindowUi final : public Plugin::OutputUi {
 public:
  void setStatus(const std::wstring& title, const std::wstring& detail, float progress) override {
    if (Window::WindowService* windows = Window::WindowService::Get())
      windows->getFooter()->setStatus(title.c_str(), detail.c_str(), progress);
  }
  void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback) override {
    Window::WindowService::addWaitHandle(handle, std::move(callback));
  }
  void removeWaitHandle(Platform::HANDLE handle) override { Window::WindowService::removeWaitHandle(handle); }
  void showCompletionNotice(const std::wstring& title, const std::wstring& text, const std::wstring& sound) override {
    Window::NotifyIcon::show(title, text);
    // (later) the sound, once the program can play a sound file
    OutputUi::showCompletionNotice(title, text, sound);
  }
};

}  // namespace

Plugin::OutputUi* outputWindowUi() {
  static OutputWindowUi ui;
  return &ui;
}

}  // namespace App
