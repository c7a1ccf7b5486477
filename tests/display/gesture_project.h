#pragma once
// The project and the drags that the gesture tests share: a circle whose
// every kind of drag records one undo step, and the saved text of that
// object.
#include <string>

#include "display/display_support.h"

namespace DisplayTest {

// One focused circle of two sections (the point at frame 29) whose Z moves
// under a time curve, in a layout where the object settings are wide
// enough for the sliders' buttons and the colour and time windows show:
// the side panels hidden, the preview and the timeline on the left, the
// settings and the colour window on the right, the time window between
// the timeline and them.
inline fs::path writeGestureProject(const TestSupport::TempDir& folder, const HeldFrame* held = nullptr) {
  std::string objects =
      "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,29,59\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"
      "Z=0.00,0.00,0.00,直線移動(時間制御),0\r\n";
  if (held != nullptr) {
    objects += "[1]\r\nlayer=1\r\nframe=0,59\r\n[1.0]\r\neffect.name=held\r\n[1.1]\r\neffect.name=標準描画\r\n"
               "X=-560.00\r\nY=-300.00\r\n";
  }
  const fs::path project = writeProject(folder, "Gestures", objects);
  if (held != nullptr) held->install(folder / "share" / "tavren2");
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
inline std::string objectText(const fs::path& project) {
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
inline constexpr Drag kDrags[] = {
    {"the object's anchor on the preview", 297, 182, 30, 10, 20, 0, true},
    {"the X row's slider", 800, 74, 20, 0, 20, 0, false},
    {"the Y row's plus button held", 994, 96, 0, 0, 0, 0, false},
    {"the colour window's wheel", 715, 592, 15, 10, 10, 0, true},
    {"a time curve's handle", 481, 609, 20, -20, 10, 0, true},
    {"the section point on the timeline", 111, 452, 10, 0, 10, 0, true},
    {"the object on the timeline", 97, 452, 20, 0, 20, 0, true},
};

}  // namespace DisplayTest
