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
#include "display/display_support.h"

namespace {

using namespace DisplayTest;

// One focused circle of two sections (the point at frame 29) whose Z moves
// under a time curve, in a layout where the object settings are wide
// enough for the sliders' buttons and the colour and time windows show:
// the side panels hidden, the preview and the timeline on the left, the
// settings and the colour window on the right, the time window between
// the timeline and them.
fs::path writeGestureProject(const TestSupport::TempDir& folder) {
  const fs::path project = writeProject(
      folder, "Gestures",
      "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,29,59\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"
      "Z=0.00,0.00,0.00,直線移動(時間制御),0\r\n");
  std::ofstream(folder / "share" / "tavren2" / "tavren2.ini", std::ios::binary | std::ios::app)
      << "[Window.preview]\r\nleft=0\r\ntop=0\r\nright=0.6\r\nbottom=0.6\r\n"
      << "[Window.edit]\r\nleft=0\r\ntop=0.6\r\nright=0.35\r\nbottom=1\r\n"
      << "[Window.setting.time]\r\nleft=0.35\r\ntop=0.6\r\nright=0.6\r\nbottom=1\r\nhide=0\r\n"
      << "[Window.setting]\r\nleft=0.6\r\ntop=0\r\nright=1\r\nbottom=0.6\r\n"
      << "[Window.setting.color]\r\nleft=0.6\r\ntop=0.6\r\nright=1\r\nbottom=1\r\nhide=0\r\n"
      << "[Window.object.list]\r\nhide=1\r\n[Window.scene.list]\r\nhide=1\r\n[Window.explorer:1]\r\nhide=1\r\n";
  return project;
}

// The object's sections of a saved project.
std::string objectText(const fs::path& project) {
  const std::string text = TestSupport::readFile(project);
  std::string kept;
  bool inObject = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.starts_with("[")) inObject = line.starts_with("[0]") || line.starts_with("[0.");
    if (inObject) kept += line + "\n";
    at = end + 1;
  }
  return kept;
}

// Where a drag starts (client pixels of this layout), how far the hand
// moves before the key and after it.
struct Drag {
  const char* name;
  int x, y;
  int dx, dy;
  int laterX, laterY;
  // The next drag starts where the key left the hand: the grip moved
  // there, or the control takes the point pressed (the colour wheel).
  bool startsWhereLeft;
};

// The drags in turn, each where the one before left the layout: the
// anchor at the circle's centre, the X and Y rows (the Y row's plus
// button at its right end), the wheel's square, the time curve's first
// handle, the point between the object's sections and its body on the
// first layer (a pixel a frame).
constexpr Drag kDrags[] = {
    {"the object's anchor on the preview", 297, 182, 30, 10, 20, 0, true},
    {"the X row's slider", 800, 74, 20, 0, 20, 0, false},
    {"the Y row's plus button held", 994, 96, 0, 0, 0, 0, false},
    {"the colour window's wheel", 715, 592, 15, 10, 10, 0, true},
    {"a time curve's handle", 481, 609, 20, -20, 10, 0, true},
    {"the section point on the timeline", 111, 452, 10, 0, 10, 0, true},
    {"the object on the timeline", 97, 452, 20, 0, 20, 0, true},
};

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
    ASSERT_TRUE(xdotool("windowfocus " + id));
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
