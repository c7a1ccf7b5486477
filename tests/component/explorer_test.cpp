// The media explorer on the offscreen main window: the bookmarks and their
// file (a broken file still starts), the path box, the history buttons and
// the folder jumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "component/explorer_component.h"
#include "panel_fixture.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "support/test_support.h"
#include "system/text.h"
#include "window/list_box.h"

namespace {

namespace fs = std::filesystem;
namespace Ui = Platform::Ui;
using Component::ExplorerComponent;
using Bookmarks = std::vector<std::pair<std::wstring, std::wstring>>;

Bookmarks listed() {
  Bookmarks list;
  for (const auto& b : ExplorerComponent::bookmarkList) list.emplace_back(b.name, b.path);
  return list;
}

class ExplorerTest : public PanelTest::PanelFixture {
 protected:
  ExplorerTest() {
    Ui::resetDialogScript();
    ExplorerComponent::bookmarkList.clear();
    for (const char* name : {"media", "media/Clip 2", "media/clip 10", "media/Clip.2024"})
      fs::create_directories(root() / name);
  }
  ~ExplorerTest() override { Ui::resetDialogScript(); }
  fs::path root() const { return folders_.install() / "work"; }
  fs::path bookmarkFile() const { return folders_.appData() / "explorer.ini"; }
  void writeBookmarks(const std::string& text) { std::ofstream(bookmarkFile(), std::ios::binary) << text; }
  std::string readBookmarks() {
    std::ifstream in(bookmarkFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::unique_ptr<ExplorerComponent> open() {
    auto window = std::make_unique<ExplorerComponent>(0);
    show(*window);
    return window;
  }
  // The name dialog answers with the text typed over its row (Enter).
  static void answerName(const std::wstring& name) {
    Ui::dialogScript().dialogActions.push_back([name](Ui::HDIALOG d) {
      for (Ui::HCONTROL c : Ui::dialogControls(d))
        if (Ui::getControlClass(c) == L"Edit") Ui::typeText(c, name);
      Ui::pressEnter(d);
    });
  }
};

TEST_F(ExplorerTest, ABrokenBookmarkFileStillStartsAndKeepsTheGoodEntries) {
  writeBookmarks(
      "; bookmarks\r\n[bookmark.0]\r\nname=One\r\npath=/a\r\n[bookmark.1]\r\nname=NoPath\r\n"
      "[bookmark.2]\r\nname=Two\r\npath=/b\r\n[bookmark.4]\r\nname=AfterGap\r\npath=/c\r\n[other]\r\nx=1\r\n");
  TestSupport::LogCapture log;
  {
    auto window = open();
    EXPECT_EQ(listed(), (Bookmarks{{L"One", L"/a"}, {L"Two", L"/b"}})) << "the broken one is skipped, the gap ends";
    bool warned = false;
    for (const auto& entry : log.entries()) warned |= entry.type == "WARN" && entry.message.find("bookmark.1") != std::string::npos;
    EXPECT_TRUE(warned);
  }
  // Window 0 saves what it holds when it goes, in list order, numbered anew.
  EXPECT_EQ(readBookmarks(), "[bookmark.0]\r\nname=One\r\npath=/a\r\n[bookmark.1]\r\nname=Two\r\npath=/b\r\n");
  EXPECT_FALSE(fs::exists(bookmarkFile().string() + ".tmp"));
  // A further window neither loads nor saves.
  ExplorerComponent::bookmarkList.clear();
  { ExplorerComponent second(1); }
  EXPECT_TRUE(ExplorerComponent::bookmarkList.empty());
  EXPECT_NE(readBookmarks().find("Two"), std::string::npos);
}

TEST_F(ExplorerTest, BookmarksAreAddedByNameReplacedAndShownInThePathBox) {
  auto window = open();
  const std::wstring clip = (root() / "media/Clip.2024").wstring();
  window->browse(clip);
  ASSERT_EQ(window->currentPath(), clip);
  EXPECT_EQ(window->getFolderDisplayName(), clip);

  // A folder that does not exist is refused with an error box.
  window->addBookmark((root() / "missing").wstring());
  ASSERT_EQ(Ui::dialogScript().boxes.size(), 1u);
  EXPECT_EQ(Ui::dialogScript().boxes.front().text, L"このフォルダはブックマークに追加できません");
  EXPECT_TRUE(ExplorerComponent::bookmarkList.empty());

  // The default name is the folder's name without its extension.
  Ui::dialogScript().dialogActions.push_back([](Ui::HDIALOG d) { Ui::pressEnter(d); });
  window->addBookmark(clip);
  EXPECT_EQ(listed(), (Bookmarks{{L"Clip", clip}}));
  EXPECT_EQ(window->pathBox.text, u"Clip");
  PanelTest::MenuRecorder menu;
  window->fillContextMenu(menu);
  EXPECT_FALSE(menu.state(L"ブックマークに追加")->enabled);
  EXPECT_TRUE(menu.state(L"ブックマークから削除")->enabled);

  // The same name again replaces that bookmark and moves it to the end.
  const std::wstring media = (root() / "media").wstring();
  answerName(L"Other");
  window->addBookmark(media);
  answerName(L"Clip");
  window->addBookmark(media);
  EXPECT_EQ(listed(), (Bookmarks{{L"Other", media}, {L"Clip", media}}));
  EXPECT_EQ(window->pathBox.text, System::toUtf16(clip)) << "the folder is no bookmark now";

  // Cancelling adds nothing; removing drops every bookmark of the folder.
  window->addBookmark(clip);
  EXPECT_EQ(ExplorerComponent::bookmarkList.size(), 2u);
  window->browse(media);
  PanelTest::MenuRecorder marked;
  window->fillContextMenu(marked);
  ASSERT_TRUE(marked.run(L"ブックマークから削除"));
  EXPECT_TRUE(ExplorerComponent::bookmarkList.empty());
  EXPECT_EQ(window->pathBox.text, System::toUtf16(media));
}

TEST_F(ExplorerTest, TheBookmarkListSortsLogicallyAndJumps) {
  auto window = open();
  window->showBookmarkList();
  EXPECT_FALSE(Window::ListBox::isShown()) << "no bookmarks: only a hint";
  const std::wstring two = (root() / "media/Clip 2").wstring(), ten = (root() / "media/clip 10").wstring();
  ExplorerComponent::bookmarkList = {{L"clip 10", ten}, {L"Clip 2", two}, {L"a", L"/nowhere"}};
  window->browse(two);
  window->showBookmarkList();
  EXPECT_EQ(listed(), (Bookmarks{{L"a", L"/nowhere"}, {L"Clip 2", two}, {L"clip 10", ten}}));
  ASSERT_TRUE(Window::ListBox::isShown());
  EXPECT_EQ(Window::ListBox::currentIndex, 1);
  Window::ListBox::callbacks.at(2)();
  Window::ListBox::hide();
  EXPECT_EQ(window->currentPath(), ten);
}

TEST_F(ExplorerTest, HistoryButtonsThePathBoxAndTheFolderJumps) {
  auto window = open();
  const std::wstring media = (root() / "media").wstring(), clip = (root() / "media/Clip 2").wstring();
  window->browse(media);
  window->browse(clip);
  window->goUp();
  EXPECT_EQ(window->currentPath(), media);
  window->goBack();
  EXPECT_EQ(window->currentPath(), clip);
  window->goBack();
  EXPECT_EQ(window->currentPath(), media);
  window->goForward();
  EXPECT_EQ(window->currentPath(), clip);

  // Return in the path box browses to the text as typed; a text that is
  // no folder shows the Desktop.
  window->pathBox.setText(media);
  EXPECT_TRUE(window->pathBox.keyHook(Ui::VK_RETURN));
  EXPECT_EQ(window->currentPath(), media);
  EXPECT_FALSE(window->pathBox.keyHook('A'));
  window->pathBox.setText(L"Clip");
  window->pathBox.keyHook(Ui::VK_RETURN);
  EXPECT_EQ(window->currentPath(), Control::ExplorerControl::desktopPath());

  PanelTest::MenuRecorder menu;
  window->fillContextMenu(menu);
  ASSERT_TRUE(menu.run(L"アプリケーションデータフォルダ"));
  EXPECT_TRUE(fs::equivalent(window->currentPath(), folders_.appData()));
}

}  // namespace
