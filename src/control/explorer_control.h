#pragma once
// The media explorer's folder view, drawn by the program: the entries of
// one folder (folders first, then files) in columns of name, size and date
// modified, sorted by one column with the logical order of names. A double
// click on a folder opens it; browseTo jumps to a path, and a folder that
// does not exist shows the Desktop. The listing is read again when the
// folder changes on disk (checked by a timer).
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
#include <string>
#include <vector>

#include "system/config.h"
#include "system/timer.h"
#include "window/window_control.h"

namespace Control {

class ExplorerControl : public Window::WindowControlRenderTarget {
 public:
  // The column keys of the view.
  static constexpr const wchar_t* kName = L"Name";
  static constexpr const wchar_t* kSize = L"Size";
  static constexpr const wchar_t* kDateModified = L"DateModified";
  // How often the shown folder is checked for changes, in milliseconds.
  static constexpr std::uint32_t kRefreshPeriod = 1000;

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

  ExplorerControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                  std::int32_t right, std::int32_t bottom, const char* section, System::IniFile& document,
                  std::vector<std::wstring> defaultColumns);
  ~ExplorerControl() override;

  // Opens a folder, the Desktop when the path is empty or no folder; true on success.
  bool browseTo(const std::wstring& path);
  // Settings into the view, and the view back into the settings.
  void loadSetting();
  void saveSetting();
  // Reads the folder again when its entries changed; true when they did.
  bool refresh();
  // The Desktop folder (the home folder when it has none).
  static std::wstring desktopPath();
  // The height of the header and of every row.
  std::int32_t rowHeight();

  void procMove() override;
  void procPaint() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;

  std::function<void(ExplorerControl&)> onNavigated;
  // The stored folder was opened (at the first layout that shows the view).
  bool initialized = false;
  std::vector<Entry> entries;
  std::filesystem::path folder;
  // The view.
  std::int32_t viewMode = 4;
  std::int32_t iconSize = 48;
  std::wstring sortColumn;
  std::int32_t sortDirection = 1;
  std::vector<Column> columns;
  std::int32_t scrollRow = 0;
  std::vector<std::wstring> defaultColumns;

  // The settings.
  std::wstring folderPath;
  std::int32_t folderViewMode = 4;
  std::int32_t folderIconSize = 48;
  std::wstring sortColumnSetting;
  std::int32_t sortDirectionSetting = 1;
  std::int32_t columnNum = 0;
  std::wstring columnList;
  std::wstring columnWidth;

 private:
  std::vector<Entry> readFolder() const;
  void sortEntries(std::vector<Entry>& list) const;
  static std::int32_t defaultWidth(const std::wstring& key);
  std::wstring cellText(const Entry& entry, const std::wstring& key) const;

  System::IniFile& document_;
  System::Config config_;
  System::Config::String folderKey_{config_, "FolderPath", &folderPath};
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
