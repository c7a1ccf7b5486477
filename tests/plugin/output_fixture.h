#pragma once
// File output of a real scene: a movie whose frame n shows red 20 × n over a
// test pattern and a sine tone, rendered on the software device through the
// real movie and audio inputs and outputs, exported by the output service on
// its worker while the test turns the user-interface thread's queue, and
// read back with the project's own readers and with ffprobe and ffmpeg. The
// windows and dialogs of an output are a recording stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "effects/builtin_effects.h"
#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "media_fixture.h"
#include "platform/os/ui_thread.h"
#include "plugin/input_service.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/installer.h"

namespace OutputTesting {

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;
constexpr std::int32_t kFrames = 10;
constexpr auto kBound = std::chrono::seconds(60);

// What the output asked of the windows, and the answers it got.
class RecordingUi : public Plugin::OutputUi {
 public:
  struct Notice {
    std::wstring title, text, sound;
  };
  bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                          Plugin::OutputPlugin* plugin, bool defaultExtension, bool overwritePrompt,
                          const std::wstring& folder) override {
    ++dialogs;
    dialogFolder = folder;
    dialogTitle = title;
    dialogFilter = filter;
    dialogPlugin = plugin;
    dialogFlags = {defaultExtension, overwritePrompt};
    if (savePaths.empty()) return false;
    path = savePaths.front();
    savePaths.erase(savePaths.begin());
    return true;
  }
  bool confirm(const std::wstring& text, const std::wstring&) override {
    questions.push_back(text);
    if (onQuestion) onQuestion();
    return answer;
  }
  void showExclamation(const std::wstring& text, const std::wstring&) override { exclamations.push_back(text); }
  void setStatus(const std::wstring& title, const std::wstring& detail, float) override {
    statuses.push_back(title + L"|" + detail);
  }
  void setActivity(std::int32_t step) override { activities.push_back(step); }
  void enableMenus(bool enabled) override { menus.push_back(enabled); }
  void addWaitHandle(Platform::HANDLE, std::function<void()> callback) override { progressWait = std::move(callback); }
  void removeWaitHandle(Platform::HANDLE) override { progressWait = nullptr; }
  void showCompletionNotice(const std::wstring& title, const std::wstring& text, const std::wstring& sound) override {
    notices.push_back({title, text, sound});
  }

  std::vector<std::wstring> savePaths;
  int dialogs = 0;
  std::wstring dialogTitle, dialogFilter, dialogFolder;
  Plugin::OutputPlugin* dialogPlugin = nullptr;
  std::pair<bool, bool> dialogFlags;
  bool answer = false;
  std::function<void()> onQuestion;
  std::vector<std::wstring> questions, exclamations, statuses;
  std::vector<bool> menus;
  std::vector<std::int32_t> activities;
  std::function<void()> progressWait;
  std::vector<Notice> notices;
};

class OutputTest : public MediaTesting::MediaGpuTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The scene: the movie and the tone over [0, frames - 1].
  void makeScene(std::int32_t frames, std::int32_t width = kWidth, std::int32_t height = kHeight);
  // Exports with the plugin at the index into the path, turning the
  // user-interface thread's queue until the output has ended.
  void exportTo(std::int32_t index, const std::filesystem::path& path);
  // Turns the queue until the output service runs no output; false after
  // the bound.
  bool runUntilEnded();
  // The error boxes shown since the log was last cleared, as the log says them.
  std::vector<std::wstring> errorBoxes() const;

  // The renderer's own frame and sound, read as the writers read them.
  static std::shared_ptr<Media::ImageBuffer> renderedFrame(std::int32_t frame, std::uint32_t format);
  static std::vector<float> renderedLeft(std::int32_t frame);

  static Plugin::OutputService& output() { return *Plugin::OutputService::Get(); }
  static Edit::EditService& edit() { return *Edit::EditService::Get(); }

  static TestSupport::TempDir* media_;
  static std::wstring movie_;
  static std::wstring tone_;
  TestSupport::TempDir dir_;
  RecordingUi ui_;
  TestSupport::LogCapture log_;

 private:
  std::optional<TestSupport::FolderVariables> folders_;
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust_;
  std::optional<System::ServiceReference<Plugin::InputService>> input_;
  std::optional<System::ServiceReference<Plugin::OutputService>> output_;
  std::optional<System::ServiceReference<Cache::CacheService>> caches_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
  System::Installer installed_;
  bool bound_ = false;
};

// The bytes of one raw frame that ffmpeg decodes from the file (frame n,
// in the pixel format named as ffmpeg names it).
std::string ffmpegFrame(const std::filesystem::path& file, std::int32_t n, const char* pixelFormat,
                        const std::filesystem::path& scratch);
// The value of one key that ffprobe prints for a stream ("v:0", "a:0").
std::string probe(const std::filesystem::path& file, const char* stream, const char* key);

}  // namespace OutputTesting
