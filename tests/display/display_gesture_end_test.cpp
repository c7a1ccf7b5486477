// The ways a drag ends other than a key, on the virtual X display, while a
// frame holds the data (it waits until the test lets it go, so every step
// of the hand after the first waits for it), on both render paths:
// - a release followed at once by a click on the object on the timeline
//   (the next gesture) keeps the released drag's one undo step: the close
//   asks, Ctrl+S writes the drag and Ctrl+Z takes it back alone;
// - a close requested while the button still holds any kind of drag asks
//   before the frame lets go (a timeline drag, whose steps wait for the
//   frame in their own sections, is held without one); Cancel keeps the
//   program with the dragged value, which Ctrl+S then writes and Ctrl+Z
//   takes back as one step.
#include "display/gesture_project.h"

namespace {

using namespace DisplayTest;

class HeldDrags : public Display {
 protected:
  HeldDrags() : held(folder.path()) {}

  // The gesture project with the held frame, on the path, with real boxes.
  void startOn(const char* path) {
    project = writeGestureProject(folder, &held);
    program.emplace(std::vector<std::string>{project.string()}, folder / "share", g_program, [path] {
      ::unsetenv("TAVREN_TEST_BOXES");
      ::setenv("TAVREN_RENDER_PATH", path, 1);
    });
    ASSERT_TRUE(eventually([&] { return (window = x.findWindow("Gestures.tvp2")) != XCB_WINDOW_NONE; }, 30s));
    id = std::to_string(window);
    ASSERT_TRUE(captureUntil(
        [&] { return at(285, 182) == 0xFFFFFF && at(665, 467) == 0xFFFFFF && at(617, 438) != at(600, 438); }, 60s,
        "held_drags.png"))
        << "not laid out as the test expects, see held_drags.png";
    // The object as the program writes it.
    ASSERT_NO_FATAL_FAILURE(saveAgain());
    saved = objectText(project);
  }

  // Presses where the drag starts and moves half its way: that first step
  // is written at once, and with held the frame it brings holds the data.
  void pressAndHold(const Drag& d, bool hold = true) {
    if (hold) held.arm();
    // The window kept the focus, or had it back from the box that took it.
    ASSERT_TRUE(eventually([&] { return x.focused() == window; }, 10s)) << "the main window has no focus";
    std::string moves = "mousemove --window " + id + " " + std::to_string(d.x) + " " + std::to_string(menuBar + d.y) +
                        " sleep 0.1 mousedown 1 sleep 0.1";
    if (d.dx != 0 || d.dy != 0) moves += " mousemove_relative -- " + std::to_string(d.dx / 2) + " " + std::to_string(d.dy / 2);
    ASSERT_TRUE(xdotool(moves));
    if (hold) ASSERT_TRUE(eventually([&] { return held.holding(); }, 30s)) << "no frame held the data";
  }
  // The rest of the way, a step that waits for the frame.
  std::string restOfTheWay(const Drag& d) const {
    if (d.dx == 0 && d.dy == 0) return " sleep 0.2";
    return " mousemove_relative -- " + std::to_string(d.dx - d.dx / 2) + " " + std::to_string(d.dy - d.dy / 2) +
           " sleep 0.1";
  }

  // The close asks; Cancel keeps the program.
  void closeAsksAndCancel() {
    x.requestClose(window);
    xcb_window_t asked = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (asked = x.dialogOver(window)) != XCB_WINDOW_NONE || !program->running(); },
                           30s))
        << "the close neither asked nor closed";
    ASSERT_NE(asked, XCB_WINDOW_NONE) << "closed without asking";
    ASSERT_TRUE(eventually([&] { return x.focused() == asked; }, 10s)) << "the question has no focus";
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "the question stayed";
    ASSERT_TRUE(program->running()) << "Cancel closed the program";
  }

  // Ctrl+S writes the drag's value; after Ctrl+Z it writes the value from
  // before the drag.
  void savedThenUndone() {
    ASSERT_NO_FATAL_FAILURE(saveAgain());
    EXPECT_NE(objectText(project), saved) << "the drag's value was not written";
    ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+z"));
    ASSERT_NO_FATAL_FAILURE(saveAgain());
    EXPECT_EQ(objectText(project), saved) << "Ctrl+Z did not take back exactly the drag";
  }
  void saveAgain() {
    fs::remove(project);
    ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+s"));
    ASSERT_TRUE(eventually([&] { return fs::exists(project); }, 30s)) << "Ctrl+S wrote nothing";
  }

  void clickRightAfterRelease(const char* path);
  void closeWhileHeld(const char* path);

  HeldFrame held;
  fs::path project;
  std::string saved;
};

// The slider, the wheel and a curve point, each let go and the object on
// the timeline clicked at once: the click is the next gesture's press.
void HeldDrags::clickRightAfterRelease(const char* path) {
  ASSERT_NO_FATAL_FAILURE(startOn(path));
  const Drag& object = kDrags[6];
  for (const Drag* d : {&kDrags[1], &kDrags[3], &kDrags[4]}) {
    SCOPED_TRACE(d->name);
    ASSERT_NO_FATAL_FAILURE(pressAndHold(*d));
    // The click comes while the frame still holds the data, and the
    // program has it before the frame is let go.
    ASSERT_TRUE(xdotool(restOfTheWay(*d).substr(1) + " mouseup 1 mousemove --window " + id + " " +
                        std::to_string(object.x) + " " + std::to_string(menuBar + object.y) + " click 1 sleep 0.5"));
    held.letGo();
    ASSERT_NO_FATAL_FAILURE(closeAsksAndCancel());
    ASSERT_NO_FATAL_FAILURE(savedThenUndone());
  }
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// Every kind of drag, the close requested while the button holds it.
void HeldDrags::closeWhileHeld(const char* path) {
  ASSERT_NO_FATAL_FAILURE(startOn(path));
  for (const Drag& d : kDrags) {
    SCOPED_TRACE(d.name);
    // A timeline drag writes each step in a section of its own, which
    // waits for a frame that holds the data: it is held without one.
    const bool queues = &d < &kDrags[5];
    ASSERT_NO_FATAL_FAILURE(pressAndHold(d, queues));
    ASSERT_TRUE(xdotool(restOfTheWay(d).substr(1)));
    ASSERT_NO_FATAL_FAILURE(closeAsksAndCancel());
    held.letGo();
    ASSERT_TRUE(xdotool("mouseup 1"));
    ASSERT_NO_FATAL_FAILURE(savedThenUndone());
  }
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

TEST_F(HeldDrags, AClickRightAfterAReleaseKeepsTheDragOnTheCpuPath) { clickRightAfterRelease("cpu"); }
TEST_F(HeldDrags, AClickRightAfterAReleaseKeepsTheDragOnTheDevicePath) { clickRightAfterRelease("gpu"); }
TEST_F(HeldDrags, ACloseWhileADragIsHeldAsksOnTheCpuPath) { closeWhileHeld("cpu"); }
TEST_F(HeldDrags, ACloseWhileADragIsHeldAsksOnTheDevicePath) { closeWhileHeld("gpu"); }

}  // namespace
