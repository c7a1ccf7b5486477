// The program as a user meets it, on the virtual X display that xvfb-run
// gives this test: started with a project, its main window found and
// captured, its areas drawn, then closed through the window's close
// request. The program must end with code 0 and leave the resume file.
// With a test panel (tavren2_panel beside the program), a menu of the menu
// bar and the panel's context menu open under a click of xdotool and close
// on Escape. A new project is made from the menus with the keys and the
// mouse alone, played and exported to an AVI file that ffprobe reads back.
//
// Arguments: the tavren2 executable and the folder for the screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>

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

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string g_program;
std::string g_artifacts;
// The factor by which the test's waits grow ("TAVREN_TIMEOUT_SCALE"): a
// program under a sanitizer runs several times slower.
int g_timeScale = 1;

constexpr int kWidth = 1024;
constexpr int kHeight = 700;

// Polls pred every 20 ms up to the bound (times the scale).
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound * g_timeScale;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Colour n of a key of the style file shipped beside the program, as
// 0xRRGGBB.
std::uint32_t shippedColor(const std::string& key, std::size_t n = 0) {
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
std::uint32_t shippedBlend(const std::string& key, std::uint32_t under) {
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

class XServer {
 public:
  XServer() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~XServer() { xcb_disconnect(connection_); }
  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  }

  // A viewable top-level window with the title.
  xcb_window_t findWindow(const std::string& title) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    if (tree == nullptr) return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
      if (nameOf(children[i]) == title && viewable(children[i])) found = children[i];
    }
    std::free(tree);
    return found;
  }

  // A viewable override-redirect top-level window: an open menu.
  bool menuShown() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    if (tree == nullptr) return false;
    bool shown = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
      auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      shown = reply != nullptr && reply->override_redirect != 0 && reply->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(reply);
    }
    std::free(tree);
    return shown;
  }

  // The open menus: viewable override-redirect top-level windows other
  // than tooltips.
  int menuCount() {
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t tooltip = atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    int count = 0;
    forEachTopLevel([&](xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes) {
      if (attributes.override_redirect == 0) return;
      auto* reply = xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, window, type, XCB_ATOM_ATOM, 0, 8), nullptr);
      bool tip = false;
      if (reply != nullptr) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
        for (int i = 0; i < n; ++i) tip = tip || values[i] == tooltip;
        std::free(reply);
      }
      count += tip ? 0 : 1;
    });
    return count;
  }

  // A viewable top-level window other than the main one that is no pop-up:
  // a dialog.
  xcb_window_t dialogOver(xcb_window_t main) {
    xcb_window_t found = XCB_WINDOW_NONE;
    forEachTopLevel([&](xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes) {
      if (window != main && attributes.override_redirect == 0) found = window;
    });
    return found;
  }

  // The title of a window.
  std::string title(xcb_window_t window) { return nameOf(window); }

  // The window that holds the keyboard focus.
  xcb_window_t focused() {
    auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const xcb_window_t window = reply != nullptr ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return window;
  }

  QImage capture(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (geometry == nullptr) return {};
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    auto* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
    if (image == nullptr) return {};
    QImage result(xcb_get_image_data(image), width, height, QImage::Format_RGB32);
    result = result.copy();
    std::free(image);
    return result;
  }

  // What the window manager sends when the user clicks the close box.
  void requestClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

 private:
  // Calls f with every viewable top-level window and its attributes.
  template <typename F>
  void forEachTopLevel(F f) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    if (tree == nullptr) return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      if (reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE) f(children[i], *reply);
      std::free(reply);
    }
    std::free(tree);
  }

  std::string nameOf(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string name;
    if (reply != nullptr) {
      name.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
      std::free(reply);
    }
    return name;
  }
  bool viewable(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool result = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
  }

  xcb_connection_t* connection_;
};

// The program as a child process with its own data folder.
class Program {
 public:
  Program(const std::vector<std::string>& arguments, const fs::path& dataHome, const std::string& executable = g_program) {
    pid_ = fork();
    if (pid_ != 0) return;
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A start-up warning (no ordered views on this device) answers itself.
    ::setenv("TAVREN_TEST_BOXES", "1", 1);
    // A Japanese user: the program would otherwise choose the shipped
    // English on its first start.
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    status_ = status;
    return false;
  }
  int exitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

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
void expectList(const QImage& shot, int menuBar, const Area& a, const std::vector<const char*>& rows) {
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
void expectExplorer(const QImage& shot, int menuBar) {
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
bool near(std::uint32_t a, std::uint32_t b) {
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
void expectTimeline(const QImage& shot, int menuBar) {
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
void expectDefaultLayout(const QImage& shot, int menuBar) {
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
// and keeps the resume file, and a project of one 1280 x 720 scene with
// the objects' sections given; returns the project's path.
fs::path writeProject(const TestSupport::TempDir& folder, const std::string& name, const std::string& objects) {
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
      << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=" << name << "\r\nvideo.width=1280\r\n"
      << "video.height=720\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n" << objects;
  return project;
}

// Runs xdotool with the arguments on this display.
bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

// A data folder whose ini file places the main window at the test's size.
fs::path panelData(const TestSupport::TempDir& folder) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n";
  return folder / "share";
}

// One run of a program on the display: a temporary data folder, the
// program started in it, its main window, and the last capture of that
// window with the height of the menu bar above the client area.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(x.ok());
  }

  // Starts the executable with the arguments and the data folder and waits
  // for its main window with the title (use with ASSERT_NO_FATAL_FAILURE).
  void start(const std::vector<std::string>& arguments, const fs::path& dataHome, const std::string& title,
             const std::string& executable = g_program) {
    program.emplace(arguments, dataHome, executable);
    ASSERT_TRUE(eventually([&] { return (window = x.findWindow(title)) != XCB_WINDOW_NONE; }, 30s))
        << "no main window " << title;
    id = std::to_string(window);
  }

  // The program with a project written by writeProject; returns its path.
  fs::path startWithProject(const std::string& name, const std::string& objects) {
    const fs::path project = writeProject(folder, name, objects);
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

  // Presses keys on the main window. Without a window manager nobody gives
  // it the focus back after a dialog that closed while the window was
  // disabled (a file output runs): the test does, as a window manager would.
  void pressKeys(const std::string& keys) {
    ASSERT_TRUE(xdotool("windowfocus " + id));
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
bool logged(const fs::path& appData, const std::string& text) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(appData / "Log", error)) {
    if (TestSupport::readFile(entry.path()).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(Display, MainWindowOpensDrawsItsAreasAndClosesCleanly) {
  // A second scene for the scene list, figures for the timeline; the one
  // under the current frame for the object list. The title is the project
  // file's name.
  ASSERT_NO_FATAL_FAILURE(startWithProject(
      "DisplayScene",
      "[scene.1]\r\nscene=1\r\nname=SecondScene\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\n"
      "video.scale=1\r\naudio.rate=48000\r\n"
      "[0]\r\nlayer=0\r\nframe=0,299\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"
      "[1]\r\nlayer=1\r\nframe=50,149\r\n[1.0]\r\neffect.name=図形\r\n[1.1]\r\neffect.name=標準描画\r\n"));

  // The client area, at its stored size below the menu bar, drawn: the
  // footer in its colour and every docked window at its default place.
  const bool drawn = captureUntil(
      [&] {
        return shot.width() == kWidth && at(kWidth / 2, kHeight - 4) == shippedColor("Footer") &&
               at(kWidth - 60, 100) == shippedColor("Background");
      },
      30s, "main_window.png");
  ASSERT_TRUE(drawn) << "see main_window.png";
  expectDefaultLayout(shot, menuBar);
  expectTimeline(shot, menuBar);

  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  // The resume file is the project from the command line.
  const std::string resume = TestSupport::readFile(appData() / "resume.tvp2");
  EXPECT_NE(resume.find("name=DisplayScene"), std::string::npos) << resume;
  // The window's place and the docked windows' placements are kept.
  const std::string ini = TestSupport::readFile(appData() / "tavren2.ini");
  for (const char* line : {"[Window]\r\nx=0\r\ny=0\r\nw=1024\r\n", "[Window.preview]\r\nDisplayZoom=0\r\nleft=0.2", "[Window.log]"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
  // A start from the shipped files has nothing to complain of.
  EXPECT_FALSE(logged(appData(), "[ERROR]"));
  EXPECT_FALSE(logged(appData(), "[WARN]"));
}

// A project that someone sends: its text object's block runs a shell
// command. Opening it asks whether to trust the project; declined, the
// block runs restricted, the command never runs, and the text around the
// block is drawn.
TEST_F(Display, AProjectCarryingACommandRunsNothingWithoutTrust) {
  const fs::path marker = folder / "ran";
  const fs::path project = writeProject(
      folder, "Sent",
      "[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=テキスト\r\nサイズ=100\r\n"
      "テキスト=Sent<?os.execute('touch " + marker.string() + "')?>\r\n[0.1]\r\neffect.name=標準描画\r\n");
  program.emplace(std::vector<std::string>{project.string()}, folder / "share");
  xcb_window_t question = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (question = x.findWindow("スクリプト・プラグインの追加")) != XCB_WINDOW_NONE; }, 30s))
      << "the project was not asked about";
  ASSERT_TRUE(eventually([&] { return x.focused() == question; }, 10s)) << "the question has no focus";
  ASSERT_TRUE(xdotool("key Escape"));
  ASSERT_TRUE(eventually([&] { return x.findWindow("スクリプト・プラグインの追加") == XCB_WINDOW_NONE; }, 10s));
  ASSERT_TRUE(eventually([&] { return (window = x.findWindow("Sent.tvp2")) != XCB_WINDOW_NONE; }, 30s));
  id = std::to_string(window);

  // The text is drawn in white in the middle of the preview's canvas.
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  const auto white = [&] {
    int count = 0;
    for (int px = kPreview.x + canvasWidth / 4; px < kPreview.x + canvasWidth * 3 / 4; ++px)
      for (int py = kPreview.y + canvasHeight / 4; py < kPreview.y + canvasHeight * 3 / 4; ++py)
        count += at(px, py) == 0xFFFFFF ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(captureUntil([&] { return white() > 50; }, 60s, "untrusted.png")) << "no text, see untrusted.png";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  EXPECT_FALSE(fs::exists(marker)) << "the command ran";
  // Declining keeps nothing: the next open asks again.
  const fs::path list = appData() / "module.ini";
  EXPECT_TRUE(!fs::exists(list) || TestSupport::readFile(list).find("Sent.tvp2") == std::string::npos);
}

TEST_F(Display, MenusOfTheBarAndOfAPanelOpenAndClose) {
  ASSERT_NO_FATAL_FAILURE(startPanel());
  // The panel fills the docking area once the windows are laid out.
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight / 2) == shippedColor("TitleHeader"); }, 30s))
      << "the panel is not drawn";
  EXPECT_FALSE(x.menuShown());

  // The first menu of the bar: a click on its title opens it, Escape closes it.
  ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
  EXPECT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the file menu did not open";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(eventually([&] { return !x.menuShown(); }, 10s)) << "the file menu did not close";

  // The panel's context menu opens at a right click and closes on Escape.
  const std::string centre = std::to_string(kWidth / 2) + " " + std::to_string(menuBar + kHeight / 2);
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + centre + " click 3"));
  EXPECT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the context menu did not open";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(eventually([&] { return !x.menuShown(); }, 10s)) << "the context menu did not close";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The program's own menu bar: its file menu opens under a click on the
// title and closes on Escape.
TEST_F(Display, TheProgramsMenuBarOpensItsFileMenu) {
  ASSERT_NO_FATAL_FAILURE(start({}, panelData(folder), "Tavren Montax2"));
  ASSERT_TRUE(captureUntil([] { return true; }, 30s));
  ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
  EXPECT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the file menu did not open";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(eventually([&] { return !x.menuShown(); }, 10s)) << "the file menu did not close";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The dialogs are chosen from the panel program's file menu with the keys.
TEST_F(Display, ASettingsDialogAndAFileDialogOpenAndCancel) {
  ASSERT_NO_FATAL_FAILURE(startPanel());
  ASSERT_TRUE(captureUntil([] { return true; }, 30s));
  for (const auto& [downs, title] : {std::pair{"Down Down", "共通操作の設定"}, std::pair{"Down Down Down", "ファイルを選ぶ"}}) {
    SCOPED_TRACE(title);
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
    ASSERT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the file menu did not open";
    ASSERT_TRUE(xdotool(std::string("key ") + downs + " Return"));
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (dialog = x.findWindow(title)) != XCB_WINDOW_NONE; }, 10s))
        << "the dialog did not open";
    ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(dialog) + " 5 5 click 1 key Escape"));
    EXPECT_TRUE(eventually([&] { return x.findWindow(title) == XCB_WINDOW_NONE; }, 10s)) << "still open";
  }
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The preview of a loaded project: the frame of a white circle of 100
// pixels on a 1280 x 720 scene, fitted into the canvas, then one second of
// the scene played from the player bar's play button.
TEST_F(Display, ThePreviewShowsTheProjectsFrameAndPlaysOneSecond) {
  ASSERT_NO_FATAL_FAILURE(startWithProject(
      "Circle", "[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"));

  // The canvas: the preview less the meter at its right and the bar below.
  const int canvasX = kPreview.x, canvasY = kPreview.y;
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  // Fitted: the relatively wider frame takes the full width, centred.
  const double frameHeight = 720.0 * canvasWidth / 1280.0;
  const double frameTop = (canvasHeight - frameHeight) * 0.5;
  const int cx = canvasX + canvasWidth / 2, cy = canvasY + static_cast<int>(frameTop + frameHeight / 2);
  const double scale = canvasWidth / 1280.0;
  ASSERT_TRUE(captureUntil([&] { return at(cx, cy) == 0xFFFFFF; }, 60s, "preview.png"))
      << "no frame in the preview, see preview.png";
  // The circle's radius is 50 frame pixels: white inside, the frame's
  // transparent black outside it, the outside colour above the frame.
  for (const int r : {0, 40}) {
    const int d = static_cast<int>(r * scale);
    for (const auto& [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}}) EXPECT_EQ(at(cx + dx, cy + dy), 0xFFFFFFu);
  }
  for (const int r : {60, 200}) {
    const int d = static_cast<int>(r * scale);
    for (const auto& [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}}) EXPECT_EQ(at(cx + dx, cy + dy), 0u);
  }
  EXPECT_EQ(at(cx, canvasY + static_cast<int>(frameTop) - 3), shippedColor("OutsideDisplay"));

  // The play button, first of the bar's strip: the scene's 30 frames play
  // through and playback stops on the last one.
  const int H = kPlayerHeight;
  const int playX = kPreview.x + 6 + (kPreview.width - 12) - (10 * H - 82) + (H - 12) / 2;
  const int playY = kPreview.y + kPreview.height - H + H / 2;
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(playX) + " " +
                      std::to_string(menuBar + playY) + " click 1"));
  std::this_thread::sleep_for(5s * g_timeScale);
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  const std::string resume = TestSupport::readFile(appData() / "resume.tvp2");
  EXPECT_NE(resume.find("cursor.frame=29\r\n"), std::string::npos) << resume;
}

// The object settings window of the focus object: a drag on the slider of
// its output's X moves the circle out of the preview's centre, and the
// moved value is what the program saves.
TEST_F(Display, ASettingsRowDragMovesTheObjectInThePreview) {
  ASSERT_NO_FATAL_FAILURE(startWithProject("Moved",
                                           "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n"
                                           "[0.1]\r\neffect.name=標準描画\r\n"));
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  const double frameHeight = 720.0 * canvasWidth / 1280.0;
  // Inside the circle, clear of the focus object's anchors at its centre.
  const int cx = kPreview.x + canvasWidth / 2 + 10;
  const int cy = kPreview.y + static_cast<int>((canvasHeight - frameHeight) * 0.5 + frameHeight / 2) + 12;
  ASSERT_TRUE(captureUntil([&] { return at(cx, cy) == 0xFFFFFF; }, 60s, "settings.png"))
      << "no circle in the preview, see settings.png";
  // The first row under the panel's header (header 40, panel title 24) is
  // the output's X; its slider starts after the name button.
  const int rowY = kSettings.y + 40 + 24 + 10;
  const int sliderX = kSettings.x + 4 + 96 + 4 + 30;
  std::string drag = "mousemove --window " + id + " " + std::to_string(sliderX) + " " +
                     std::to_string(menuBar + rowY) + " mousedown 1";
  for (int step = 0; step < 6; ++step) drag += " mousemove_relative -- 5 0";
  ASSERT_TRUE(xdotool(drag + " mouseup 1"));
  EXPECT_TRUE(captureUntil([&] { return at(cx, cy) != 0xFFFFFF; }, 30s, "settings.png"))
      << "the circle stayed, see settings.png";
  // The circle stands right of where it was, moved by the new X.
  int white = 0;
  for (int px = cx + 30; px < kPreview.x + canvasWidth; ++px) white += at(px, cy) == 0xFFFFFF ? 1 : 0;
  EXPECT_GT(white, 5) << "see settings.png";
}

// A data folder for making a project from the menus: the window at the
// test's size, new projects of 320 x 240 at 30 frames per second that Enter
// confirms, the log with its INFO lines, the explorer on the test's folder,
// and the movie and text inputs and the blur first in their menus (the
// menu settings that the menu-define dialogs store).
fs::path workflowData(const TestSupport::TempDir& folder) {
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

// A new project made from the menus: a movie (one second of 30 frames, made
// by ffmpeg) and a text on two layers, a blur on the movie, one second
// played and the scene exported through the file menu's AVI output; the
// file holds one frame per frame of the scene, the first showing the movie.
TEST_F(Display, ANewProjectMadeFromTheMenusPlaysAndExportsToAvi) {
  const fs::path movie = folder / "clip.avi";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-t", "1", "-c:v", "rawvideo",
                          "-pix_fmt", "bgr24", movie.string()});
  const fs::path exported = folder / "export.avi";
  const fs::path project = folder / "made.tvp2";
  ASSERT_NO_FATAL_FAILURE(start({}, workflowData(folder), "Tavren Montax2"));
  const std::uint32_t layer = shippedColor("Layer"), pastEnd = shippedColor("LayerDisable");
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));

  // Display menu: the object list (its eighth item) closes, and the object
  // settings take the whole right column.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(121, menuBar / 2, 1, {"Down", "Down", "Down", "Down", "Down", "Down",
                                                               "Down", "Down", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kObjectList.x + 100, 5) != shippedColor("TitleHeader"); }, 10s))
      << "the object list stayed";

  // File menu by its key: a new project, its scene dialog confirmed as it opens.
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+n"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(""));

  // The movie on the first layer from the timeline's menu; it becomes the
  // focus object, and its file is chosen through its file row's dialog.
  // The object then shows in the preview and is as long as the movie: the
  // scene ends with it.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kAreaX + 3, layerY(0), 3, {"Down", "Right", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kAreaX + 60, layerY(0) + 6) != layer; }, 10s)) << "no movie object";
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(kNameButtonX) + " " +
                      std::to_string(menuBar + settingsRowY(16)) + " click 1"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(movie.string()));
  const int canvasX = kPreview.x + (kPreview.width - kMeterWidth) / 2;
  const int canvasY = kPreview.y + (kPreview.height - kPlayerHeight) / 2;
  EXPECT_TRUE(captureUntil(
      [&] { return countOther(canvasX - 40, canvasY - 30, 80, 60, 0) > 2000 && at(kAreaX + 60, layerY(0) + 6) == pastEnd; },
      30s, "workflow.png"))
      << "the movie is not shown or keeps its length, see workflow.png";

  // A blur from its panel's menu: the first entry of "フィルタ効果を追加".
  // Its panel follows the movie's 19 rows.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kFullSettings.x + 60, 53, 3, {"Down", "Right", "Return"}));
  const int blurTitleY = 40 + 24 + 22 * 19 + 12;
  EXPECT_TRUE(captureUntil([&] { return at(kFullSettings.x + 150, blurTitleY) != shippedColor("Background"); }, 10s,
                           "workflow.png"))
      << "no blur panel, see workflow.png";

  // A text, the second entry, on the second layer; new objects span 81
  // frames at the default zoom, so the scene has 81 frames.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kAreaX + 3, layerY(1), 3, {"Down", "Right", "Down", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kAreaX + 60, layerY(1) + 6) != layer; }, 10s)) << "no text object";
  constexpr int kFrames = 81;

  // Space plays; once the play cursor passed the first second (an empty
  // layer's row changes right of frame 32) Space pauses.
  const int stripY = layerY(5);
  ASSERT_TRUE(captureUntil([&] { return countOther(kAreaX + 33, stripY, 45, 1, layer) == 0; }, 10s));
  ASSERT_NO_FATAL_FAILURE(pressKeys("space"));
  EXPECT_TRUE(captureUntil([&] { return countOther(kAreaX + 33, stripY, 45, 1, layer) > 0; }, 30s))
      << "playback did not pass the first second";
  ASSERT_NO_FATAL_FAILURE(pressKeys("space"));

  // The file menu's output sub-menu, third from its end; its first entry
  // is the AVI output, whose save dialog takes the path. The program logs
  // the end of the export.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(24, menuBar / 2, 1, {"Up", "Up", "Up", "Right", "Return"}));
  ASSERT_NO_FATAL_FAILURE(answerDialog(exported.string()));
  ASSERT_TRUE(eventually([&] { return logged(appData(), "export file complete"); }, 120s))
      << "the export did not end\n" << (logged(appData(), "export file failed") ? "it failed" : "");

  const std::string streams = TestSupport::runFfprobe({"-select_streams", "v:0", "-count_packets", "-show_entries",
                                                       "stream=width,height,nb_read_packets", "-of", "csv=p=0",
                                                       exported.string()});
  EXPECT_EQ(streams, "320,240," + std::to_string(kFrames) + "\n");
  // The first frame: the blurred movie in the middle of a black scene.
  const fs::path first = folder / "first.rgb";
  TestSupport::runFfmpeg({"-i", exported.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                          first.string()});
  const std::string rgb = TestSupport::readFile(first);
  ASSERT_EQ(rgb.size(), 320u * 240 * 3);
  const auto bright = [&](int px, int py) {
    const char* p = &rgb[(static_cast<std::size_t>(py) * 320 + px) * 3];
    return std::abs(p[0]) + std::abs(p[1]) + std::abs(p[2]) != 0;
  };
  int lit = 0;
  for (int py = 100; py < 140; ++py)
    for (int px = 140; px < 180; ++px) lit += bright(px, py) ? 1 : 0;
  EXPECT_GT(lit, 1200) << "the movie is missing from the first frame";
  EXPECT_FALSE(bright(5, 5)) << "the scene's corner is not black";

  // Saved by its key (the save dialog of a new project), the program
  // closes without a question; the project keeps what the menus made and
  // the frame where playback paused.
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+s"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(project.string()));
  ASSERT_TRUE(eventually([&] { return fs::exists(project); }, 10s));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  const std::string saved = TestSupport::readFile(project);
  for (const char* line : {"effect.name=動画ファイル", "effect.name=ぼかし", "effect.name=テキスト", "clip.avi"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  const std::size_t cursor = saved.find("cursor.frame=");
  ASSERT_NE(cursor, std::string::npos) << saved;
  const int paused = std::atoi(saved.c_str() + cursor + 13);
  EXPECT_GE(paused, 33);
  EXPECT_LT(paused, kFrames);
}

// A dialog over the main window, titled as given, closed with Escape.
void expectDialogTitled(XServer& x, xcb_window_t window, const std::string& title) {
  xcb_window_t dialog = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (dialog = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s)) << "no dialog";
  EXPECT_TRUE(eventually([&] { return x.title(dialog) == title; }, 10s)) << x.title(dialog);
  ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(dialog) + " 5 5 click 1 key Escape"));
  EXPECT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "still open";
}

// The toolkit's own dialogs speak the interface's language: the project
// file dialog (Ctrl+O), which gets no title from the program, is titled by
// the toolkit, in Japanese.
TEST_F(Display, TheToolkitsOwnDialogsSpeakTheInterfacesLanguage) {
  ASSERT_NO_FATAL_FAILURE(start({}, panelData(folder), "Tavren Montax2"));
  ASSERT_TRUE(captureUntil([] { return true; }, 30s));
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(expectDialogTitled(x, window, "開く"));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// A data folder for the language test: the window at the test's size and
// Enter confirming dialogs.
fs::path languageData(const TestSupport::TempDir& folder) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n"
      << "[Edit]\r\nEnableEnterSubmit=1\r\n";
  return folder / "share";
}

// The menu bar and the scene list's title strip of a capture.
QImage menuBarOf(const QImage& shot, int menuBar) { return shot.copy(0, 0, shot.width(), menuBar); }
QImage sceneListTitleOf(const QImage& shot, int menuBar) {
  return shot.copy(kSceneList.x, menuBar + kSceneList.y, kSceneList.width, 20);
}

// The shipped English chosen in the language dialog, and "Default" chosen
// back: the menu bar, a side panel's title and the toolkit's own file
// dialog turn English, then Japanese again, drawn exactly as before.
TEST_F(Display, TheShippedLanguageIsChosenAndTheJapaneseComesBack) {
  ASSERT_NO_FATAL_FAILURE(start({}, languageData(folder), "Tavren Montax2"));
  // The pointer rests off the window, so that nothing is drawn hovered.
  const auto pointerAway = [] { return xdotool("mousemove 1500 900"); };
  ASSERT_TRUE(pointerAway());
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
  const QImage japaneseBar = menuBarOf(shot, menuBar), japaneseTitle = sceneListTitleOf(shot, menuBar);

  // From the file menu two to the left (wrapping) is the Settings menu;
  // its last item opens the language dialog, where the key moves the
  // choice and Enter confirms.
  const auto chooseLanguage = [&](const char* key, const std::string& dialogTitle) {
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
    ASSERT_TRUE(eventually([&] { return x.menuCount() == 1; }, 10s)) << "the file menu did not open";
    for (const char* step : {"Left", "Left", "Up", "Return"}) ASSERT_TRUE(xdotool(std::string("key ") + step));
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (dialog = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s)) << "no dialog";
    EXPECT_TRUE(eventually([&] { return x.title(dialog) == dialogTitle; }, 10s)) << x.title(dialog);
    ASSERT_TRUE(eventually([&] { return x.focused() == dialog; }, 10s)) << "the dialog has no focus";
    ASSERT_TRUE(xdotool(std::string("key ") + key + " Return"));
    ASSERT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "the dialog stayed";
    ASSERT_TRUE(pointerAway());
  };

  // "Default" is first, the shipped English second.
  ASSERT_NO_FATAL_FAILURE(chooseLanguage("Down", "言語の設定"));
  EXPECT_TRUE(captureUntil(
      [&] { return menuBarOf(shot, menuBar) != japaneseBar && sceneListTitleOf(shot, menuBar) != japaneseTitle; }, 10s,
      "english.png"))
      << "still Japanese, see english.png";
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(expectDialogTitled(x, window, "Open"));

  ASSERT_NO_FATAL_FAILURE(chooseLanguage("Up", "Language settings"));
  EXPECT_TRUE(captureUntil(
      [&] { return menuBarOf(shot, menuBar) == japaneseBar && sceneListTitleOf(shot, menuBar) == japaneseTitle; }, 10s,
      "japanese.png"))
      << "not drawn as before, see japanese.png";
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(expectDialogTitled(x, window, "開く"));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <tavren2> <artifact folder>\n", argv[0]);
    return 2;
  }
  g_program = argv[1];
  g_artifacts = argv[2];
  if (const char* scale = std::getenv("TAVREN_TIMEOUT_SCALE")) g_timeScale = std::max(1, std::atoi(scale));
  return RUN_ALL_TESTS();
}
