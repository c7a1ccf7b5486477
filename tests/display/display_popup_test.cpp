// The press after one of the program's own pop-ups closes acts, on the
// virtual X display, without a window manager and under openbox (where it
// is installed): a choice in the settings' drop-down list, the close
// question answered Cancel, the edit menu closed with Escape and closed by
// choosing an item, and the timeline's context menu, each followed a
// second later by a drag of the X row's slider, which Ctrl+S writes. The
// test gives the window no focus between the steps: only the user's own
// clicks and keys do. When another program's window took the focus, the
// first press on the main window only brings it back and the next acts
// (without a window manager: one may activate the window before the press
// arrives).
#include <cstdlib>

#include "display/gesture_project.h"

namespace {

using namespace DisplayTest;

// The path of a program on PATH, or nothing.
std::string onPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "";
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    const fs::path candidate = fs::path(list.substr(at, end - at)) / name;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return {};
}

class PopUps : public Display {
 protected:
  // The circle focused, its X at 0, the settings filling the right column.
  void startUnder(bool windowManager) {
    if (windowManager) {
      const std::string openbox = onPath("openbox");
      if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
      manager.emplace(std::vector<std::string>{"--sm-disable"}, folder / "share", openbox);
      ASSERT_TRUE(eventually([&] { return x.managed(); }, 30s)) << "openbox did not start";
    }
    project = writeProject(folder, "PopUps",
                           "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,299\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\n"
                           "effect.name=標準描画\r\n");
    std::ofstream(appData() / "tavren2.ini", std::ios::binary | std::ios::app) << "[Window.object.list]\r\nhide=1\r\n";
    // The close's question is a real box.
    program.emplace(std::vector<std::string>{project.string()}, folder / "share", g_program,
                    [] { ::unsetenv("TAVREN_TEST_BOXES"); });
    ASSERT_TRUE(eventually([&] { return (window = x.findWindow("PopUps.tvp2")) != XCB_WINDOW_NONE; }, 30s));
    id = std::to_string(window);
    ASSERT_TRUE(captureUntil([&] { return at(kSliderX, settingsRowY(kBlendRow)) != shippedColor("Background"); }, 60s,
                             "popups.png"))
        << "no rows in the settings, see popups.png";
    managerMenus = x.menuCount();
  }

  // The X row's slider, 120 pixels to the right: 1200 more.
  void dragX() {
    std::string moves = "mousemove --window " + id + " " + std::to_string(kSliderX) + " " +
                        std::to_string(menuBar + settingsRowY(0)) + " sleep 0.1 mousedown 1";
    for (int step = 0; step < 6; ++step) moves += " sleep 0.05 mousemove_relative -- 20 0";
    ASSERT_TRUE(xdotool(moves + " sleep 0.1 mouseup 1"));
  }
  // Ctrl+S on the window the user last clicked; the X the file holds.
  std::string savedX() {
    fs::remove(project);
    EXPECT_TRUE(xdotool("key ctrl+s"));
    if (!eventually([&] { return fs::exists(project); }, 30s)) return "nothing saved";
    const std::string text = objectText(project);
    const std::size_t at = text.find("\nX=");
    return at == std::string::npos ? text : text.substr(at + 3, text.find('\r', at) - at - 3);
  }
  std::string savedText() { return TestSupport::readFile(project); }

  // Waits for a pop-up menu or list to open, and to close (a window
  // manager may show pop-ups of its own).
  void menuOpens() { ASSERT_TRUE(eventually([&] { return x.menuCount() == managerMenus + 1; }, 10s)) << "nothing opened"; }
  void menuCloses() { ASSERT_TRUE(eventually([&] { return x.menuCount() == managerMenus; }, 10s)) << "it stayed open"; }

  void everyPopUpThenADrag();
  void anotherProgramsFocus();

  static constexpr int kBlendRow = 12;
  static constexpr int kSliderX = kFullSettings.x + 4 + 96 + 45;
  std::optional<Program> manager;
  int managerMenus = 0;
  fs::path project;

 public:
  // The pop-ups, each opened and closed as a user does.
  void chooseFromList() {
    ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(kSliderX) + " " +
                        std::to_string(menuBar + settingsRowY(kBlendRow)) + " click 1"));
    ASSERT_NO_FATAL_FAILURE(menuOpens());
    // The second item, 加算.
    ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(x.menus().back().window) + " 20 28 click 1"));
    ASSERT_NO_FATAL_FAILURE(menuCloses());
  }
  void cancelTheCloseQuestion() {
    ASSERT_NO_FATAL_FAILURE(dragX());  // the project changed: the close asks
    x.requestClose(window);
    xcb_window_t asked = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (asked = x.dialogOver(window)) != XCB_WINDOW_NONE || !program->running(); },
                           30s));
    ASSERT_NE(asked, XCB_WINDOW_NONE) << "closed without asking";
    ASSERT_TRUE(eventually([&] { return x.focused() == asked; }, 10s)) << "the question has no focus";
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "the question stayed";
  }
  void editMenu(const char* keys) {
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 84 " + std::to_string(menuBar / 2) + " click 1"));
    ASSERT_NO_FATAL_FAILURE(menuOpens());
    ASSERT_TRUE(xdotool(std::string("key ") + keys));
    ASSERT_NO_FATAL_FAILURE(menuCloses());
  }
  void escapeTheEditMenu() { editMenu("Escape"); }
  // Its last item, キャッシュを破棄.
  void chooseFromTheEditMenu() { editMenu("Up Return"); }
  void escapeAContextMenu() {
    ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(kAreaX + 300) + " " +
                        std::to_string(menuBar + layerY(3)) + " click 3"));
    ASSERT_NO_FATAL_FAILURE(menuOpens());
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_NO_FATAL_FAILURE(menuCloses());
  }
};

struct PopUp {
  const char* name;
  void (PopUps::*openAndClose)();
  int dragsBefore;  // the drags the pop-up's own steps make
};
constexpr PopUp kPopUps[] = {
    {"a choice in a drop-down list", &PopUps::chooseFromList, 0},
    {"the close question answered Cancel", &PopUps::cancelTheCloseQuestion, 1},
    {"the edit menu closed with Escape", &PopUps::escapeTheEditMenu, 0},
    {"an item chosen from the edit menu", &PopUps::chooseFromTheEditMenu, 0},
    {"a context menu closed with Escape", &PopUps::escapeAContextMenu, 0},
};

// The X that the drags made, as the file holds it.
std::string xAfter(int drags) { return std::to_string(1200 * drags) + ".00"; }

void PopUps::everyPopUpThenADrag() {
  // A drag before any pop-up: the measure of the rest.
  ASSERT_NO_FATAL_FAILURE(dragX());
  int drags = 1;
  ASSERT_EQ(savedX(), xAfter(drags)) << "a drag on the fresh window did not act";
  for (const PopUp& p : kPopUps) {
    SCOPED_TRACE(p.name);
    ASSERT_NO_FATAL_FAILURE((this->*p.openAndClose)());
    // The user moves on a second later.
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(dragX());
    drags += p.dragsBefore + 1;
    const std::string saved = savedX();
    EXPECT_EQ(saved, xAfter(drags)) << "the first press after it was dropped";
    // The next case counts from what the file holds.
    drags = static_cast<int>(std::lround(std::atof(saved.c_str()) / 1200));
  }
  EXPECT_NE(savedText().find("合成モード=加算"), std::string::npos) << "加算 was not chosen";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The user clicks another program's window, which takes the focus; the
// first press on the main window brings it back without acting, the second
// acts.
void PopUps::anotherProgramsFocus() {
  Program other({"1300", "100"}, folder / "share", TAVREN_DRAG_SOURCE);
  xcb_window_t source = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (source = x.findWindow("drag source")) != XCB_WINDOW_NONE; }, 30s));
  ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(source) + " 60 40 sleep 0.1 click 1"));
  ASSERT_TRUE(eventually([&] { return x.focused() == source; }, 10s)) << "the other program has no focus";
  ASSERT_NO_FATAL_FAILURE(dragX());
  EXPECT_EQ(savedX(), xAfter(0)) << "the press that brought the window back acted";
  ASSERT_NO_FATAL_FAILURE(dragX());
  EXPECT_EQ(savedX(), xAfter(1)) << "the second press did not act";
  x.requestClose(source);
  EXPECT_TRUE(eventually([&] { return !other.running(); }, 10s));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

TEST_F(PopUps, ThePressAfterAPopUpClosesActs) {
  ASSERT_NO_FATAL_FAILURE(startUnder(false));
  everyPopUpThenADrag();
}

TEST_F(PopUps, ThePressAfterAPopUpClosesActsUnderAWindowManager) {
  ASSERT_NO_FATAL_FAILURE(startUnder(true));
  if (IsSkipped()) return;
  everyPopUpThenADrag();
}

TEST_F(PopUps, TheFirstPressAfterAnotherProgramOnlyActivates) {
  ASSERT_NO_FATAL_FAILURE(startUnder(false));
  anotherProgramsFocus();
}

}  // namespace
