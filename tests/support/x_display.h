#pragma once
// A program on an X display as the display and window tests see it: the
// server through xcb (windows found by title, menus and dialogs counted,
// pixels read back, a close requested as a window manager does) and the
// program started as a child process with its own data folder, on the
// display, in Japanese. No test framework: benchmarks use it too.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace XDisplay {

namespace fs = std::filesystem;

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
    xcb_window_t found = XCB_WINDOW_NONE;
    forEachTopLevel([&](xcb_window_t window, const xcb_get_window_attributes_reply_t&) {
      if (found == XCB_WINDOW_NONE && nameOf(window) == title) found = window;
    });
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
  int menuCount() { return static_cast<int>(menus().size()); }

  // The open menus, bottom to top (the first opened first), with their
  // places on the screen.
  struct Placed {
    xcb_window_t window;
    int x, y, width, height;
    bool overlaps(const Placed& o) const {
      return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
  };
  std::vector<Placed> menus() {
    std::vector<Placed> found;
    forEachTopLevel([&](xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes) {
      if (attributes.override_redirect == 0 || isTooltip(window)) return;
      auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
      if (geometry == nullptr) return;
      found.push_back({window, geometry->x, geometry->y, geometry->width, geometry->height});
      std::free(geometry);
    });
    return found;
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

  // How many such dialogs are open.
  int dialogCount(xcb_window_t main) {
    int count = 0;
    forEachTopLevel([&](xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes) {
      if (window != main && attributes.override_redirect == 0) ++count;
    });
    return count;
  }

  // The title of a window.
  std::string title(xcb_window_t window) { return nameOf(window); }

  // A window manager runs: the root names its check window.
  bool managed() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    return hasProperty(root, atom("_NET_SUPPORTING_WM_CHECK"));
  }

  // The window that holds the keyboard focus.
  xcb_window_t focused() {
    auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const xcb_window_t window = reply != nullptr ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return window;
  }

  // The window's pixels, or a rectangle of them in window pixels.
  QImage capture(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (geometry == nullptr) return {};
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    return capture(window, 0, 0, width, height);
  }
  QImage capture(xcb_window_t window, int x, int y, int width, int height) {
    auto* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    if (image == nullptr) return {};
    QImage result(xcb_get_image_data(image), width, height, QImage::Format_RGB32);
    result = result.copy();
    std::free(image);
    return result;
  }

  // The pictures that reach a rectangle of the window while pred is false,
  // for at most the bound: the rectangle is read every millisecond, and
  // each picture unlike the one before is kept with the time it was first
  // seen. A picture replaced within a millisecond is missed, as an eye
  // misses it.
  struct Seen {
    std::chrono::steady_clock::time_point at;
    QImage picture;
  };
  std::vector<Seen> watch(xcb_window_t window, int x, int y, int width, int height, std::chrono::milliseconds bound,
                          const std::function<bool(const std::vector<Seen>&)>& done) {
    std::vector<Seen> seen;
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end && !done(seen)) {
      QImage picture = capture(window, x, y, width, height);
      const auto at = std::chrono::steady_clock::now();
      if (!picture.isNull() && (seen.empty() || picture != seen.back().picture)) seen.push_back({at, std::move(picture)});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen;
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
  bool isTooltip(xcb_window_t window) {
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t tooltip = atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    auto* reply =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, type, XCB_ATOM_ATOM, 0, 8), nullptr);
    bool tip = false;
    if (reply != nullptr) {
      const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      const int n = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
      for (int i = 0; i < n; ++i) tip = tip || values[i] == tooltip;
      std::free(reply);
    }
    return tip;
  }

  // Calls f with every viewable top-level window and its attributes; under
  // a window manager, with the program's window inside each frame.
  template <typename F>
  void forEachTopLevel(F f) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    if (tree == nullptr) return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      if (reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE) {
        const xcb_window_t client = reply->override_redirect != 0 ? xcb_window_t{XCB_WINDOW_NONE} : clientIn(children[i]);
        f(client != XCB_WINDOW_NONE ? client : children[i], *reply);
      }
      std::free(reply);
    }
    std::free(tree);
  }

  // The window a window manager framed below a frame: the one that carries
  // WM_STATE (none without a manager).
  xcb_window_t clientIn(xcb_window_t frame, int depth = 0) {
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, frame), nullptr);
    if (tree == nullptr) return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
      if (hasProperty(children[i], atom("WM_STATE"))) found = children[i];
      else if (depth < 2) found = clientIn(children[i], depth + 1);
    }
    std::free(tree);
    return found;
  }
  bool hasProperty(xcb_window_t window, xcb_atom_t property) {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool has = reply != nullptr && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return has;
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

  xcb_connection_t* connection_;
};

// The program as a child process with its own data folder; inChild runs in
// the child just before the program starts (a limit set, a variable).
class Program {
 public:
  Program(const std::vector<std::string>& arguments, const fs::path& dataHome, const std::string& executable,
          const std::function<void()>& inChild = {}) {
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
    if (inChild) inChild();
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
  // The signal that ended it, 0 when none did.
  int endingSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

}  // namespace XDisplay
