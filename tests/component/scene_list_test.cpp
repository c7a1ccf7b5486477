// The scene list on the offscreen main window: its rows follow the
// project's scenes, a click makes a scene current, a drag reorders them
// (never past the root scene), and dropped files make scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "component/scene_list_component.h"
#include "panel_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/input.h"
#include "support/ui_support.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/text.h"
#include "system/setting_values.h"

namespace {

namespace S = Platform::Ui::Synthetic;
namespace Ui = Platform::Ui;
using Component::SceneButtonControl;
using WindowTest::styleColor;

class SceneListTest : public PanelTest::PanelFixture {
 protected:
  SceneListTest() {
    show(panel_);
    // Three scenes besides the root, in display order 1, 2, 3.
    for (std::int32_t id = 1; id <= 3; ++id) edit().project.getOrCreateScene(id)->name = L"Scene" + std::to_wstring(id);
    edit().getCurrentScene()->name = L"Root";
    events().onChangeScene(0);
  }
  Event::EventService& events() { return *Event::EventService::Get(); }
  SceneButtonControl& row(std::size_t i) { return static_cast<SceneButtonControl&>(*panel_.list.rows.at(i)->control); }
  std::vector<std::int32_t> shownIds() {
    std::vector<std::int32_t> ids;
    for (const auto& r : panel_.list.rows) ids.push_back(static_cast<SceneButtonControl&>(*r->control).scene->id);
    return ids;
  }
  std::int32_t middleY(std::size_t i) { return row(i).fullRect.y + Setting::listItemHeight / 2; }
  std::int32_t x() { return row(0).fullRect.x + row(0).fullRect.width - 10; }

  Component::SceneListComponent panel_;
};

TEST_F(SceneListTest, RowsFollowTheScenesWithTheCurrentOneHighlighted) {
  EXPECT_EQ(shownIds(), (std::vector<std::int32_t>{0, 1, 2, 3}));
  const std::int32_t h = Setting::listItemHeight;
  EXPECT_EQ(row(1).fullRect.y - row(0).fullRect.y, h + 2);
  EXPECT_EQ(row(0).fullRect.y, panel_.bounds.y + Setting::titleHeaderHeight + 2);
  // Past the name: the state colour; the gap below each row: Grouping.
  EXPECT_EQ(pixel(x(), middleY(0)), styleColor("ButtonBodySelect"));
  EXPECT_EQ(pixel(x(), middleY(2)), styleColor("ButtonBody"));
  EXPECT_EQ(pixel(x(), row(2).fullRect.y + h), PanelTest::over(styleColor("Grouping"), styleColor("Background")));
  // The name is drawn right of the icon square.
  bool drawn = false;
  for (std::int32_t px = row(1).fullRect.x + h; px < row(1).fullRect.x + h + 40 && !drawn; ++px)
    for (std::int32_t py = row(1).fullRect.y + 2; py < row(1).fullRect.y + h - 2; ++py)
      if (pixel(px, py) != styleColor("ButtonBody")) drawn = true;
  EXPECT_TRUE(drawn);

  // A deleted scene leaves at the next notice; a new order is followed.
  edit().project.scenes.erase(2);
  edit().project.getScene(3)->displayOrder = -5;
  events().onChangeScene(0);
  EXPECT_EQ(shownIds(), (std::vector<std::int32_t>{3, 0, 1}));
}

TEST_F(SceneListTest, AClickMakesTheSceneCurrent) {
  click(x(), middleY(2));
  EXPECT_EQ(edit().project.currentSceneId, 2);
  EXPECT_EQ(edit().getCurrentScene()->name, L"Scene2");
  EXPECT_EQ(pixel(x(), middleY(2)), styleColor("ButtonBodySelect"));
  EXPECT_EQ(pixel(x(), middleY(0)), styleColor("ButtonBody"));
}

TEST_F(SceneListTest, DraggingARowReordersTheScenesButNeverPastTheRoot) {
  const std::int32_t pitch = Setting::listItemHeight + 2;
  // Scene 1 down by two rows: it swaps with 2, then with 3.
  S::mouseMove(window(), x(), middleY(1));
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, x(), middleY(1));
  const std::int32_t start = middleY(1);
  S::mouseMove(window(), x(), start + pitch / 2 + 8, S::None, true);
  EXPECT_EQ(shownIds(), (std::vector<std::int32_t>{0, 2, 1, 3}));
  S::mouseMove(window(), x(), start + pitch + pitch / 2 + 8, S::None, true);
  EXPECT_EQ(shownIds(), (std::vector<std::int32_t>{0, 2, 3, 1}));
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x(), start + pitch + pitch / 2 + 8);
  EXPECT_EQ(edit().project.currentSceneId, 0) << "a drag makes no scene current";
  EXPECT_EQ(edit().project.getScene(1)->displayOrder, 3);
  EXPECT_EQ(edit().project.getScene(3)->displayOrder, 2);

  // Scene 2 up past the root: nothing moves.
  const std::int32_t top = middleY(1);
  S::mouseMove(window(), x(), top);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, x(), top);
  S::mouseMove(window(), x(), top - pitch - 8, S::None, true);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x(), top - pitch - 8);
  EXPECT_EQ(shownIds(), (std::vector<std::int32_t>{0, 2, 3, 1}));
  // The root's row refuses to move at all.
  EXPECT_FALSE(row(0).canMove());
  S::mouseMove(window(), x(), middleY(0));
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, x(), middleY(0));
  S::mouseMove(window(), x(), middleY(0) + 2 * pitch, S::None, true);
  EXPECT_EQ(mouse().wantedCursor, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorNo));
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x(), middleY(0) + 2 * pitch);
  EXPECT_EQ(shownIds(), (std::vector<std::int32_t>{0, 2, 3, 1}));
}

TEST_F(SceneListTest, ALoneSceneRowStaysWhereItIs) {
  for (std::int32_t id = 1; id <= 3; ++id) edit().project.scenes.erase(id);
  events().onChangeScene(0);
  edit().project.getScene(0)->displayOrder = 0;
  ASSERT_EQ(shownIds(), (std::vector<std::int32_t>{0}));
  row(0).procMouseDrag(0, 100);
  row(0).procMouseDrag(0, -100);
  EXPECT_EQ(shownIds(), (std::vector<std::int32_t>{0}));
}

TEST_F(SceneListTest, LegacyObjectFilesAreTakenAndTextFilesRefused) {
  const auto accepts = [](std::vector<std::wstring> files) {
    Window::DropInfo info;
    info.files = std::move(files);
    return Component::SceneListComponent::acceptsFile(info);
  };
  EXPECT_TRUE(accepts({L"/tmp/old.MTO"}));
  EXPECT_FALSE(accepts({L"/tmp/notes.txt", L"/tmp/old.mto"})) << "only the first file counts";
  EXPECT_FALSE(accepts({}));

  // A file that nothing reads is taken; its drop names it and makes no scene.
  static std::vector<std::wstring> shown;
  shown.clear();
  System::Installer boxes(System::neighbours().showError, [](const std::wstring& text) { shown.push_back(text); });
  const std::int32_t cx = x(), cy = middleY(3) + 40;
  EXPECT_TRUE(S::dragEnter(window(), {L"/tmp/unknown.xyz"}, cx, cy));
  EXPECT_FALSE(S::drop(window(), cx, cy));
  Platform::UiThread::post([] { Platform::Ui::postQuitMessage(0); });
  EXPECT_EQ(TestSupport::runLoopFor(std::chrono::seconds(60)), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(L"/tmp/unknown.xyz"), std::wstring::npos) << System::toUtf8(shown[0]);
  EXPECT_EQ(edit().project.scenes.size(), 4u);

  // A legacy object file dropped on the list becomes a scene.
  const std::filesystem::path mto = folders_.install() / "clip.mto";
  std::ofstream(mto, std::ios::binary) << "[montax]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\naudio_rate=44100\r\n";
  ASSERT_TRUE(S::dragEnter(window(), {mto.wstring()}, cx, cy));
  ASSERT_TRUE(S::drop(window(), cx, cy));
  EXPECT_EQ(edit().project.scenes.size(), 5u);
  EXPECT_EQ(edit().getCurrentScene()->width, 640);
  EXPECT_EQ(shownIds().size(), 5u);
}

TEST_F(SceneListTest, TheMenusHoldTheSceneCommandsAndTheWindowItems) {
  PanelTest::MenuRecorder menu;
  panel_.fillRowMenu(row(0), menu);
  const std::vector<std::wstring> texts = menu.texts();
  ASSERT_GE(texts.size(), 7u);
  EXPECT_EQ(std::vector<std::wstring>(texts.begin(), texts.begin() + 7),
            (std::vector<std::wstring>{L"シーンを新規作成", L"シーンを削除", L"シーンを複製", L"-", L"シーン名を変更",
                                       L"シーンの設定", L"-"}));
  EXPECT_FALSE(menu.state(L"シーンを削除")->enabled) << "the root scene stays";
  PanelTest::MenuRecorder window;
  panel_.fillContextMenu(window);
  EXPECT_EQ(window.texts().front(), L"シーンを新規作成");
  EXPECT_EQ(window.texts().at(1), L"-");
  EXPECT_GT(window.texts().size(), 2u) << "the window items end it";
}

}  // namespace
