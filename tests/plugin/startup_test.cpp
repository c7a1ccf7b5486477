// The trust list and the input and output services at their places in the program's
// start-up.
#include <cstdlib>
#include <filesystem>

#include "app/startup.h"
#include "media/direct3d_service.h"
#include "media/image_service.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "plugin/input_service.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "plugin/trust_module_service.h"
#include "plugin_fixture.h"
#include "system/event_service.h"
#include "system/translate_service.h"

namespace PluginTest {
namespace {

namespace fs = std::filesystem;

TEST(PluginStartupTest, ServicesStartInOrderAndTheTrustListIsSaved) {
  TestSupport::FolderVariables folders;
  for (const char* name : {"system.conf", "style.conf", "effect.conf"})
    fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders.install() / name);
  // Start-up opens the main window.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Platform::Ui::Application application;
  fs::copy_file(TEST_MODULE_PLAIN, folders.appData() / "Plugin" / "reader.tvi2");
  fs::copy_file(TEST_OUTPUT_MODULE, folders.appData() / "Plugin" / "writer.tvo2");
  // Start-up installs the trust prompt; the user trusts both modules.
  Platform::Ui::resetDialogScript();
  for (int i = 0; i < 2; ++i)
    Platform::Ui::dialogScript().dialogActions.push_back(
        [](Platform::Ui::HDIALOG d) { Platform::Ui::clickControl(Platform::Ui::findControl(d, 6)); });

  // After each step: translation, trust list, imaging, event and input services.
  std::vector<std::string> seen;
  std::vector<App::Step> steps;
  for (const App::Step& step : App::startupSteps()) {
    steps.push_back(step);
    steps.push_back({"probe", [&] {
                       std::string flags;
                       flags += Translate::TranslateService::Get() ? 'T' : '-';
                       flags += Plugin::TrustModuleService::Get() ? 'M' : '-';
                       flags += Media::ImageService::Get() ? 'W' : '-';
                       flags += Event::EventService::Get() ? 'E' : '-';
                       flags += Plugin::InputService::Get() ? 'P' : '-';
                       if (seen.empty() || seen.back() != flags) seen.push_back(flags);
                       return App::Undo();
                     }});
  }
  App::Frame frame = App::programFrame();
  bool ran = false;
  frame.messageLoop = [&] {
    ran = true;
    ASSERT_NE(Plugin::InputService::Get(), nullptr);
    EXPECT_EQ(Plugin::InputService::Get()->getPlugins().size(), 5u);
    // The built-in savers, then the trusted module.
    ASSERT_NE(Plugin::OutputService::Get(), nullptr);
    std::vector<std::wstring> savers;
    for (const auto& saver : Plugin::OutputService::Get()->getPlugins()) savers.push_back(saver->getName());
    EXPECT_EQ(savers, (std::vector<std::wstring>{L"AVIファイル出力", L"PNGファイル出力", L"JPEGファイル出力",
                                                 L"連番ファイル出力", L"Test Writer"}));
    EXPECT_NE(Effect::neighbours().files, nullptr);
  };
  std::vector<std::string> shown;
  frame.showException = [&](const std::string& text) { shown.push_back(text); };
  App::run(steps, frame);
  EXPECT_EQ(Platform::Ui::dialogScript().dialogTitles.size(), 2u);
  EXPECT_EQ(Plugin::neighbours().confirmTrust, nullptr);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(shown.empty()) << shown.at(0);
  EXPECT_EQ(seen, (std::vector<std::string>{"-----", "T----", "TM---", "TMW--", "TMWE-", "TMWEP"}));
  EXPECT_EQ(Effect::neighbours().files, nullptr);
  EXPECT_EQ(Effect::neighbours().trust, nullptr);
  EXPECT_NE(TestSupport::readFile(folders.appData() / "module.ini").find("[reader.tvi2]\r\ntrust=1\r\n"),
            std::string::npos);
  EXPECT_NE(TestSupport::readFile(folders.appData() / "module.ini").find("[writer.tvo2]\r\ntrust=1\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace PluginTest
