// The program's own start-up order with the services that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cache/neighbours.h"
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "media/direct2d_service.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "media/neighbours.h"
#include "platform/os/neighbours.h"
#include "resource/resource_service.h"
#include "support/test_support.h"
#include "system/logger.h"
#include "system/setting_service.h"
#include "system/translate_service.h"

namespace fs = std::filesystem;

namespace {

// Which services exist, in start-up order.
std::string alive() {
  std::string flags;
  flags += Setting::getMainIniFile() ? 'I' : '-';
  flags += Setting::SettingService::Get() ? 'S' : '-';
  flags += System::Logger::Get() ? 'L' : '-';
  flags += Translate::TranslateService::Get() ? 'T' : '-';
  flags += Media::ImageService::Get() ? 'W' : '-';
  flags += Media::Direct2DService::Get() ? '2' : '-';
  flags += Media::Direct3DService::Get() ? 'D' : '-';
  flags += Resource::ResourceService::Get() ? 'R' : '-';
  flags += Effect::EffectService::Get() ? 'E' : '-';
  return flags;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"system.conf", "style.conf", "effect.conf"})
      fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders_.install() / name);
  }

  App::Frame frame() {
    App::Frame f = App::programFrame();
    f.showException = [this](const std::string& text) {
      EXPECT_EQ(alive(), "---------") << "the box comes after every release";
      shown_.push_back(text);
    };
    return f;
  }

  std::string mainIni() const {
    std::ifstream in(folders_.appData() / "tavren2.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TestSupport::FolderVariables folders_;
  std::vector<std::string> shown_;
};

TEST_F(ProgramTest, ShutdownReleasesInExactlyTheReverseOrder) {
  // A probe after every step records what exists when it starts and when it
  // is undone; a mirror order sees the same at both.
  std::vector<std::string> started, undone;
  std::vector<App::Step> steps;
  for (const App::Step& step : App::startupSteps()) {
    steps.push_back(step);
    steps.push_back({"probe", [&] {
                       started.push_back(alive());
                       return App::Undo([&] { undone.push_back(alive()); });
                     }});
  }
  App::Frame f = frame();
  f.messageLoop = [] {
    EXPECT_EQ(alive(), "ISLTW2DRE");
    // The services fill the ports below them, the caches' scenes included.
    Cache::SceneServices* scenes = Cache::neighbours().scenes;
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->getScene(0), Edit::EditService::Get()->getCurrentScene());
    EXPECT_NE(Effect::neighbours().builtinEffects, nullptr);
    EXPECT_NE(Effect::neighbours().media, nullptr);
    EXPECT_NE(Media::neighbours().shared.shaderList, nullptr);
    EXPECT_NE(Platform::neighbours().desktopMetrics, nullptr);
  };
  EXPECT_EQ(App::run(steps, f), 0);
  EXPECT_TRUE(shown_.empty());
  std::reverse(undone.begin(), undone.end());
  EXPECT_EQ(started, undone);
  EXPECT_NE(std::find(started.begin(), started.end(), "IS-------"), started.end());
  EXPECT_NE(std::find(started.begin(), started.end(), "ISL------"), started.end());
  EXPECT_EQ(alive(), "---------");
  // Shutdown empties them again.
  EXPECT_EQ(Cache::neighbours().scenes, nullptr);
  EXPECT_EQ(Effect::neighbours().builtinEffects, nullptr);
  EXPECT_EQ(Effect::neighbours().media, nullptr);
  EXPECT_EQ(Media::neighbours().shared, Media::SharedResources{});
  EXPECT_EQ(Platform::neighbours().desktopMetrics, nullptr);
}

TEST_F(ProgramTest, EverySectionReachesTheMainIniFile) {
  App::run(App::startupSteps(), frame());
  const std::string ini = mainIni();
  for (const char* line :
       {"[Logger]", "MaxViewLine=200", "MaxFileNum=5", "ViewLogLevel=2", "FileLogLevel=4", "DebuggerLogLevel=0",
        "[Translate]", "[Direct3D]", "MultiSampleCount=8", "OutputYUVColorSpace=", "[Edit]", "ProjectWidth=1920", "[Movement.移動無し]", "[Effect.音量調整]"})
    EXPECT_NE(ini.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << ini;
}

TEST_F(ProgramTest, FailingServiceUnwindsTheOthersAndIsShown) {
  std::vector<App::Step> steps = App::startupSteps();
  steps.push_back(App::action("Plugin::TrustModuleService", [] { throw std::runtime_error("trust list failed"); }));
  EXPECT_EQ(App::run(steps, frame()), 0);
  EXPECT_EQ(shown_, std::vector<std::string>{"trust list failed"});
  EXPECT_EQ(alive(), "---------");
  // Released before the setting service, so their sections were saved.
  EXPECT_NE(mainIni().find("[Logger]"), std::string::npos);
  EXPECT_NE(mainIni().find("[Translate]"), std::string::npos);
}

TEST_F(ProgramTest, MissingRequiredStyleKeyEndsStartUpWithItsText) {
  std::ofstream(folders_.install() / "style.conf", std::ios::trunc) << "[Layout]\nListItemHeight=20\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(App::run(App::startupSteps(), frame()), 0);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rfind("ini file parameter invalid format(int) or undefined.", 0), 0u) << shown_[0];
  EXPECT_EQ(alive(), "---------");
}

TEST_F(ProgramTest, ShippedFilesCarryTheRequiredKeys) {
  App::run(App::startupSteps(), frame());
  EXPECT_TRUE(shown_.empty()) << shown_.at(0);
}

}  // namespace
