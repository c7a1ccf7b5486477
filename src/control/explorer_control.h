#pragma once
// The media explorer's folder browser, drawn by the program: a folder tree
// on the left and, on the right, the entries of the shown folder (folders
// first, then files, sorted by one column with the logical order of names)
// in one of the folder view modes at its icon size (explorer_view.h). A
// click in the tree opens a folder and one on its arrow expands or
// collapses it; a double click on a folder in the list opens it; browseTo
// jumps to a path, and a folder that does not exist shows the Desktop. The
// details view sorts by the column whose header is clicked (again: the
// other way) and a header's right edge drags the column's width. Selected
// entries drag out of the list as files, to the program's own windows or
// the desktop (a copy, never a move). A right click chooses the view. The
// listing and the tree are read again when the folders change on disk
// (checked by a timer).
//
// Its settings (folder, view mode and icon size, sort column and direction,
// visible columns with their widths) live in a configuration section that
// the owner names in an ini document it keeps: loaded when the control is
// built, applied after every navigation (the first one at the first layout
// that shows the view), read back before leaving a folder
// and written back when the control is destroyed. Unreadable column
// settings fall back to the owner's default columns.
// User-interface thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "control/explorer_tree.h"
#include "control/explorer_view.h"
#include "system/config.h"
#include "system/timer.h"
#include "window/window_control.h"

namespace Control {

class ExplorerControl : public Window::WindowControlRenderTarget {
 public:
  // The column keys of the view (stored in the settings; the headers show
  // their titles, columnTitle).
  static constexpr const wchar_t* kName = L"Name";
  static constexpr const wchar_t* kSize = L"Size";
  static constexpr const wchar_t* kDateModified = L"DateModified";
  // How often the shown folder is checked for changes, in milliseconds.
  static constexpr std::uint32_t kRefreshPeriod = 1000;
  // The tree takes this width, at most a third of the control.
  static constexpr std::int32_t kTreeWidth = 180;
  // Tree rows indent by this per level; the arrow sits in the indent.
  static constexpr std::int32_t kTreeIndent = 14;
  static constexpr std::int32_t kMinColumnWidth = 20;

  struct Entry {
    std::wstring name;
    bool folder = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
  };
  struct Column {
    std::wstring key;
    std::int32_t width = 0;
  };
  // A choice of the view menu.
  struct ViewChoice {
    const wchar_t* label;
    std::int32_t mode;
    std::int32_t iconSize;
  };
  static const ViewChoice kViewChoices[8];

  ExplorerControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                  std::int32_t right, std::int32_t bottom, const char* section, System::IniFile& document,
                  std::vector<std::wstring> defaultColumns);
  ~ExplorerControl() override;

  // Opens a folder, the Desktop when the path is empty or no folder; true on success.
  bool browseTo(const std::wstring& path);
  // Settings into the view, and the view back into the settings.
  void loadSetting();
  void saveSetting();
  // Reads the folder and the tree again when they changed; true when they did.
  bool refresh();
  // The Desktop folder (the home folder when it has none).
  static std::wstring desktopPath();
  // The height of the header, of every row and of every tree row.
  std::int32_t rowHeight();
  // Where the list starts, in control pixels.
  std::int32_t listLeft() const;
  // The list's layout in the current view.
  ExplorerLayout layout();
  // Changes the view mode and icon size and shows them.
  void setView(std::int32_t mode, std::int32_t size);
  // The full paths of the selected entries, in list order.
  std::vector<std::wstring> selectedPaths() const;

  void procMove() override;
  void procPaint() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procLButtonUp(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procCaptureLost() override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;

  std::function<void(ExplorerControl&)> onNavigated;
  // The stored folder was opened (at the first layout that shows the view).
  bool initialized = false;
  std::vector<Entry> entries;
  std::filesystem::path folder;
  FolderTree tree;
  std::set<std::wstring> selection;
  // The view.
  std::int32_t viewMode = FVM_DETAILS;
  std::int32_t iconSize = 48;
  std::wstring sortColumn;
  std::int32_t sortDirection = 1;
  std::vector<Column> columns;
  // The list scrolled by whole lines of cells.
  std::int32_t scrollLine = 0;
  std::vector<std::wstring> defaultColumns;

  // The settings.
  std::wstring folderPath;
  std::int32_t folderViewMode = FVM_DETAILS;
  std::int32_t folderIconSize = 48;
  std::wstring sortColumnSetting;
  std::int32_t sortDirectionSetting = 1;
  std::int32_t columnNum = 0;
  std::wstring columnList;
  std::wstring columnWidth;

 private:
  // A press that may become a drag.
  enum class Press : std::uint8_t { None, Entries, ColumnEdge };

  std::vector<Entry> readFolder() const;
  void sortEntries(std::vector<Entry>& list) const;
  static std::int32_t defaultWidth(const std::wstring& key);
  std::wstring cellText(const Entry& entry, const std::wstring& key) const;
  // A column's header, in the interface's language.
  static std::wstring columnTitle(const std::wstring& key);
  void pressTree(std::int32_t x, std::int32_t y);
  void pressHeader(std::int32_t x, std::int32_t localX, std::int32_t localY);
  void pressList(std::int32_t x, std::int32_t y, std::int32_t localX, std::int32_t localY);
  void dragOut();
  void paintTree();
  void paintList();
  void paintDetails(const ExplorerLayout& view);
  void paintCell(const ExplorerLayout& view, const Entry& entry, const ExplorerLayout::Cell& cell);

  Press press_ = Press::None;
  std::int32_t resizedColumn_ = -1;
  std::int32_t resizeStart_ = 0;

  System::IniFile& document_;
  System::Config config_;
  System::Config::Path folderKey_{config_, "FolderPath", &folderPath};
  System::Config::Int viewModeKey_{config_, "FolderViewMode", &folderViewMode};
  System::Config::Int iconSizeKey_{config_, "FolderIconSize", &folderIconSize};
  System::Config::String sortKey_{config_, "SortColumn", &sortColumnSetting};
  System::Config::Int directionKey_{config_, "SortDirection", &sortDirectionSetting};
  System::Config::Int columnNumKey_{config_, "ColumnNum", &columnNum};
  System::Config::String columnListKey_{config_, "ColumnList", &columnList};
  System::Config::String columnWidthKey_{config_, "ColumnWidth", &columnWidth};
  System::Timer refreshTimer_;
};

}  // namespace Control
