// The object area driven by mouse and key events on the display: hit
// parts, selection and focus, moves with their placement search, clamps,
// snapping and axis lock, edge and section-boundary drags, one undo step
// per drag, the wheel and the rubber band.
#include "platform/ui/input.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/synthetic_input.h"
#include "support/ui_support.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/text.h"
#include "timeline_effects.h"
#include "timeline_fixture.h"

namespace {

namespace S = Platform::Ui::Synthetic;
using Part = Component::EditLayerObjectControl::Part;
using TimelineTest::TimelineFixture;

class ObjectAreaTest : public TimelineFixture {
 protected:
  // Area-local x of a frame's left edge.
  std::int32_t localX(std::int32_t frame) { return timeline().view().left(frame); }
  // Starts and ends of objects, for comparisons.
  static std::pair<std::int32_t, std::int32_t> frames(const std::shared_ptr<Edit::Object>& o) { return {o->start, o->end}; }
};

TEST_F(ObjectAreaTest, EdgesAreHitWithinEightPixels) {
  const auto object = place(EditTest::Figure::kName, 0, 10, 39);
  object->boundaries = {10};  // a boundary at frame 20
  struct Case {
    std::int32_t x;
    Part part;
    std::int32_t boundary;
  };
  const Case cases[] = {
      {localX(10) + 8, Part::Start, -1}, {localX(10) + 9, Part::Body, -1},   {localX(40) - 8, Part::End, -1},
      {localX(40) - 9, Part::Body, -1},  {localX(20) + 3, Part::Boundary, 1}, {localX(20) - 8, Part::Boundary, 1},
      {localX(20) - 12, Part::Body, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const auto hit = area().findHitPart(object, c.x);
    EXPECT_EQ(hit.part, c.part);
    EXPECT_EQ(hit.boundary, c.boundary);
  }
  scene().getLayerObjectList(0).layer->lock = true;
  EXPECT_EQ(area().findHitPart(object, localX(10) + 2).part, Part::Body) << "a locked layer is hit on its body";
}

TEST_F(ObjectAreaTest, AClickFocusesAndSelectsUntilThePressEndsOrCtrlGoesUp) {
  const auto a = place(EditTest::Figure::kName, 0, 10, 19);
  const auto b = place(EditTest::Figure::kName, 1, 10, 19);
  press(xOf(15), yOf(0));
  EXPECT_EQ(scene().focusObject, a);
  EXPECT_TRUE(a->selected);
  release(xOf(15), yOf(0));
  EXPECT_TRUE(scene().selection.objects.empty()) << "a plain click's selection ends with the press";

  holdKey(Platform::Ui::VK_CONTROL);
  click(xOf(15), yOf(0), S::Ctrl);
  click(xOf(15), yOf(1), S::Ctrl);
  EXPECT_EQ(scene().selection.objects.size(), 2u);
  releaseKey(Platform::Ui::VK_CONTROL);
  EXPECT_TRUE(scene().selection.objects.empty()) << "releasing Ctrl clears it";
  EXPECT_FALSE(b->selected);

  scene().getLayerObjectList(1).layer->lock = true;
  click(xOf(15), yOf(1));
  EXPECT_FALSE(b->selected) << "objects of a locked layer are never selected";
}

TEST_F(ObjectAreaTest, AMoveDragIsOneUndoStep) {
  const auto a = place(EditTest::Figure::kName, 0, 10, 19);
  const std::size_t before = undoSteps();
  dragTo(xOf(15), yOf(0), xOf(22), yOf(1));
  EXPECT_EQ(a->layer, 1);
  EXPECT_EQ(frames(a), std::make_pair(17, 26));
  EXPECT_EQ(undoSteps(), before + 1);
  undo().undo();
  EXPECT_EQ(a->layer, 0);
  EXPECT_EQ(frames(a), std::make_pair(10, 19));
}

TEST_F(ObjectAreaTest, AnOccupiedPlaceSendsTheSelectionToTheNearestFreeOne) {
  const auto moving = place(EditTest::Figure::kName, 0, 0, 9);
  place(EditTest::Figure::kName, 1, 20, 29);
  struct Case {
    std::int32_t to;  // the frame the start is dragged to
    std::int32_t start;
  };
  // A 10-frame object dropped on [20, 29] on layer 1 goes to 10 (its end
  // just before) or 30 (its start just after), whichever is nearer; on a
  // tie, right.
  for (const Case& c : {Case{15, 10}, Case{22, 30}, Case{20, 30}, Case{12, 10}}) {
    SCOPED_TRACE(c.to);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = true;
      section.getScene().insertObject(moving, 0);
      moving->start = 0;
      moving->end = 9;
    }
    timeline().updateView(-1);
    dragTo(xOf(5), yOf(0), xOf(5 + c.to), yOf(1), 0, 1);
    EXPECT_EQ(moving->layer, 1);
    EXPECT_EQ(moving->start, c.start);
  }
}

TEST_F(ObjectAreaTest, MovesAreClampedToFrameZeroAndTheLastLayer) {
  const auto a = place(EditTest::Figure::kName, 0, 5, 9);
  dragTo(xOf(7), yOf(0), xOf(7) - 200, yOf(0));
  EXPECT_EQ(a->start, 0);
  // One step far below: the layer range as it stands limits it.
  const std::int32_t last = timeline().layerRange - 1;
  dragTo(xOf(2), yOf(0), xOf(2), area().fullRect.y + area().fullRect.height + 500, 0, 1);
  EXPECT_EQ(a->layer, last);
}

TEST_F(ObjectAreaTest, ShiftLocksAMoveToTheAxisWithTheLargerMotion) {
  const auto a = place(EditTest::Figure::kName, 0, 10, 19);
  dragTo(xOf(15), yOf(0), xOf(18), yOf(2), S::Shift);
  EXPECT_EQ(a->layer, 2);
  EXPECT_EQ(a->start, 10) << "52 pixels down beat 30 pixels across";
  dragTo(xOf(15), yOf(2), xOf(25), yOf(3) - 5, S::Shift);
  EXPECT_EQ(a->layer, 2);
  EXPECT_EQ(a->start, 20);
}

TEST_F(ObjectAreaTest, ArrowKeysNudgeADrag) {
  const auto a = place(EditTest::Figure::kName, 0, 10, 19);
  const std::size_t before = undoSteps();
  press(xOf(15), yOf(0));
  S::keyPress(window(), Platform::Ui::VK_RIGHT);
  S::flushInput();
  EXPECT_EQ(a->start, 11);
  S::keyPress(window(), Platform::Ui::VK_RIGHT);
  S::flushInput();
  release(xOf(15), yOf(0));
  EXPECT_EQ(a->start, 12);
  EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(ObjectAreaTest, SnappingTakesTargetsStrictlyInsideEightPixels) {
  setZoom(10000);  // one pixel per frame: the snap distance is 9 frames
  const auto a = place(EditTest::Figure::kName, 0, 100, 119);
  place(EditTest::Figure::kName, 1, 200, 249);
  struct Case {
    std::int32_t by;
    std::int32_t start;
  };
  // The other object's end + 1 (250) is a target: 9 frames away is not
  // taken, 8 frames away is.
  for (const Case& c : {Case{141, 241}, Case{142, 250}}) {
    SCOPED_TRACE(c.by);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      a->start = 100;
      a->end = 119;
    }
    timeline().updateView(-1);
    dragTo(xOf(110), yOf(0), xOf(110 + c.by), yOf(0));
    EXPECT_EQ(a->start, c.start);
  }
  std::int32_t distance = 9;
  EXPECT_TRUE(area().findSnapFrame(245, distance));
  EXPECT_EQ(distance, 5) << "the end + 1 of the object on layer 1";
  edit().layerObjectMoveSnap = 0;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    a->start = 100;
    a->end = 119;
  }
  dragTo(xOf(110), yOf(0), xOf(110 + 142), yOf(0));
  EXPECT_EQ(a->start, 242) << "snapping off";
}

TEST_F(ObjectAreaTest, EdgeDragsKeepSectionsAndNeighbours) {
  const auto left = place(EditTest::Figure::kName, 0, 0, 9);
  const auto a = place(EditTest::Figure::kName, 0, 20, 49);
  a->boundaries = {10};  // frame 30
  const std::size_t before = undoSteps();
  dragTo(xOf(20, 2), yOf(0), xOf(40, 2), yOf(0));
  EXPECT_EQ(frames(a), std::make_pair(29, 49)) << "the start stays before the first boundary";
  EXPECT_EQ(a->boundaries, std::vector<std::int32_t>{1});
  EXPECT_EQ(undoSteps(), before + 1);
  dragTo(xOf(29, 2), yOf(0), xOf(0, 2), yOf(0));
  EXPECT_EQ(a->start, 10) << "and after the previous object";
  EXPECT_EQ(a->getPointFrame(1), 30);
  dragTo(xOf(50, -2), yOf(0), xOf(20, -2), yOf(0));
  EXPECT_EQ(a->end, 31) << "the last section keeps two frames";
  EXPECT_EQ(frames(left), std::make_pair(0, 9));
}

// An input that keeps its media aligned as the start edge moves does it
// as part of the drag: one undo step takes both back and brings both again.
TEST_F(ObjectAreaTest, AnEdgeDragAndTheMediaItRealignsAreOneUndoStep) {
  const auto a = place(TimelineTest::AlignedInput::kName, 0, 20, 49);
  auto& input = dynamic_cast<TimelineTest::AlignedInput&>(*a->effects.front());
  const std::size_t before = undoSteps();
  dragTo(xOf(20, 2), yOf(0), xOf(30, 2), yOf(0));
  ASSERT_EQ(a->start, 30);
  EXPECT_EQ(input.position.getPointValue(0), 10);
  EXPECT_EQ(undoSteps(), before + 1);
  undo().undo();
  EXPECT_EQ(a->start, 20);
  EXPECT_EQ(input.position.getPointValue(0), 0);
  undo().redo();
  EXPECT_EQ(a->start, 30);
  EXPECT_EQ(input.position.getPointValue(0), 10);
}

TEST_F(ObjectAreaTest, AShiftDragLeftOfABoundaryMovesTheStartWithIt) {
  const auto a = place(EditTest::Figure::kName, 0, 20, 59);
  a->boundaries = {10, 20};  // frames 30 and 40
  dragTo(xOf(30, -3), yOf(0), xOf(25, -3), yOf(0), S::Shift);
  EXPECT_EQ(a->start, 15);
  EXPECT_EQ(a->getPointFrame(1), 25);
  EXPECT_EQ(a->getPointFrame(2), 40);
  EXPECT_EQ(a->end, 59);
  dragTo(xOf(25, 2), yOf(0), xOf(45, 2), yOf(0));
  EXPECT_EQ(a->getPointFrame(1), 39) << "a plain boundary drag stops before the next boundary";
  EXPECT_EQ(a->start, 15);
}

TEST_F(ObjectAreaTest, TheWheelScrollsAndCtrlZoomsAroundThePointer) {
  place(EditTest::Figure::kName, 0, 0, 2999);
  const std::int32_t x = xOf(20);
  S::wheel(window(), x, yOf(0), -120);
  EXPECT_EQ(scene().displayFrame, 10) << "100 pixels";
  S::wheel(window(), x, yOf(0), -120, S::Ctrl);
  EXPECT_EQ(scene().zoom.value, 75000);
  EXPECT_EQ(timeline().view().frameAt(x - area().fullRect.x), 30) << "the frame under the pointer stays";
  const std::int32_t left = area().fullRect.x + 1;
  S::wheel(window(), left, yOf(0), 120, S::Ctrl);
  advance(1000);
  S::wheel(window(), left, yOf(0), 120, S::Ctrl);
  EXPECT_EQ(scene().zoom.value, 100000) << "the table's end";
}

TEST_F(ObjectAreaTest, ACtrlRubberBandAddsTheObjectsItTouches) {
  const auto a = place(EditTest::Figure::kName, 0, 10, 19);
  const auto b = place(EditTest::Figure::kName, 1, 30, 39);
  const auto c = place(EditTest::Figure::kName, 2, 60, 69);
  holdKey(Platform::Ui::VK_CONTROL);
  dragTo(xOf(2), yOf(0, 2), xOf(32), yOf(1), S::Ctrl);
  EXPECT_TRUE(a->selected);
  EXPECT_TRUE(b->selected);
  EXPECT_FALSE(c->selected);
  releaseKey(Platform::Ui::VK_CONTROL);
  EXPECT_FALSE(a->selected);
}

TEST_F(ObjectAreaTest, DroppedFilesGoOnConsecutiveLayersUntilOneIsNotSupported) {
  setZoom(10000);
  place(EditTest::Figure::kName, 0, 0, 19);
  Window::DropInfo info;
  info.files = {L"/tmp/a.txt", L"/tmp/b.txt"};
  // Frame 24 lies within the snap distance (9 frames) of the figure's end + 1.
  EXPECT_TRUE(area().procDrop(localX(24), timeline().view().rowTop(1) + 3, info));
  ASSERT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);
  ASSERT_EQ(scene().getLayerObjectList(2).objects.size(), 1u);
  EXPECT_EQ(scene().getLayerObjectList(1).objects.front()->start, 20);
  EXPECT_EQ(scene().getLayerObjectList(2).objects.front()->start, 20);
  static std::vector<std::wstring> shown;
  shown.clear();
  System::Installer boxes(System::neighbours().showError, [](const std::wstring& text) { shown.push_back(text); });
  info.files = {L"/tmp/c.txt", L"/tmp/d.unknown", L"/tmp/e.txt"};
  EXPECT_FALSE(area().procDrop(localX(80), timeline().view().rowTop(4) + 3, info));
  EXPECT_EQ(scene().getLayerObjectList(4).objects.size(), 1u);
  EXPECT_TRUE(scene().getLayerObjectList(5).objects.empty());
  EXPECT_TRUE(scene().getLayerObjectList(6).objects.empty()) << "the file after the refused one is skipped";
  // The box, shown after the drop, names the file that was refused.
  Platform::UiThread::post([] { Platform::Ui::postQuitMessage(0); });
  EXPECT_EQ(TestSupport::runLoopFor(std::chrono::seconds(60)), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(L"/tmp/d.unknown"), std::wstring::npos) << System::toUtf8(shown[0]);
}

// A file of a kind that nothing reads is not refused without a word: the
// drag is taken and its drop names the file.
TEST_F(ObjectAreaTest, AFileThatNothingReadsIsTakenAndItsDropNamesIt) {
  static std::vector<std::wstring> shown;
  shown.clear();
  System::Installer boxes(System::neighbours().showError, [](const std::wstring& text) { shown.push_back(text); });
  const std::wstring clip = L"/tmp/clip.mp4";
  EXPECT_TRUE(S::dragEnter(window(), {clip}, xOf(5), yOf(0)));
  EXPECT_TRUE(S::dragMove(window(), xOf(6), yOf(0)));
  EXPECT_FALSE(S::drop(window(), xOf(6), yOf(0))) << "nothing was made of it";
  EXPECT_TRUE(scene().getLayerObjectList(0).objects.empty());
  Platform::UiThread::post([] { Platform::Ui::postQuitMessage(0); });
  EXPECT_EQ(TestSupport::runLoopFor(std::chrono::seconds(60)), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind(L"このファイルには対応していません\n" + clip, 0), 0u) << System::toUtf8(shown[0]);
}

}  // namespace
