// The layer header column, the time gauge with its tick table, the view's
// zoom and ranges, and the context menus read as built and run.
#include "edit/edit_command.h"
#include "platform/ui/input.h"
#include "platform/ui/synthetic_input.h"
#include "recording_menu.h"
#include "timeline_fixture.h"

namespace {

namespace S = Platform::Ui::Synthetic;
using Component::TimeGaugeControl;
using TimelineTest::TimelineFixture;

class HeaderTest : public TimelineFixture {
 protected:
  std::int32_t headerX() { return timeline().layerHeader->fullRect.x + 10; }
  bool hidden(std::int32_t layer) { return scene().getLayerObjectList(layer).layer->hide; }
};

TEST_F(HeaderTest, AClickHidesAndShowsTheLayerOneUndoStepEach) {
  const std::size_t before = undoSteps();
  click(headerX(), yOf(2));
  EXPECT_TRUE(hidden(2));
  click(headerX(), yOf(2));
  EXPECT_FALSE(hidden(2));
  EXPECT_EQ(undoSteps(), before + 2);
  undo().undo();
  EXPECT_TRUE(hidden(2));
}

TEST_F(HeaderTest, CtrlClickSelectsTheLayersObjectsUntilCtrlGoesUp) {
  const auto a = place(EditTest::Figure::kName, 1, 0, 9);
  const auto b = place(EditTest::Figure::kName, 1, 20, 29);
  holdKey(Platform::Ui::VK_CONTROL);
  click(headerX(), yOf(1), S::Ctrl);
  EXPECT_TRUE(a->selected && b->selected);
  EXPECT_FALSE(hidden(1));
  releaseKey(Platform::Ui::VK_CONTROL);
  EXPECT_TRUE(scene().selection.objects.empty());
}

TEST_F(HeaderTest, DraggingAHeaderMovesTheLayerWithItsObjectsInOneStep) {
  const auto a = place(EditTest::Figure::kName, 0, 0, 9);
  scene().getLayerObjectList(0).layer->name = L"上";
  const std::size_t before = undoSteps();
  dragTo(headerX(), yOf(0), headerX(), yOf(2));
  EXPECT_EQ(a->layer, 2);
  EXPECT_EQ(edit().getLayerName(2), L"上");
  EXPECT_EQ(undoSteps(), before + 1);
  undo().undo();
  EXPECT_EQ(a->layer, 0);
  EXPECT_EQ(edit().getLayerName(0), L"上");
}

TEST_F(HeaderTest, LayerCommandsInsertDeleteAndSolo) {
  Component::EditLayerHeaderControl& header = *timeline().layerHeader;
  const auto a = place(EditTest::Figure::kName, 1, 0, 9);
  const auto b = place(EditTest::Figure::kName, 2, 0, 9);
  header.insertLayer(1);
  EXPECT_EQ(a->layer, 2);
  EXPECT_EQ(b->layer, 3);
  undo().undo();
  EXPECT_EQ(a->layer, 1);
  header.deleteLayer(1);
  EXPECT_EQ(a->layer, -1);
  EXPECT_EQ(b->layer, 1);
  undo().undo();
  EXPECT_EQ(a->layer, 1);
  EXPECT_EQ(b->layer, 2);

  header.soloLayer(1);
  EXPECT_FALSE(hidden(1));
  EXPECT_TRUE(hidden(0) && hidden(2));
  header.soloLayer(2);
  EXPECT_FALSE(hidden(0) || hidden(1) || hidden(2)) << "with a hidden layer solo shows every layer";
  EXPECT_EQ(edit().getLayerName(4), L"Layer5");
}

TEST_F(HeaderTest, InsertingALayerKeepsTheSettingsOfEmptyLayersBelowAndAbove) {
  Component::EditLayerHeaderControl& header = *timeline().layerHeader;
  const auto a = place(EditTest::Figure::kName, 0, 0, 9);
  scene().extendLayer(4);
  scene().getLayerObjectList(1).layer->name = L"背景";
  scene().getLayerObjectList(2).layer->lock = true;
  header.insertLayer(0);
  EXPECT_EQ(a->layer, 1);
  EXPECT_EQ(edit().getLayerName(0), L"Layer1");
  EXPECT_EQ(edit().getLayerName(2), L"背景");
  EXPECT_TRUE(scene().getLayerObjectList(3).layer->lock);
  undo().undo();
  EXPECT_EQ(edit().getLayerName(1), L"背景");
  EXPECT_TRUE(scene().getLayerObjectList(2).layer->lock);

  // Below the last layer in use nothing moves up to make room.
  header.insertLayer(4);
  EXPECT_EQ(edit().getLayerName(1), L"背景");
  EXPECT_TRUE(scene().getLayerObjectList(2).layer->lock);
  EXPECT_EQ(a->layer, 0);
}

TEST_F(HeaderTest, TheHeaderMenuChecksTheLayersState) {
  scene().extendLayer(3);
  scene().getLayerObjectList(3).layer->lock = true;
  RecordingMenu menu;
  timeline().layerHeader->fillContextMenu(menu, 3);
  EXPECT_TRUE(menu.find(L"レイヤーをロック")->state.checked);
  EXPECT_TRUE(menu.find(L"レイヤーの表示")->state.checked);
  ASSERT_NE(menu.find(L"グリッド(BPM)の表示"), nullptr) << "the window's options follow";
  menu.find(L"レイヤーをロック")->command();
  EXPECT_FALSE(scene().getLayerObjectList(3).layer->lock);
}

TEST_F(HeaderTest, UndoingADeleteAndTheInsertBeforeItBringsTheObjectsBack) {
  // The inserted layer's record takes the deleted layer back on the first
  // undo; the second must still remove the inserted layer, not that one.
  Component::EditLayerHeaderControl& header = *timeline().layerHeader;
  const auto a = place(EditTest::Figure::kName, 0, 0, 9);
  header.insertLayer(1);
  header.deleteLayer(0);
  EXPECT_EQ(a->layer, -1);
  for (int round = 0; round < 2; ++round) {
    undo().undo();
    undo().undo();
    EXPECT_EQ(a->layer, 0);
    EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
    undo().redo();
    undo().redo();
    EXPECT_EQ(a->layer, -1);
  }
}

class GaugeTest : public TimelineFixture {
 protected:
  std::int32_t gaugeY() { return timeline().timeGauge->fullRect.y + 5; }
};

TEST_F(GaugeTest, TheTickStepIsTenPixelsAndNeverZero) {
  struct Case {
    std::int32_t zoom;
    float scale;
    std::int32_t step;
  };
  for (const Case& c : {Case{10000, 1, 10}, Case{100000, 1, 1}, Case{20, 1, 5000}, Case{100000, 0.5f, 1},
                        Case{100000, 0.04f, 1}, Case{75000, 0.01f, 1}}) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(TimeGaugeControl::minorStep(c.zoom, c.scale), c.step);
  }
  // At 0.04 the rounded scale is 0: the ticks still advance.
  EXPECT_EQ(TimeGaugeControl::ticks(100000, 0, 50, 0.04f).size(), 5u);
}

TEST_F(GaugeTest, LabelsFallOnMultiplesOfTenTicksWhereverTheViewStarts) {
  const auto ticks = TimeGaugeControl::ticks(10000, 137, 300, 1.0f);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front().frame, 100);
  EXPECT_EQ(ticks.front().x, -36) << "the label left of the view is still drawn";
  std::vector<std::int32_t> majors;
  for (const auto& tick : ticks) {
    if (tick.major) majors.push_back(tick.frame);
  }
  EXPECT_EQ(majors, (std::vector<std::int32_t>{100, 200, 300, 400}));
  const auto fine = TimeGaugeControl::ticks(100000, 0, 100, 1.0f);
  EXPECT_EQ(fine.size(), 10u) << "every frame at ten pixels per frame";
  EXPECT_TRUE(fine.front().major);
  EXPECT_EQ(TimeGaugeControl::label(100, 30, 1), L"00:00:03.33");
  EXPECT_EQ(TimeGaugeControl::label(30 * 3725, 30, 1), L"01:02:05.00");
}

TEST_F(GaugeTest, PressesMoveTheCurrentFrameAndShiftSelectsARange) {
  place(EditTest::Figure::kName, 0, 0, 99);
  click(xOf(10, 3), gaugeY());
  EXPECT_EQ(scene().currentFrame, 10);
  holdKey(Platform::Ui::VK_SHIFT);
  click(xOf(4, 3), gaugeY(), S::Shift);
  releaseKey(Platform::Ui::VK_SHIFT);
  EXPECT_EQ(scene().currentFrame, 4);
  EXPECT_EQ(scene().selectStartFrame, 4);
  EXPECT_EQ(scene().selectEndFrame, 10);
  // A double click clears the range.
  press(xOf(30, 3), gaugeY());
  release(xOf(30, 3), gaugeY());
  press(xOf(30, 3), gaugeY());
  release(xOf(30, 3), gaugeY());
  EXPECT_EQ(scene().selectStartFrame, -1);
  RecordingMenu menu;
  timeline().timeGauge->fillContextMenu(menu);
  EXPECT_FALSE(menu.find(L"フレーム範囲選択を解除")->state.enabled);
}

TEST_F(GaugeTest, TheViewClampsZoomsAndGrowsItsRanges) {
  place(EditTest::Figure::kName, 0, 0, 99);
  EXPECT_EQ(scene().zoom.getSteppedZoom(1).value, 100000);
  Edit::FrameZoom odd;
  odd.value = 12345;
  EXPECT_EQ(odd.getSteppedZoom(1).value, 20) << "a value outside the table counts as index -1";
  EXPECT_EQ(odd.getSteppedZoom(-3).value, 20);
  timeline().setFrameZoom(scene().zoom.getSteppedZoom(-1), 50);
  const std::int32_t frames = timeline().frameRange;
  timeline().setView(0, 0, 500);
  EXPECT_EQ(scene().currentFrame, 99) << "clamped to the last frame";
  timeline().setView(0, 0, -5);
  EXPECT_EQ(scene().currentFrame, 0);
  EXPECT_GE(timeline().frameRange, frames);
}

class MenuTest : public TimelineFixture {};

TEST_F(MenuTest, TheEmptySpaceMenuCreatesAndPastes) {
  RecordingMenu menu;
  area().fillContextMenu(menu, timeline().view().left(5), 3);
  const auto texts = menu.texts();
  EXPECT_EQ(texts.front(), L"オブジェクトを追加");
  EXPECT_FALSE(menu.find(L"貼り付け")->state.enabled);
  EXPECT_FALSE(menu.find(L"全てのオブジェクトを選択")->state.enabled) << "only with Ctrl";
  const RecordingMenu::Entry* figure = menu.entries.front().sub->find(L"図形");
  ASSERT_NE(figure, nullptr);
  figure->command();
  ASSERT_FALSE(scene().getLayerObjectList(0).objects.empty());
  EXPECT_EQ(scene().getLayerObjectList(0).objects.front()->start, 5);
}

// The paste that names no place (the Edit menu's, Ctrl+V): under the
// pointer while it is over the object area, else at the current frame.
TEST_F(MenuTest, APasteWithoutAPlaceGoesUnderThePointerElseToTheCurrentFrame) {
  const auto a = place(EditTest::Figure::kName, 0, 0, 9);
  place(EditTest::Figure::kName, 5, 0, 99);
  scene().focusObject = a;
  Edit::EditCommand::copyObject();
  moveTo(xOf(20, 2), yOf(2));
  Edit::EditCommand::pasteObject();
  ASSERT_EQ(scene().getLayerObjectList(2).objects.size(), 1u);
  EXPECT_EQ(scene().getLayerObjectList(2).objects.front()->start, 20);

  moveTo(area().fullRect.x - 10, yOf(2));  // onto the layer headers
  scene().currentFrame = 50;
  Edit::EditCommand::pasteObject();
  ASSERT_EQ(scene().getLayerObjectList(0).objects.size(), 2u);
  EXPECT_EQ(scene().getLayerObjectList(0).objects.back()->start, 50) << "the pointer left the area";
}

TEST_F(MenuTest, TheObjectMenuGreysWhatDoesNotApply) {
  const auto a = place(EditTest::Figure::kName, 0, 10, 39);
  a->boundaries = {10};
  const auto v = timeline().view();
  {
    RecordingMenu menu;
    area().fillContextMenu(menu, v.left(10) + 3, 10);  // on the start frame
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(menu.find(L"分割")->state.enabled);
    EXPECT_FALSE(menu.find(L"中間点を削除")->state.enabled);
    EXPECT_FALSE(menu.find(L"切り出し")->state.enabled);
    EXPECT_EQ(menu.find(L"音声を分離"), nullptr);
  }
  RecordingMenu menu;
  area().fillContextMenu(menu, v.left(20) + 3, 10);  // on the boundary
  EXPECT_TRUE(menu.find(L"中間点を削除")->state.enabled);
  ASSERT_TRUE(menu.find(L"分割")->state.enabled);
  menu.find(L"分割")->command();
  EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 2u);
  EXPECT_EQ(scene().getLayerObjectList(0).objects.front()->end, 19);
}

TEST_F(MenuTest, TheOptionItemsToggleTheirKeys) {
  RecordingMenu menu;
  timeline().addMenuItems(menu);
  const std::int32_t snap = edit().layerObjectMoveSnap;
  menu.find(L"オブジェクトのスナップ(レイヤー)")->command();
  EXPECT_EQ(edit().layerObjectMoveSnap, snap == 0 ? 1 : 0);
  menu.find(L"音声波形の表示")->command();
  EXPECT_EQ(timeline().displayWaveform, 0);
  menu.find(L"マウスホイールで縦スクロール(レイヤー)")->command();
  EXPECT_EQ(timeline().layerWheelMode, 1);
}

}  // namespace
