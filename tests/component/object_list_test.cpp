// The object list on the offscreen main window: the objects under the
// current frame, top layer first, filtered by kind and media; rows reused
// while their number stays; a click focuses and selects; the row's
// buttons run the enable and lock commands.
#include <gtest/gtest.h>

#include "component/object_list_component.h"
#include "panel_fixture.h"
#include "system/setting_values.h"

namespace {

namespace S = Platform::Ui::Synthetic;
namespace Ui = Platform::Ui;
using Bitmaps = Window::WindowBitmapSet;
using Component::ObjectButtonControl;
using WindowTest::styleColor;

class ObjectListTest : public PanelTest::PanelFixture {
 protected:
  ObjectListTest() { show(panel_); }
  void moveTo(std::int32_t frame) { edit().setCurrentFrame(frame); }
  ObjectButtonControl& row(std::size_t i) {
    return static_cast<ObjectButtonControl&>(*panel_.list.rows.at(i)->control);
  }
  std::vector<std::wstring> names() {
    std::vector<std::wstring> shown;
    for (const auto& object : panel_.objects) shown.emplace_back(object->effects.front()->name);
    return shown;
  }
  std::int32_t middleY(std::size_t i) { return row(i).fullRect.y + Setting::listItemHeight / 2; }
  // Between the name and the buttons.
  std::int32_t freeX(std::size_t i) { return row(i).fullRect.x + row(i).fullRect.width - 2 * Setting::listItemHeight - 4; }

  Component::ObjectListComponent panel_;
};

TEST_F(ObjectListTest, ListsTheObjectsUnderTheFrameByKindAndMedia) {
  moveTo(0);
  EXPECT_TRUE(panel_.list.rows.empty()) << "an empty scene lists nothing";
  place(L"テキスト", 0, 0, 99);
  place(L"音声ファイル", 1, 0, 99);
  place(L"ぼかし", 2, 0, 99);
  place(L"カメラ効果", 3, 0, 99);
  place(L"カメラ制御", 4, 0, 99);
  place(L"図形", 6, 200, 299);  // not under the frame
  moveTo(10);
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"テキスト", L"音声ファイル", L"ぼかし", L"カメラ効果", L"カメラ制御"}));
  ASSERT_EQ(panel_.list.rows.size(), 5u);
  EXPECT_EQ(row(0).icon, Bitmaps::LetterT);
  EXPECT_EQ(row(1).icon, Bitmaps::Speaker);
  EXPECT_EQ(row(2).icon, Bitmaps::Sparkles);
  EXPECT_EQ(row(3).icon, Bitmaps::Gear);
  EXPECT_EQ(row(4).icon, Bitmaps::CameraWhite);
  EXPECT_FALSE(row(1).lockButton.visible) << "sound has no lock";
  EXPECT_TRUE(row(0).lockButton.visible);
  EXPECT_EQ(row(2).enableCheck.tooltip, L"フィルタ効果の有効・無効");
  EXPECT_EQ(row(0).enableCheck.tooltip, L"オブジェクトの表示・非表示");

  // The options: media off hides every input; audio off also hides the
  // camera effect's filter.
  PanelTest::MenuRecorder menu;
  panel_.addMenuItems(menu);
  EXPECT_TRUE(menu.state(L"メディアオブジェクトを表示する")->checked);
  ASSERT_TRUE(menu.run(L"メディアオブジェクトを表示する"));
  EXPECT_EQ(panel_.displayMediaObject, 0);
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"ぼかし", L"カメラ効果", L"カメラ制御"}));
  panel_.displayMediaObject = 1;
  ASSERT_TRUE(menu.run(L"音声系のオブジェクトを表示する"));
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"テキスト", L"ぼかし", L"カメラ制御"}));
  ASSERT_TRUE(menu.run(L"制御オブジェクトを表示する"));
  ASSERT_TRUE(menu.run(L"フィルタオブジェクトを表示する"));
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"テキスト"}));
}

TEST_F(ObjectListTest, AGroupControlShowsTheChainLink) {
  place(L"グループ制御", 0, 0, 99);
  moveTo(10);
  ASSERT_EQ(panel_.list.rows.size(), 1u);
  EXPECT_EQ(row(0).icon, Bitmaps::LinkWhite);
}

TEST_F(ObjectListTest, RowsAreReusedWhileTheirNumberStays) {
  place(L"テキスト", 0, 0, 49);
  auto movie = place(L"動画ファイル", 0, 50, 99);
  place(L"図形", 1, 0, 99);
  place(L"図形", 5, 200, 210);
  moveTo(10);
  ASSERT_EQ(panel_.list.rows.size(), 2u);
  const Window::WindowControl* first = &row(0);
  EXPECT_EQ(row(0).icon, Bitmaps::LetterT);
  moveTo(60);
  EXPECT_EQ(&row(0), first) << "the same row shows the next object";
  EXPECT_EQ(row(0).object, movie);
  EXPECT_EQ(row(0).icon, Bitmaps::FilmStrip);
  moveTo(150);
  EXPECT_TRUE(panel_.list.rows.empty());
}

TEST_F(ObjectListTest, AClickFocusesTheObjectAndTheSelectionGoesWithTheButton) {
  auto text = place(L"テキスト", 0, 0, 99);
  auto figure = place(L"図形", 1, 0, 99);
  moveTo(0);
  S::mouseMove(window(), freeX(1), middleY(1));
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, freeX(1), middleY(1));
  EXPECT_EQ(scene().focusObject, figure);
  EXPECT_EQ(scene().selection.objects.size(), 1u);
  EXPECT_EQ(pixel(freeX(1), middleY(1)), styleColor("ButtonBodySelect"));
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, freeX(1), middleY(1));
  EXPECT_TRUE(scene().selection.objects.empty()) << "a plain click leaves no selection";
  EXPECT_EQ(scene().focusObject, figure);
  S::mouseMove(window(), freeX(1), middleY(0));
  EXPECT_EQ(pixel(freeX(0), middleY(0)), styleColor("ButtonBodyHover"));
  EXPECT_EQ(pixel(freeX(1), middleY(1)), styleColor("ButtonBodySelect")) << "the focus object stays marked";
  (void)text;
}

TEST_F(ObjectListTest, TheRowButtonsSwitchTheObjectAndItsLock) {
  auto text = place(L"テキスト", 0, 0, 99);
  moveTo(0);
  Control::CheckButtonControl& check = row(0).enableCheck;
  EXPECT_TRUE(check.checked);
  click(check.fullRect.x + 3, check.fullRect.y + 3);
  EXPECT_TRUE(text->effects.front()->disable);
  EXPECT_FALSE(row(0).enableCheck.checked);
  Control::CheckButtonControl& lock = row(0).lockButton;
  click(lock.fullRect.x + 3, lock.fullRect.y + 3);
  EXPECT_TRUE(text->effects.front()->lock);
  EXPECT_TRUE(row(0).lockButton.checked);
}

TEST_F(ObjectListTest, WithoutASelectionTheMenuOffersPasteAndTheWindowItems) {
  place(L"テキスト", 0, 0, 99);
  moveTo(0);
  PanelTest::MenuRecorder menu;
  panel_.fillContextMenu(menu);
  ASSERT_GE(menu.texts().size(), 3u);
  EXPECT_EQ(menu.texts().at(0), L"貼り付け");
  EXPECT_FALSE(menu.entries.at(0).state.enabled) << "the edit clipboard is empty";
  EXPECT_EQ(menu.texts().at(1), L"-");
  EXPECT_EQ(menu.texts().at(2), L"オプション>");

  edit().addSelectObject(row(0).object, false);
  PanelTest::MenuRecorder selected;
  panel_.fillContextMenu(selected);
  EXPECT_NE(selected.texts().at(0), L"貼り付け");
  EXPECT_GT(selected.texts().size(), menu.texts().size());
}

}  // namespace
