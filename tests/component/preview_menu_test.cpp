// The preview's context menu, opened with a right click on the canvas and
// answered by the test mode: its items for what lies under the pointer, the
// display switches, the copy to the clipboard and the two settings dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/clipboard.h"
#include "dialog/dialog_template.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/synthetic_input.h"
#include "preview_fixture.h"
#include "recording_menu.h"
#include "system/setting_service.h"

namespace ComponentTest {
namespace {

namespace S = Platform::Ui::Synthetic;
namespace Ui = Platform::Ui;

std::vector<Ui::HCONTROL> fields(Ui::HDIALOG dialog) {
  std::vector<Ui::HCONTROL> list;
  for (Ui::HCONTROL c : Ui::dialogControls(dialog))
    if (Ui::getControlClass(c) == L"Edit") list.push_back(c);
  return list;
}

class PreviewMenuTest : public PreviewFixture {
 protected:
  Ui::DialogScript& script() { return Ui::dialogScript(); }
  // Right-clicks the frame area's point and answers the menu with the item
  // (none closes it); returns the menu's items.
  std::vector<std::wstring> rightClick(std::int32_t x, std::int32_t y, std::optional<std::wstring> answer = {}) {
    const Window::Rect& area = preview().canvas.frameArea.visibleRect;
    const Ui::HWND window = service().getWindow();
    script().menuAnswers.push_back(std::move(answer));
    S::mouseMove(window, area.x + x, area.y + y);
    S::mousePress(window, Ui::WM_RBUTTONDOWN, area.x + x, area.y + y);
    S::mouseRelease(window, Ui::WM_RBUTTONDOWN, area.x + x, area.y + y);
    return script().menus.empty() ? std::vector<std::wstring>{} : script().menus.back();
  }
  // The middle of the frame on the canvas.
  std::pair<std::int32_t, std::int32_t> middle() {
    const Component::PreviewControl::FrameRect r = preview().canvas.frameArea.frame;
    return {static_cast<std::int32_t>((r.left + r.right) / 2), static_cast<std::int32_t>((r.top + r.bottom) / 2)};
  }
  bool has(const std::vector<std::wstring>& items, const wchar_t* text) {
    return std::find(items.begin(), items.end(), text) != items.end();
  }
};

TEST_F(PreviewMenuTest, WithoutASelectionItOffersPasteTheSwitchesAndTheOptions) {
  const std::vector<std::wstring> items = rightClick(20, 20);
  ASSERT_GE(items.size(), 12u);
  EXPECT_EQ(items[0], L"貼り付け");
  EXPECT_EQ(items[1], L"-");
  EXPECT_EQ(items[2], L"クリップボードにイメージをコピー");
  EXPECT_EQ(items[3], L"クリップボードにイメージをコピー(背景透過)");
  EXPECT_TRUE(has(items, L"グリッド(XY軸)の表示"));
  EXPECT_TRUE(has(items, L"音量レベルメーターの表示"));
  EXPECT_TRUE(has(items, L"拡大表示"));
  EXPECT_TRUE(has(items, L"  WindowSize"));
  EXPECT_TRUE(has(items, L"オプション"));
  EXPECT_TRUE(has(items, L"  再生中のみ音量レベルメーターを反映"));
  EXPECT_TRUE(scene().selection.objects.empty());
}

TEST_F(PreviewMenuTest, RightClickingAnObjectsAnchorSelectsItForTheObjectCommands) {
  placeFigure(0, 90, 0xFF0000);
  ASSERT_TRUE(showFrame(0));
  const auto [x, y] = middle();
  // The menu is built with the object selected (the selection ends with
  // the click, as no Ctrl key holds it).
  const std::vector<std::wstring> items = rightClick(x, y);
  ASSERT_FALSE(items.empty());
  EXPECT_NE(items[0], L"貼り付け");
  EXPECT_TRUE(has(items, L"中間点を追加"));
  EXPECT_TRUE(has(items, L"中間点を削除"));
}

TEST_F(PreviewMenuTest, ASectionPointCanBeAddedOnlyInsideASection) {
  const auto figure = placeFigure(0, 90, 0xFF0000);
  edit().addSelectObject(figure, false);
  struct Case {
    std::int32_t frame;
    bool add, remove;
  } cases[] = {{0, false, false}, {50, true, false}, {98, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    scene().currentFrame = c.frame;
    RecordingMenu menu;
    preview().addContextItems(menu);
    EXPECT_EQ(menu.find(L"中間点を追加")->state.enabled, c.add);
    EXPECT_EQ(menu.find(L"中間点を削除")->state.enabled, c.remove);
  }
  // Added at frame 50, the point can be removed there but not added again.
  scene().currentFrame = 50;
  RecordingMenu add;
  preview().addContextItems(add);
  ASSERT_TRUE(add.choose(L"中間点を追加"));
  EXPECT_EQ(figure->boundaries, std::vector<std::int32_t>{50});
  RecordingMenu after;
  preview().addContextItems(after);
  EXPECT_FALSE(after.find(L"中間点を追加")->state.enabled);
  EXPECT_TRUE(after.find(L"中間点を削除")->state.enabled);
}

TEST_F(PreviewMenuTest, TheGridSwitchRendersTheGridLinesOverTheFrame) {
  placeFigure(0, 40, 0xFF0000);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    Edit::Scene& s = section.getScene();
    s.gridWidth = 80;   // vertical lines at 0, +-80 and +-160 pixels from the centre
    s.gridHeight = 7;   // too narrow: no horizontal lines
    s.gridX = {-10};    // 10 pixels from the right edge
    s.gridY = {2000};   // outside the frame: none
  }
  ASSERT_TRUE(showFrame(0));
  Render::RenderVideoWorker& video = render().videoWorker;
  ASSERT_EQ(video.gridXY, 0);
  const int before = shownFrames_;
  rightClick(10, 10, L"グリッド(XY軸)の表示");
  EXPECT_EQ(video.gridXY, 1);
  // The switch's section renders the frame again, now with the lines.
  ASSERT_TRUE(pumpUntil([&] { return shownFrames_ > before; }, std::chrono::seconds(60)));
  std::vector<float> xs;
  for (const auto& item : preview().canvas.frameArea.anchors.items) {
    if (item->shape != Anchor::AnchorShape::GridLine) continue;
    EXPECT_EQ(item->points[0][0], item->points[1][0]) << "not vertical";
    EXPECT_EQ(item->snapPoints.size(), 2u);
    xs.push_back(item->points[0][0]);
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{-1, -0.5f, 0, 0.5f, 0.9375f, 1}));
  rightClick(10, 10, L"グリッド(XY軸)の表示");
  EXPECT_EQ(video.gridXY, 0);
}

TEST_F(PreviewMenuTest, TheMeterSwitchLaysTheWindowOutAgain) {
  const std::int32_t width = preview().canvas.fullRect.width;
  rightClick(10, 10, L"音量レベルメーターの表示");
  EXPECT_EQ(render().moviePlayer.visibleLevelMeter, 0);
  EXPECT_FALSE(preview().levelMeter.visible);
  EXPECT_EQ(preview().canvas.fullRect.width, width + preview().levelMeterWidth);
  rightClick(10, 10, L"音量レベルメーターの表示");
  EXPECT_TRUE(preview().levelMeter.visible);
  // An option of the sub-menu inverts its value.
  const std::int32_t hide = edit().mouseHoverHideOtherAnchor;
  rightClick(10, 10, L"マウスホバー時に対象以外のアンカーを非表示");
  EXPECT_EQ(edit().mouseHoverHideOtherAnchor, hide == 0 ? 1 : 0);
}

TEST_F(PreviewMenuTest, TheLevelMeterDialogRefusesThresholdsOutOfRange) {
  bool stayedOpen = false;
  Ui::dialogScript().dialogActions.push_back([&](Ui::HDIALOG d) {
    const auto f = fields(d);
    ASSERT_EQ(f.size(), 2u);
    Ui::typeText(f[0], L"-70");
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
    stayedOpen = !Ui::isDialogEnded(d);
    Ui::typeText(f[0], L"-10");
    Ui::typeText(f[1], L"-30");
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  rightClick(10, 10, L"音量レベルメーターの設定");
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(render().moviePlayer.levelMeterThresholdRed, -10);
  EXPECT_EQ(render().moviePlayer.levelMeterThresholdYellow, -30);
  // The meter took the new thresholds.
  EXPECT_EQ(preview().levelMeter.redHeight, preview().levelMeter.levelHeight(-10));
}

TEST_F(PreviewMenuTest, TheCameraGridDialogSetsTheSceneAndTheNewSceneDefaults) {
  Ui::dialogScript().dialogActions.push_back([](Ui::HDIALOG d) {
    const auto f = fields(d);
    ASSERT_EQ(f.size(), 2u);
    Ui::typeText(f[0], L"50");
    Ui::typeText(f[1], L"2000");
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  rightClick(10, 10, L"グリッド(カメラ制御)の設定");
  EXPECT_EQ(scene().gridStep, 50);
  EXPECT_EQ(scene().gridRange, 2000);
  EXPECT_EQ(Setting::SettingService::Get()->gridStep, 50);
  EXPECT_EQ(Setting::SettingService::Get()->gridRange, 2000);
}

TEST_F(PreviewMenuTest, TheFrameIsCopiedToTheClipboardWithOrWithoutAlpha) {
  placeFigure(0, 40, 0xFF0000);
  for (const auto& [item, bits] : {std::pair{L"クリップボードにイメージをコピー", 24},
                                   std::pair{L"クリップボードにイメージをコピー(背景透過)", 32}}) {
    SCOPED_TRACE(bits);
    Platform::Clipboard::open();
    Platform::Clipboard::empty();
    Platform::Clipboard::close();
    rightClick(10, 10, item);
    Platform::Clipboard::Data dib;
    ASSERT_TRUE(pumpUntil([&] {
      Platform::Clipboard::open();
      const bool got = Platform::Clipboard::getData(Platform::Clipboard::CF_DIB, dib);
      Platform::Clipboard::close();
      return got;
    }, std::chrono::seconds(60)));
    ASSERT_GE(dib.size(), 16u);
    EXPECT_EQ(dib[14] | dib[15] << 8, bits);
    EXPECT_EQ(dib[4] | dib[5] << 8, 320);  // the frame's width
  }
}

}  // namespace
}  // namespace ComponentTest
