#include "app/output_ui.h"

#include "platform/audio/sound_file.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/text.h"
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
    if (!sound.empty() && !Platform::Audio::playSoundFile(System::nativePath(sound).c_str())) {
      throw System::makeException("Plugin::OutputService::outputFileEnd", "PlaySound() failed.",
                                  System::toUtf8(sound).c_str());
    }
  }
};

}  // namespace

Plugin::OutputUi* outputWindowUi() {
  static OutputWindowUi ui;
  return &ui;
}

}  // namespace App
