// The time-control window and its curve editor: the stored forms of a
// curve, drags with their constraints and one undo step, added and deleted
// points, targeting from the focus object, the target list of groups,
// presets and the curve drawn on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "component/time_setting.h"
#include "edit/edit_command.h"
#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effect/movement_params.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/message_box.h"
#include "platform/os/ui_thread.h"
#include "system/file_name.h"
#include "setting_fixture.h"
#include "window/window_service.h"

namespace ComponentTest {
namespace {

using Anchor = Component::EffectTimeSettingControl::ControlAnchor;
using Part = Component::EffectTimeSettingControl::Part;

class TimeControlTest : public SettingFixture {
 protected:
  TimeControlTest() {
    time_ = std::make_unique<Component::EffectTimeSettingComponent>();
    time().setVisible(true);
    show();
  }
  ~TimeControlTest() override { time_.reset(); }

  Component::EffectTimeSettingComponent& time() { return *time_; }
  Component::EffectTimeSettingControl& curve() { return time_->curve; }
  // An object whose output's zoom moves under time control.
  std::shared_ptr<Edit::Object> timed() {
    const auto object = place(0, 0, 100);
    auto& zoom = effectAt<Output>(*object, 1).zoom;
    zoom.setMovement(&Effect::findMovement(L"直線移動(時間制御)"));
    zoom.resizeValues(2);
    return object;
  }
  static Effect::EffectItemNumber& zoomOf(const Edit::Object& object) { return effectAt<Output>(object, 1).zoom; }
  // The zoom of a timed object as the curve's target, on a plot of 200 x 100.
  Effect::EffectItemNumber& targetOnPlot() {
    const auto object = timed();
    auto& zoom = zoomOf(*object);
    time().setTarget(object, zoom);
    curve().plotWidth = 200;
    curve().plotHeight = 100;
    return zoom;
  }
  // Drags a part of an anchor by pixels, as a press, moves and a release do.
  void drag(Part part, std::int32_t index, std::int32_t dx, std::int32_t dy, bool shift = false) {
    pressAndMove(part, index, dx, dy, shift);
    curve().endDrag();
  }
  void pressAndMove(Part part, std::int32_t index, std::int32_t dx, std::int32_t dy, bool shift = false) {
    curve().hoverPart = part;
    curve().hoverIndex = index;
    curve().dragKind = part;
    curve().dragIndex = index;
    curve().dragStart = curve().anchors[static_cast<std::size_t>(index)];
    undo().beginUndo();
    undo().pushEffectUndoUpdate(curve().effect);
    for (int step = 1; step <= 10; ++step) curve().dragPart(dx * step / 10, dy * step / 10, shift);
  }

  std::unique_ptr<Component::EffectTimeSettingComponent> time_;
};

TEST_F(TimeControlTest, StoredFormsRoundTrip) {
  struct Case {
    std::vector<double> stored;
    std::vector<Anchor> anchors;
    std::vector<double> saved;
  };
  const std::vector<Anchor> straight{{0, 0, 0.25, 0.25}, {1, 1, 0.25, 0.25}};
  const Case cases[] = {
      {{}, straight, {}},
      {{1, 2, 3}, straight, {}},
      {{0.5, 0, 0.25, 0.25}, {{0, 0, 0.5, 0}, {1, 1, 0.25, 0.25}}, {0.5, 0, 0.25, 0.25}},
      {{0.1, 0.1, 0.3, 0.3}, {{0, 0, 0.1, 0.1}, {1, 1, 0.3, 0.3}}, {}},
      {{0, 0, 0.1, 0.2, 0.5, 0.8, 0.1, 0, 1, 1, 0.2, 0.1},
       {{0, 0, 0.1, 0.2}, {0.5, 0.8, 0.1, 0}, {1, 1, 0.2, 0.1}},
       {0, 0, 0.1, 0.2, 0.5, 0.8, 0.1, 0, 1, 1, 0.2, 0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    curve().loadControlAnchors(c.stored);
    EXPECT_EQ(curve().anchors, c.anchors);
    EXPECT_EQ(curve().getControlPoints(), c.saved);
  }
  // The straight default is the diagonal.
  for (double x : {0.0, 0.3, 0.5, 1.0}) EXPECT_NEAR(Component::evaluateTimeCurve(straight, x), x, 1e-6);
}

TEST_F(TimeControlTest, DragsKeepTheirConstraintsAndMakeOneUndoStep) {
  auto& x = targetOnPlot();
  const std::size_t before = undoCount();
  // The right handle of the first point to (0.5, 0).
  drag(Part::RightHandle, 0, 50, 25);
  EXPECT_EQ(x.curve, (std::vector<double>{0.5, 0, 0.25, 0.25}));
  EXPECT_EQ(undoCount(), before + 1);
  // The end points move only vertically, and stay in the square.
  drag(Part::EndPoint, 1, -80, 300);
  EXPECT_EQ(curve().anchors[1].x, 1);
  EXPECT_EQ(curve().anchors[1].y, 0);
  undo().undo();
  undo().undo();
  EXPECT_TRUE(x.curve.empty());
  EXPECT_EQ(curve().anchors[0], (Anchor{0, 0, 0.25, 0.25})) << "the refresh reloads the anchors";
  // A middle point never passes its neighbours; with Shift only the larger
  // offset counts.
  curve().addControlPoint(0.5, 0.5);
  ASSERT_EQ(curve().anchors.size(), 3u);
  drag(Part::MiddlePoint, 1, 400, -10);
  EXPECT_NEAR(curve().anchors[1].x, 1 - 0.0000001, 1e-12);
  drag(Part::MiddlePoint, 1, -150, 20, true);
  EXPECT_NEAR(curve().anchors[1].x, 1 - 0.0000001 - 0.75, 1e-9);
  EXPECT_NEAR(curve().anchors[1].y, 0.6, 1e-9);
}

// While a frame being drawn holds the data (here a reader on a thread of
// its own), a drag's steps neither wait for it nor write: the editor
// follows the hand, and the last curve is written once the data is free.
TEST_F(TimeControlTest, ADragsStepsDoNotWaitForTheFrameBeingDrawn) {
  auto& x = targetOnPlot();
  const std::size_t before = undoCount();
  std::promise<void> holding, done;
  std::thread frame([&, over = done.get_future()] {
    const Edit::ReadSection read = edit().beginRead();
    holding.set_value();
    over.wait_for(std::chrono::seconds(20));
  });
  holding.get_future().wait();
  pressAndMove(Part::RightHandle, 0, 50, 25);
  EXPECT_TRUE(x.curve.empty()) << "a step waited for the frame and wrote";
  EXPECT_EQ(curve().anchors[0], (Anchor{0, 0, 0.5, 0})) << "the editor follows the hand";
  done.set_value();
  frame.join();
  Platform::UiThread::dispatchPosted();
  EXPECT_EQ(x.curve, (std::vector<double>{0.5, 0, 0.25, 0.25}));
  curve().endDrag();
  EXPECT_EQ(undoCount(), before + 1);
  undo().undo();
  EXPECT_TRUE(x.curve.empty());
}

TEST_F(TimeControlTest, AddedPointsTakeFreePlacesAndOnlyMiddlePointsGo) {
  const auto object = timed();
  auto& x = zoomOf(*object);
  time().setTarget(object, x);
  const std::size_t before = undoCount();
  curve().addControlPoint(0.5, 0.4);
  EXPECT_EQ(curve().anchors[1], (Anchor{0.5, 0.4, 0.2, 0.2}));
  curve().addControlPoint(0.5, 0.6);
  EXPECT_EQ(curve().anchors[2].x, 0.5 + 0.0000001);
  EXPECT_DOUBLE_EQ(curve().anchors[2].handleX, 1.0 / 6);
  EXPECT_EQ(x.curve.size(), 16u);
  curve().deleteControlPoint(0);
  curve().deleteControlPoint(3);
  EXPECT_EQ(curve().anchors.size(), 4u);
  curve().deleteControlPoint(1);
  EXPECT_EQ(curve().anchors.size(), 3u);
  EXPECT_EQ(undoCount(), before + 3);
  // Copy and paste write the clipboard as one step; an empty one is straight.
  curve().copy();
  curve().setControlPoints({});
  curve().paste();
  EXPECT_EQ(x.curve.size(), 12u);
  curve().clipboard.clear();
  curve().paste();
  EXPECT_TRUE(x.curve.empty());
  EXPECT_EQ(undoCount(), before + 6);
}

TEST_F(TimeControlTest, FocusTargetsTheFirstTimedItemWhileShown) {
  const auto object = timed();
  focus(object);
  EXPECT_EQ(curve().item, &zoomOf(*object));
  EXPECT_NE(time().header.title.text.find(L"全部入り [拡大率]"), std::wstring::npos) << "the input names the output";
  // Hidden, a focus change clears the target; giving the movement again
  // shows the window with the item.
  time().setVisible(false);
  focus(nullptr);
  EXPECT_FALSE(curve().hasTarget());
  EXPECT_EQ(time().header.title.text, L"時間制御");
  auto& size = effectAt<Everything>(*object, 0).size;
  Edit::EditCommand::setMovement(object, size, L"直線移動(時間制御)");
  EXPECT_TRUE(time().isVisible());
  EXPECT_EQ(curve().item, &size);
  // A movement without the mark clears the target at the section's end.
  Edit::EditCommand::setMovement(object, size, L"直線移動");
  EXPECT_FALSE(curve().hasTarget());
}

// Moved to the centre area, above the timeline, the window squeezes the
// timeline when a time-controlled movement shows it; its close button
// gives the timeline its room back.
TEST_F(TimeControlTest, ItsCloseButtonGivesTheTimelineItsRoomBack) {
  namespace Ui = Platform::Ui;
  time().setVisible(false);
  time().placement.area = static_cast<std::int32_t>(Window::Area::Center);
  WindowTest::StandIn preview("Window.preview", {0.2f, 0, 0.8f, 0.7f, 2, true});
  WindowTest::StandIn timeline("Window.edit", {0.2f, 0.7f, 0.5f, 1, 3, true});
  show();
  const Window::Rect before = timeline.bounds;
  const auto object = timed();
  focus(object);
  Edit::EditCommand::setMovement(object, effectAt<Everything>(*object, 0).size, L"直線移動(時間制御)");
  ASSERT_TRUE(time().isVisible());
  EXPECT_LT(timeline.bounds.height, before.height);

  const Window::Rect& button = time().header.closeButton.visibleRect;
  const Ui::LPARAM at = Ui::makeLParam(button.x + button.width / 2, button.y + button.height / 2);
  for (const Ui::UINT message : {Ui::WM_MOUSEMOVE, Ui::WM_LBUTTONDOWN, Ui::WM_LBUTTONUP})
    Ui::sendMessage(service().getWindow(), message, 0, at);
  EXPECT_FALSE(time().isVisible());
  EXPECT_EQ(timeline.bounds, before);
}

TEST_F(TimeControlTest, SeekingMapsThePlotToTheObjectsFrames) {
  const auto object = timed();
  time().setTarget(object, zoomOf(*object));
  curve().plotWidth = 200;
  EXPECT_EQ(curve().frameAt(10), 0);
  EXPECT_EQ(curve().frameAt(110), 50);
  EXPECT_EQ(curve().frameAt(210), 100);
  EXPECT_EQ(curve().frameAt(-40), 0);
  curve().setFramePosition(25);
  EXPECT_FLOAT_EQ(curve().marker, 0.25f);
  curve().setFramePosition(500);
  EXPECT_EQ(curve().marker, -1);
}

TEST_F(TimeControlTest, APresetOverAnExistingNameAsksBeforeReplacingIt) {
  namespace Ui = Platform::Ui;
  const auto object = timed();
  time().setTarget(object, zoomOf(*object));
  time().presetName = L"ease";
  const auto pressOk = [](Ui::HDIALOG d) { Ui::clickControl(Ui::findControl(d, 6)); };
  std::wstring path = L"%Default%/ease.params";
  System::FileName::expandVariable(path);
  const auto saved = [&] {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  curve().setControlPoints({0.5, 0, 0.25, 0.25});
  Ui::dialogScript().dialogActions.push_back(pressOk);
  time().createPreset();
  EXPECT_TRUE(Ui::dialogScript().boxes.empty());
  EXPECT_EQ(saved(), "params=0.5,0,0.25,0.25\r\n");

  // The same name again: the question comes, and declining it keeps the file.
  curve().setControlPoints({0.75, 0, 0.25, 0.25});
  Ui::dialogScript().dialogActions.push_back(pressOk);
  Ui::dialogScript().boxAnswers.push_back(Ui::IDCANCEL);
  time().createPreset();
  ASSERT_EQ(Ui::dialogScript().boxes.size(), 1u);
  EXPECT_EQ(Ui::dialogScript().boxes[0].text, L"同名のプリセットが存在しています\n上書きしますか？");
  EXPECT_EQ(saved(), "params=0.5,0,0.25,0.25\r\n");
}

TEST_F(TimeControlTest, PresetsLoadAndSaveOneLine) {
  const auto object = timed();
  auto& x = zoomOf(*object);
  time().setTarget(object, x);
  curve().setControlPoints({0.5, 0, 0.25, 0.25});
  time().presetName = L"ease";
  std::wstring path = L"%Default%\\ease.params";
  System::FileName::expandVariable(path);
  Effect::MovementParamsDefine::saveMovementParamsFile(path, curve().getControlPoints());
  std::replace(path.begin(), path.end(), L'\\', L'/');
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "params=0.5,0,0.25,0.25\r\n");
  Effect::EffectService::Get()->movementParams.loadMovementParams();
  Effect::MovementParamsDefine* preset = Effect::EffectService::Get()->movementParams.find(L"ease");
  ASSERT_NE(preset, nullptr);
  curve().setControlPoints({});
  curve().setControlPoints(preset->values);
  EXPECT_EQ(x.curve, (std::vector<double>{0.5, 0, 0.25, 0.25}));
}

TEST_F(TimeControlTest, TheCurveIsDrawnAndATinyPlotDrawsNoCurve) {
  const auto object = timed();
  time().setTarget(object, zoomOf(*object));
  show();
  const Window::Rect& r = curve().fullRect;
  ASSERT_GT(r.width, 40);
  // The first anchor's disc at the plot's bottom-left corner.
  EXPECT_EQ(pixel(r.x + 10, r.y + r.height - 10), WindowTest::styleColor("Anchor"));
  for (std::int32_t width : {21, 22}) {
    SCOPED_TRACE(width);
    curve().anchorRight = width;
    time().procMove();
    EXPECT_LE(curve().plotWidth, 2);
    curve().procPaint();
  }
}

}  // namespace
}  // namespace ComponentTest
