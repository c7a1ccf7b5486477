// Code dropped into a new project (one that holds no code): an alias file
// whose text object runs a command, dropped on the preview, and a legacy
// object file dropped on the scene list. Each asks whether to trust the
// code, naming the file; declined, its blocks run without the system
// libraries and the command never runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "component/scene_list_component.h"
#include "dialog/installed_ui.h"
#include "edit/neighbours.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/synthetic_input.h"
#include "preview_fixture.h"
#include "script/script_service.h"
#include "support/test_support.h"
#include "system/text.h"

namespace ComponentTest {
namespace {

namespace fs = std::filesystem;
namespace Ui = Platform::Ui;

// The script engine is there before the registry, so that the text object
// finds its plugin.
struct ScriptsFirst {
  System::ServiceReference<Plugin::ScriptService> scripts;
};

class CodeDropTest : private ScriptsFirst, public PreviewFixture {
 protected:
  CodeDropTest() : dialogs_(Edit::neighbours().dialogs, Dialog::projectDialogs()) {}

  // Blocks that print whether the system libraries are out of reach, then
  // run a command that leaves the marker.
  std::string probe() const {
    return "Sent<?debug_print(tostring(os == nil and io == nil))?><?os.execute('touch " + marker().string() + "')?>";
  }
  fs::path marker() const { return dir_.path() / "ran"; }

  // Declines the next question, keeping the texts it showed.
  void declineNextQuestion() {
    Ui::dialogScript().dialogActions.push_back([this](Ui::HDIALOG d) {
      for (Ui::HCONTROL control : Ui::dialogControls(d)) shown_.push_back(Ui::getControlText(control));
      Ui::pressEscape(d);
    });
  }
  // Shows the frame: each time it is drawn, the first block finds the
  // libraries out of reach and the second fails at its command. How often
  // that is depends on when the previews the drop asked for ran, so every
  // frame asked for is let finish before the lines are read.
  void expectRestrictedRun() {
    // What the drop itself drew, and what its failing block posted, is done
    // before the lines are counted.
    render().videoWorker.getRequestThread().flush();
    Platform::UiThread::dispatchPosted();
    log_.clear();
    EXPECT_TRUE(showFrame(0));
    render().videoWorker.getRequestThread().flush();
    std::vector<std::string> said;
    for (const auto& entry : log_.ofType("SCRIPT")) said.push_back(entry.message);
    ASSERT_FALSE(said.empty());
    ASSERT_EQ(said.size() % 2, 0u);
    for (std::size_t i = 0; i < said.size(); i += 2) {
      EXPECT_EQ(said[i], "true");
      EXPECT_NE(said[i + 1].find("attempt to index global 'os'"), std::string::npos) << said[i + 1];
    }
    EXPECT_FALSE(fs::exists(marker())) << "the dropped file ran its command";
  }
  bool showed(const std::wstring& text) const { return std::find(shown_.begin(), shown_.end(), text) != shown_.end(); }

  TestSupport::TempDir dir_;
  TestSupport::LogCapture log_;
  std::vector<std::wstring> shown_;

 private:
  System::Installer dialogs_;
};

TEST_F(CodeDropTest, AnAliasDroppedOnThePreviewAsksAndRunsRestricted) {
  const fs::path alias = dir_.path() / "sent.object";
  TestSupport::writeFile(alias, "[Object]\r\nframe=0,29\r\n[Object.0]\r\neffect.name=テキスト\r\nテキスト=" + probe() +
                                    "\r\n[Object.1]\r\neffect.name=標準描画\r\n");
  declineNextQuestion();
  const Window::Rect& area = preview().canvas.frameArea.visibleRect;
  const Ui::HWND window = service().getWindow();
  Ui::Synthetic::dragEnter(window, {alias.wstring()}, area.x + 20, area.y + 20);
  ASSERT_TRUE(Ui::Synthetic::dragMove(window, area.x + 30, area.y + 30));
  EXPECT_TRUE(Ui::Synthetic::drop(window, area.x + 30, area.y + 30));

  ASSERT_EQ(Ui::dialogScript().dialogTitles, std::vector<std::wstring>{L"プロジェクトのスクリプト"});
  EXPECT_TRUE(showed(alias.wstring()));
  expectRestrictedRun();
}

TEST_F(CodeDropTest, ALegacyObjectFileDroppedOnTheSceneListAsksAndRunsRestricted) {
  Component::SceneListComponent sceneList;
  const fs::path mto = dir_.path() / "sent.mto";
  TestSupport::writeFile(mto, "[montax]\r\nwidth=320\r\nheight=180\r\nrate=30\r\nscale=1\r\n[0]\r\nlayer=1\r\nstart=1\r\n"
                              "end=30\r\n[0.0]\r\n_name=" + System::wideToAnsi(L"テキスト") + "\r\n" +
                                  System::wideToAnsi(L"テキスト") + "=" + probe() + "\r\n");
  declineNextQuestion();
  Window::DropInfo info;
  info.files = {mto.wstring()};
  EXPECT_TRUE(sceneList.procDrop(0, 0, info));

  ASSERT_EQ(Ui::dialogScript().dialogTitles, std::vector<std::wstring>{L"プロジェクトのスクリプト"});
  EXPECT_TRUE(showed(mto.wstring()));
  EXPECT_EQ(edit().getCurrentScene()->id, 1);
  expectRestrictedRun();
}

}  // namespace
}  // namespace ComponentTest
