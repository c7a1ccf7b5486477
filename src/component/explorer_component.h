#pragma once
// The media explorer: a folder browser with back, forward and up buttons,
// an editable path box, and the named bookmarks that every explorer window
// shares and that "%AppData%/explorer.ini" keeps. Window 0 loads the
// bookmarks when it is built and saves them when it goes. The context menu
// adds or removes the shown folder's bookmark and jumps to the program's
// own folders.
//
// A broken bookmark in the file (no name or no path) is skipped with a log
// line, so the windows still start; the file is replaced only once it is
// completely written. User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/button_control.h"
#include "control/edit_control.h"
#include "control/explorer_control.h"
#include "component/side_panel.h"
#include "control/simple_controls.h"
#include "system/event_service.h"
#include "system/ini_file.h"

namespace Component {

// The numbered title and window id of a window that exists several times.
class MultiInstanceComponent {
 public:
  MultiInstanceComponent(const wchar_t* titleBase, const char* idBase, std::int32_t index);

  std::wstring instanceTitle;
  std::string instanceId;
  std::int32_t instanceIndex;
};

class ExplorerComponent : public MultiInstanceComponent, public SidePanelComponent, public Event::EventInstance {
 public:
  struct Bookmark {
    std::wstring name;
    std::wstring path;
  };
  // Shared by every explorer window.
  static inline std::vector<Bookmark> bookmarkList;

  explicit ExplorerComponent(std::int32_t index);
  ~ExplorerComponent() override;

  void procContextMenu(std::int32_t x, std::int32_t y) override;

  // The name of the shown folder's bookmark, else the folder's path.
  std::wstring getFolderDisplayName() const;
  void updatePathBox();
  // Asks for a name (a folder that does not exist is refused).
  void addBookmark(const std::wstring& path);
  void showBookmarkList();
  static void removeBookmarksIf(const std::function<bool(const Bookmark&)>& predicate);
  static void loadBookmarks();
  static void saveBookmarks();
  // The context menu's entries before the window items.
  void fillContextMenu(Window::MenuBuilder& menu);

  // The shown folder; empty before the first navigation.
  std::wstring currentPath() const;
  void browse(const std::wstring& path);
  // History; nothing before the first navigation.
  void goBack();
  void goForward();
  void goUp();

  Control::IconButtonControl backButton;
  Control::IconButtonControl forwardButton;
  Control::IconButtonControl upButton;
  Control::LayoutControl pathStrip;
  Control::EditControl pathBox;
  Control::IconButtonControl bookmarkButton;
  Control::ExplorerControl explorer;
  std::vector<std::wstring> backHistory;
  std::vector<std::wstring> forwardHistory;

 private:
  void navigated();
  void moveInHistory(std::vector<std::wstring>& from, std::vector<std::wstring>& to);
  std::wstring shownPath_;
  bool historyMove_ = false;
};

}  // namespace Component
