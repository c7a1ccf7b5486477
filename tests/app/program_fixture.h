// The program started as a user starts it, with the services that exist:
// the fixture that the program's own tests share.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/startup.h"
#include "cache/cache_service.h"
#include "cache/neighbours.h"
#include "component/basic_rows.h"
#include "component/effect_setting.h"
#include "component/setting_component.h"
#include "component/text_setting_component.h"
#include "edit/code_trust.h"
#include "edit/edit_service.h"
#include "edit/shown_frames.h"
#include "effect/builtin_names.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/text_input.h"
#include "media/direct2d_service.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "media/neighbours.h"
#include "platform/os/guard.h"
#include "platform/os/neighbours.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/synthetic_input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "render/render_service.h"
#include "resource/resource_service.h"
#include "script/run_bounds.h"
#include "script/script_service.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/event_service.h"
#include "system/logger.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "system/setting_values.h"
#include "window/shortcut_manager.h"
#include "window/window_footer.h"
#include "window/window_mouse.h"
#include "window/window_service.h"


namespace ProgramTesting {

namespace fs = std::filesystem;


// Which services exist, in start-up order.
inline std::string alive() {
  std::string flags;
  flags += Setting::getMainIniFile() ? 'I' : '-';
  flags += Setting::SettingService::Get() ? 'S' : '-';
  flags += System::Logger::Get() ? 'L' : '-';
  flags += Translate::TranslateService::Get() ? 'T' : '-';
  flags += Media::ImageService::Get() ? 'W' : '-';
  flags += Media::Direct2DService::Get() ? '2' : '-';
  flags += Media::Direct3DService::Get() ? 'D' : '-';
  flags += Resource::ResourceService::Get() ? 'R' : '-';
  flags += Window::WindowService::Get() ? 'U' : '-';
  flags += Effect::EffectService::Get() ? 'E' : '-';
  return flags;
}

// Turns the user-interface thread's queue, as the loop would, until the
// running export has ended; false after the bound.
inline bool turnUntilTheExportEnds() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Plugin::OutputService::Get()->getRunningOutput()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Platform::UiThread::dispatchSent();
    Platform::UiThread::dispatchPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Draws a preview frame; what the drawing posted waits.
inline void renderPreview(std::int32_t frame) {
  Render::RenderVideoWorker& video = Render::RenderService::Get()->videoWorker;
  video.requestRenderingFrame(Render::RenderTaskType::Preview, frame,
                              [](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {});
  video.getRequestThread().flush();
}

// Draws a preview frame and runs what the drawing posted.
inline void drawPreview(std::int32_t frame) {
  renderPreview(frame);
  Platform::UiThread::dispatchPosted();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"system.conf", "style.conf", "effect.conf"})
      fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders_.install() / name);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    application_ = std::make_unique<Platform::Ui::Application>();
  }
  void TearDown() override {
    application_.reset();
    Platform::Ui::resetDialogScript();
  }

  // The program's frame whose loop first asks the main window to close, as
  // the user does.
  App::Frame frame() {
    App::Frame f = App::programFrame();
    f.messageLoop = [loop = f.messageLoop] {
      Platform::Ui::postMessage(Window::WindowService::Get()->getWindow(), Platform::Ui::WM_CLOSE, 0, 0);
      TestSupport::LoopWatchdog watchdog(std::chrono::seconds(60));
      loop();
    };
    f.showException = [this](const std::string& text) {
      EXPECT_EQ(alive(), "----------") << "the box comes after every release";
      shown_.push_back(text);
    };
    return f;
  }

  std::string mainIni() const {
    std::ifstream in(folders_.appData() / "tavren2.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TestSupport::FolderVariables folders_;
  std::unique_ptr<Platform::Ui::Application> application_;
  std::vector<std::string> shown_;
};

}  // namespace ProgramTesting
