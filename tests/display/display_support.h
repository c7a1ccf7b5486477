#pragma once
// What the display tests share beside the X server and the program
// (support/x_display.h): the shipped colours, the places of the docked
// windows at the test's window size, and a fixture that starts a program,
// captures its window and drives it with xdotool. The test program's main sets the executable and artifact folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/x_display.h"

namespace DisplayTest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string g_program;
inline std::string g_artifacts;
// The factor by which the test's waits grow ("TAVREN_TIMEOUT_SCALE"): a
// program under a sanitizer runs several times slower.
inline int g_timeScale = 1;

constexpr int kWidth = 1024;
constexpr int kHeight = 700;

// Polls pred every 20 ms up to the bound (times the scale).
inline bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound * g_timeScale;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Colour n of a key of the style file shipped beside the program, as
// 0xRRGGBB.
inline std::uint32_t shippedColor(const std::string& key, std::size_t n = 0) {
  std::ifstream in(fs::path(g_program).parent_path() / "style.conf");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0)
      return static_cast<std::uint32_t>(std::stoul(line.substr(key.size() + 1 + 7 * n, 6), nullptr, 16));
  }
  ADD_FAILURE() << "no colour " << key;
  return 0;
}

// A translucent colour of the style file ("RRGGBBAA") drawn over an opaque one.
inline std::uint32_t shippedBlend(const std::string& key, std::uint32_t under) {
  std::ifstream in(fs::path(g_program).parent_path() / "style.conf");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(line.substr(key.size() + 1, 8), nullptr, 16));
    const std::uint32_t alpha = value & 0xFF;
    std::uint32_t result = 0;
    for (int shift : {8, 16, 24}) {
      const std::uint32_t top = (value >> shift) & 0xFF, bottom = (under >> (shift - 8)) & 0xFF;
      result |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << (shift - 8);
    }
    return result;
  }
  ADD_FAILURE() << "no colour " << key;
  return 0;
}

using XDisplay::Program;
using XDisplay::XServer;

// The visible docked windows at a client area of kWidth x kHeight: with a
// separator of 5 and a footer of 24 the docking area counts W = 1027 and
// H = 681, and a window spans x = int(W left) + 1 to int(W right) - 5 and
// y = int(H top) to int(H bottom) - 5. The hidden colour, time and text
// windows give their share to the object settings and layer editing.
struct Area {
  const char* name;
  int x, y, width, height;
};
constexpr Area kExplorer = {"media explorer", 1, 0, 200, 471};
constexpr Area kSceneList = {"scene list", 1, 476, 200, 200};
constexpr Area kObjectList = {"object list", 822, 0, 201, 286};

// A side panel's list: the title strip, then rows of "ListItemHeight" 20
// and a gap of 2 in the given colours (checked right of the names and left
// of a row's buttons), with ink where the names are; then the background.
inline void expectList(const QImage& shot, int menuBar, const Area& a, const std::vector<const char*>& rows) {
  SCOPED_TRACE(a.name);
  const auto at = [&](int x, int y) { return shot.pixel(x, menuBar + y) & 0xFFFFFF; };
  EXPECT_EQ(at(a.x + a.width - 5, a.y + 5), shippedColor("TitleHeader"));
  int top = a.y + 24;
  for (const char* colour : rows) {
    SCOPED_TRACE(colour);
    const std::uint32_t body = shippedColor(colour);
    EXPECT_EQ(at(a.x + a.width - 45, top + 10), body);
    EXPECT_NEAR(static_cast<int>(at(a.x + a.width - 45, top + 21)),
                static_cast<int>(shippedBlend("Grouping", shippedColor("Background"))), 0x010101);
    int ink = 0;
    for (int x = a.x + 20; x < a.x + 80; ++x)
      for (int y = top + 3; y < top + 17; ++y) ink += at(x, y) != body ? 1 : 0;
    EXPECT_GT(ink, 20) << "no name";
    top += 22;
  }
  EXPECT_EQ(at(a.x + a.width / 2, top + 30), shippedColor("Background"));
  EXPECT_EQ(at(a.x - 1, a.y + a.height / 3), shippedColor("WindowBorder"));
}

// The media explorer shows the folder its settings name: the path in the
// box right of the three buttons, and the folder's file below.
inline void expectExplorer(const QImage& shot, int menuBar) {
  const Area& a = kExplorer;
  const auto at = [&](int x, int y) { return shot.pixel(x, menuBar + y) & 0xFFFFFF; };
  const int header = 24;
  const std::uint32_t box = at(a.x + 3 * header + 2, a.y + header / 2);
  int ink = 0;
  for (int x = a.x + 3 * header + 4; x < a.x + a.width - header - 4; ++x)
    for (int y = a.y + 4; y < a.y + header - 4; ++y) ink += at(x, y) != box ? 1 : 0;
  EXPECT_GT(ink, 20) << "no path";
  ink = 0;
  for (int x = a.x; x < a.x + a.width; ++x)
    for (int y = a.y + header; y < a.y + a.height; ++y) ink += at(x, y) != shippedColor("Background") ? 1 : 0;
  EXPECT_GT(ink, 50) << "no entries";
}

constexpr Area kPreview = {"preview", 206, 0, 611, 471};
constexpr Area kSettings = {"object settings", 822, 291, 201, 385};
// The shipped "PlayerControlHeight" and "LevelMeterWidth".
constexpr int kPlayerHeight = 40;
constexpr int kMeterWidth = 32;
constexpr Area kLayerEditing = {"layer editing", 206, 476, 611, 200};

// Within a few steps per channel (gradients round).
inline bool near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3) return false;
  }
  return true;
}

// The layer editing window shows the project's objects: with the shipped
// layout the object area starts 80 pixels right of the window's edge and 28
// below its top, rows are 26 high and the zoom is one pixel per frame. The
// first layer holds frames 0 to 299, the second 50 to 149; names start 4
// pixels into an object.
inline void expectTimeline(const QImage& shot, int menuBar) {
  const auto at = [&](int x, int y) { return shot.pixel(x, menuBar + y) & 0xFFFFFF; };
  const int x = kLayerEditing.x + 80, y = kLayerEditing.y + 28;
  EXPECT_TRUE(near(at(x + 2, y + 16), shippedColor("ObjectVideo"))) << std::hex << at(x + 2, y + 16);
  EXPECT_TRUE(near(at(x + 52, y + 26 + 16), shippedColor("ObjectVideo"))) << std::hex << at(x + 52, y + 42);
  EXPECT_EQ(at(x + 200, y + 26 + 16), shippedColor("Layer")) << "between objects";
  EXPECT_EQ(at(x + 400, y + 16), shippedColor("LayerDisable")) << "past the scene's end";
  EXPECT_EQ(at(kLayerEditing.x + 76, y + 16), shippedColor("LayerHeader")) << "the header column";
}

// Each window is drawn with its frame around it; the separators fill the
// gaps. The scene list
// shows the project's two scenes, the current one marked, and the object
// list the object under the cursor.
inline void expectDefaultLayout(const QImage& shot, int menuBar) {
  expectList(shot, menuBar, kSceneList, {"ButtonBodySelect", "ButtonBody"});
  expectList(shot, menuBar, kObjectList, {"ButtonBody"});
  expectExplorer(shot, menuBar);
  const auto at = [&](int x, int y) { return shot.pixel(x, menuBar + y) & 0xFFFFFF; };
  const std::uint32_t body = shippedColor("Background");
  const std::uint32_t frame = shippedColor("WindowBorder");
  // The preview: the canvas above the player bar and left of the meter.
  EXPECT_EQ(at(kPreview.x - 1, kPreview.y + kPreview.height / 3), frame);
  EXPECT_EQ(at(kPreview.x + kPreview.width - kMeterWidth + 8, kPreview.y + 5), shippedColor("LevelMeterRed", 1));
  EXPECT_EQ(at(kPreview.x + kPreview.width / 2, kPreview.y + kPreview.height - 3), body);
  // The object settings: nothing shown below its header.
  EXPECT_EQ(at(kSettings.x - 1, kSettings.y + kSettings.height / 3), frame);
  EXPECT_EQ(at(kSettings.x + kSettings.width, kSettings.y + kSettings.height / 3), frame);
  EXPECT_EQ(at(kSettings.x + kSettings.width / 2, kSettings.y + kSettings.height * 4 / 5), body);
  // Between the left column and the preview, and below the preview.
  EXPECT_EQ(at(203, 300), shippedColor("WindowSeparator"));
  EXPECT_EQ(at(500, 473), shippedColor("WindowSeparator"));
}

// A data folder whose ini file places the main window at the test's size
// and keeps the resume file, and a project of one 1280 x 720 scene at the
// frame rate with the objects' sections given; returns the project's path.
inline fs::path writeProject(const TestSupport::TempDir& folder, const std::string& name, const std::string& objects,
                             int rate = 30, int width = 1280, int height = 720) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n[Edit]\r\nEditResume=1\r\n"
      << "[Window.explorer:1]\r\nFolderPath=" << (folder / "media").string() << "\r\n";
  // The media explorer shows a folder of one file.
  fs::create_directories(folder / "media");
  std::ofstream(folder / "media" / "clip.avi", std::ios::binary) << "RIFF";
  const fs::path project = folder / (name + ".tvp2");
  std::ofstream(project, std::ios::binary)
      << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=" << name << "\r\nvideo.width=" << width << "\r\n"
      << "video.height=" << height << "\r\nvideo.rate=" << rate << "\r\nvideo.scale=1\r\naudio.rate=48000\r\n" << objects;
  return project;
}

// Runs xdotool with the arguments on this display.
inline bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

// A data folder whose ini file places the main window at the test's size.
inline fs::path panelData(const TestSupport::TempDir& folder) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n";
  return folder / "share";
}

// A custom object whose frame holds the data while the file hold() exists,
// saying so by the file begun(): a trusted script that waits in a shell,
// where no request to give way reaches it, for as long as the test wants.
class HeldFrame {
 public:
  explicit HeldFrame(const fs::path& folder) : hold_(folder / "hold"), begun_(folder / "begun") {}
  const fs::path& hold() const { return hold_; }
  const fs::path& begun() const { return begun_; }
  // The script in the data folder, trusted.
  void install(const fs::path& appData) const {
    fs::create_directories(appData / "Script");
    std::ofstream(appData / "Script" / "held.obj2", std::ios::binary)
        << "--script:lua\nlocal hold = [[" << hold_.string() << "]]\nlocal f = io.open(hold)\nif f then\n"
        << "  f:close()\n  io.open([[" << begun_.string() << "]], 'w'):close()\n"
        << "  os.execute(\"while [ -e '\" .. hold .. \"' ]; do sleep 0.02; done\")\nend\n";
    std::ofstream(appData / "module.ini", std::ios::binary | std::ios::app) << "[held.obj2]\r\ntrust=1\r\n";
  }
  // The next frame drawn holds the data.
  void arm() const {
    fs::remove(begun_);
    std::ofstream(hold_, std::ios::binary).put('1');
  }
  // Lets the frame that holds go.
  void letGo() const { fs::remove(hold_); }
  bool holding() const { return fs::exists(begun_); }

 private:
  fs::path hold_, begun_;
};

// One run of a program on the display: a temporary data folder, the
// program started in it, its main window, and the last capture of that
// window with the height of the menu bar above the client area.
// A project of figures widened past a memory limit (display_user_test.cpp).
struct Burst {
  int refused;
  int figureSize;
  int widening;  // on each side
  int memoryLimit;
  int width, height;
  std::chrono::seconds bound;  // for the frame and the boxes, before the time scale
  // The plain figure focused, its rows in the settings, which fill the
  // right column.
  bool focused = false;
  // A held frame's object on the first layer, above the figures.
  const HeldFrame* held = nullptr;
};

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(x.ok());
  }

  // Starts the executable with the arguments and the data folder and waits
  // for its main window with the title (use with ASSERT_NO_FATAL_FAILURE).
  void start(const std::vector<std::string>& arguments, const fs::path& dataHome, const std::string& title,
             const std::string& executable = g_program, const std::function<void()>& inChild = {}) {
    program.emplace(arguments, dataHome, executable, inChild);
    ASSERT_TRUE(eventually([&] { return (window = x.findWindow(title)) != XCB_WINDOW_NONE; }, 30s))
        << "no main window " << title;
    id = std::to_string(window);
  }

  // The program with a project written by writeProject; returns its path.
  fs::path startWithProject(const std::string& name, const std::string& objects, int rate = 30) {
    const fs::path project = writeProject(folder, name, objects, rate);
    start({project.string()}, folder / "share", name + ".tvp2");
    return project;
  }
  // The test panel program (tavren2_panel beside the program).
  void startPanel() {
    start({}, panelData(folder), "Tavren Montax2", (fs::path(g_program).parent_path() / "tavren2_panel").string());
  }
  fs::path appData() const { return folder / "share" / "tavren2"; }

  // Captures the window until ready holds (false when the bound passed
  // first); the last capture is saved as the artifact when one is named.
  bool captureUntil(const std::function<bool()>& ready, std::chrono::milliseconds bound,
                    const char* artifact = nullptr) {
    const bool held = eventually(
        [&] {
          shot = x.capture(window);
          menuBar = shot.height() - kHeight;
          return menuBar > 0 && ready();
        },
        bound);
    if (artifact != nullptr) {
      const fs::path path = fs::path(g_artifacts) / artifact;
      EXPECT_TRUE(shot.save(QString::fromStdString(path.string()))) << path;
    }
    return held;
  }

  // A pixel of the client area in the last capture, as 0xRRGGBB.
  std::uint32_t at(int px, int py) const { return shot.pixel(px, menuBar + py) & 0xFFFFFF; }

  // Opens the burst's project with the real boxes; answerBurst answers them
  // as the user does.
  void startBurst(const Burst& burst);
  void answerBurst(const Burst& burst);

  // Closes the window as the user does: the program must end with code 0.
  void closeCleanly() {
    EXPECT_TRUE(program->running());
    x.requestClose(window);
    ASSERT_TRUE(eventually([&] { return !program->running(); }, 30s)) << "still running after the close";
    EXPECT_EQ(program->exitCode(), 0);
  }

  // Opens a menu with a click of the button at a point of the window, then
  // walks it with the keys (each "Right" waits for the sub-menu it opens);
  // the chosen item closes every menu.
  void chooseFromMenu(int windowX, int windowY, int button, const std::vector<std::string>& keys) {
    ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(windowX) + " " + std::to_string(windowY) +
                        " click " + std::to_string(button)));
    if (!eventually([&] { return x.menuCount() == 1; }, 10s)) {
      captureUntil([] { return true; }, 1s, "menu.png");
      FAIL() << "no menu opened, see menu.png";
    }
    int open = 1;
    for (const std::string& key : keys) {
      ASSERT_TRUE(xdotool("key " + key));
      if (key == "Right") {
        ++open;
        ASSERT_TRUE(eventually([&] { return x.menuCount() == open; }, 10s)) << "no sub-menu opened";
      }
    }
    ASSERT_TRUE(eventually([&] { return x.menuCount() == 0; }, 10s)) << "the menu stayed open";
  }
  // A point of the client area.
  void chooseFromMenuAt(int px, int py, int button, const std::vector<std::string>& keys) {
    chooseFromMenu(px, menuBar + py, button, keys);
  }

  // Presses keys on the main window, which has the focus: it kept it, or
  // had it back from the box or dialog that took it.
  void pressKeys(const std::string& keys) {
    ASSERT_TRUE(eventually([&] { return x.focused() == window; }, 10s)) << "the main window has no focus";
    ASSERT_TRUE(xdotool("key " + keys));
  }

  // Waits for a dialog, types the text into its focused field (when there
  // is one) and confirms it with Enter; the dialog must close.
  void answerDialog(const std::string& text) {
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (dialog = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s)) << "no dialog";
    ASSERT_TRUE(eventually([&] { return x.focused() == dialog; }, 10s)) << "the dialog has no focus";
    if (!text.empty()) {
      ASSERT_TRUE(xdotool("type --delay 5 '" + text + "'"));
    }
    ASSERT_TRUE(xdotool("key Return"));
    ASSERT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "the dialog stayed";
  }

  // Drags with the left button from one client point to another in
  // steps, as a hand does.
  void dragWithMouse(int fromX, int fromY, int toX, int toY) {
    std::string moves = "mousemove --window " + id + " " + std::to_string(fromX) + " " +
                        std::to_string(menuBar + fromY) + " mousedown 1";
    for (int step = 1; step <= 8; ++step) {
      const int px = fromX + (toX - fromX) * step / 8, py = fromY + (toY - fromY) * step / 8;
      moves += " sleep 0.2 mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(menuBar + py);
    }
    ASSERT_TRUE(xdotool(moves + " sleep 0.3 mouseup 1"));
  }

  // Pixels of the last capture in a client rectangle that differ from the colour.
  int countOther(int left, int top, int width, int height, std::uint32_t colour) const {
    int count = 0;
    for (int px = left; px < left + width; ++px)
      for (int py = top; py < top + height; ++py) count += at(px, py) != colour ? 1 : 0;
    return count;
  }

  TestSupport::TempDir folder;
  XServer x;
  std::optional<Program> program;
  xcb_window_t window = XCB_WINDOW_NONE;
  std::string id;  // the window's id for xdotool
  QImage shot;
  int menuBar = 0;
};

// Whether a line of the program's log files holds the text.
inline bool logged(const fs::path& appData, const std::string& text) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(appData / "Log", error)) {
    if (TestSupport::readFile(entry.path()).find(text) != std::string::npos) return true;
  }
  return false;
}

// A data folder for making a project from the menus: the window at the
// test's size, new projects of 320 x 240 at 30 frames per second that Enter
// confirms, the log with its INFO lines, the explorer on the test's folder,
// and the movie and text inputs and the blur first in their menus (the
// menu settings that the menu-define dialogs store).
inline fs::path workflowData(const TestSupport::TempDir& folder) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n"
      << "[Edit]\r\nProjectWidth=320\r\nProjectHeight=240\r\nProjectVideoRate=30\r\nProjectVideoScale=1\r\n"
      << "EnableEnterSubmit=1\r\n[Logger]\r\nFileLogLevel=2\r\n[Window.explorer:1]\r\nFolderPath=" << folder.path().string()
      << "\r\n[Effect.動画ファイル]\r\nlabel=\r\norder=-3\r\n[Effect.テキスト]\r\nlabel=\r\norder=-2\r\n"
      << "[Effect.ぼかし]\r\nlabel=\r\norder=-1\r\n";
  return folder / "share";
}

// The timeline's object area (as expectTimeline says) and a layer's middle.
constexpr int kAreaX = kLayerEditing.x + 80;
constexpr int layerY(int layer) { return kLayerEditing.y + 28 + 26 * layer + 13; }
// With the object list hidden the object settings fill the right column.
// The first panel's rows start below the header (40) and the panel's title
// (24), 22 apart; the name buttons span 96 pixels after a margin of 4.
constexpr Area kFullSettings = {"object settings", 822, 0, 201, 676};
constexpr int settingsRowY(int row) { return kFullSettings.y + 40 + 24 + 22 * row + 10; }
constexpr int kNameButtonX = kFullSettings.x + 4 + 48;

}  // namespace DisplayTest
