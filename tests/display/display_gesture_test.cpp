// A key command pressed while the mouse still holds a drag, on the virtual
// X display: every kind of drag that records an undo step (a number
// slider, a slider's plus button held, the colour window's wheel, a time
// curve's point, an anchor on the preview, a section point and an object
// on the timeline) ends at the key as its release would. Ctrl+S in the
// middle of a drag writes the drag's value, the later moves and the
// release change nothing, and Ctrl+S after the release writes the same;
// Ctrl+Z in the middle of a drag takes back that drag alone, and Ctrl+S
// still writes. A drag ended by another key leaves the project changed:
// closing the window asks before discarding it.
#include "display/gesture_project.h"

namespace {

using namespace DisplayTest;

TEST_F(Display, AKeyInTheMiddleOfAnyDragEndsItWhole) {
  const fs::path project = writeGestureProject(folder);
  // The close's question is a real box.
  program.emplace(std::vector<std::string>{project.string()}, folder / "share", g_program,
                  [] { ::unsetenv("TAVREN_TEST_BOXES"); });
  ASSERT_TRUE(eventually([&] { return (window = x.findWindow("Gestures.tvp2")) != XCB_WINDOW_NONE; }, 30s));
  id = std::to_string(window);
  // The circle in the preview, the colour window showing its white, the
  // time window its curve's orange end.
  ASSERT_TRUE(
      captureUntil([&] { return at(285, 182) == 0xFFFFFF && at(665, 467) == 0xFFFFFF && at(617, 438) != at(600, 438); },
                   60s, "gestures.png"))
      << "not laid out as the test expects, see gestures.png";

  // Presses at the point, moves, presses the key, moves on and lets go.
  const auto dragWithKey = [&](int px, int py, const Drag& d, const std::string& key) {
    // The window kept the focus, or had it back from the box that took it.
    ASSERT_TRUE(eventually([&] { return x.focused() == window; }, 10s)) << "the main window has no focus";
    std::string moves = "mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(menuBar + py) +
                        " sleep 0.1 mousedown 1 sleep 0.1";
    const auto move = [&](int mx, int my) {
      if (mx != 0 || my != 0)
        moves += " mousemove_relative -- " + std::to_string(mx) + " " + std::to_string(my) + " sleep 0.1";
    };
    move(d.dx / 2, d.dy / 2);
    move(d.dx - d.dx / 2, d.dy - d.dy / 2);
    moves += " sleep 0.2 key " + key + " sleep 0.2";
    move(d.laterX, d.laterY);
    ASSERT_TRUE(xdotool(moves + " mouseup 1"));
  };
  // Ctrl+S: the project file, removed first, is written again.
  const auto saveAgain = [&] {
    fs::remove(project);
    ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+s"));
    ASSERT_TRUE(eventually([&] { return fs::exists(project); }, 20s)) << "Ctrl+S wrote nothing";
  };

  std::string saved = objectText(project);
  for (const Drag& d : kDrags) {
    SCOPED_TRACE(d.name);
    // Ctrl+S in the middle writes the drag; the release adds nothing.
    fs::remove(project);
    ASSERT_NO_FATAL_FAILURE(dragWithKey(d.x, d.y, d, "ctrl+s"));
    ASSERT_TRUE(eventually([&] { return fs::exists(project); }, 20s)) << "Ctrl+S in the drag wrote nothing";
    const std::string inDrag = objectText(project);
    EXPECT_NE(inDrag, saved) << "the drag's value was not written";
    ASSERT_NO_FATAL_FAILURE(saveAgain());
    EXPECT_EQ(objectText(project), inDrag) << "the release changed the value";
    saved = objectText(project);
    // Ctrl+Z in the middle takes back this drag, one step, and no more.
    const int px = d.startsWhereLeft ? d.x + d.dx : d.x, py = d.startsWhereLeft ? d.y + d.dy : d.y;
    ASSERT_NO_FATAL_FAILURE(dragWithKey(px, py, d, "ctrl+z"));
    ASSERT_NO_FATAL_FAILURE(saveAgain());
    EXPECT_EQ(objectText(project), saved) << "Ctrl+Z did not take back exactly the drag";
  }

  // A drag of the slider ended by a key that saves nothing leaves the
  // project changed.
  const Drag& slider = kDrags[1];
  ASSERT_NO_FATAL_FAILURE(dragWithKey(slider.x, slider.y, slider, "F5"));
  x.requestClose(window);
  xcb_window_t asked = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (asked = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s))
      << "closed without asking";
  ASSERT_TRUE(eventually([&] { return x.focused() == asked; }, 10s)) << "the question has no focus";
  ASSERT_TRUE(xdotool("key Return"));
  ASSERT_TRUE(eventually([&] { return !program->running(); }, 30s)) << "still running after the answer";
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(objectText(project), saved) << "the discarded drag was written";
}

}  // namespace
