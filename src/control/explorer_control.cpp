#include "control/explorer_control.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "resource/resource_service.h"
#include "system/file.h"
#include "system/string_logical.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Control {
namespace {

namespace fs = std::filesystem;

// Names that are not UTF-8 keep their bytes (system/file.h).
fs::path toPath(const std::wstring& text) { return fs::path(System::nativePath(text)); }
std::wstring fromPath(const fs::path& path) { return System::fromNativePath(path.string()); }

std::vector<std::wstring> split(const std::wstring& text) {
  std::vector<std::wstring> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(L',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::wstring::npos) return parts;
    start = comma + 1;
  }
}

bool knownColumn(const std::wstring& key) {
  return key == ExplorerControl::kName || key == ExplorerControl::kSize || key == ExplorerControl::kDateModified;
}

std::int64_t seconds(fs::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

ExplorerControl::ExplorerControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                                 std::int32_t right, std::int32_t bottom, const char* section,
                                 System::IniFile& document, std::vector<std::wstring> defaults)
    : WindowControlRenderTarget(container, left, top, right, bottom),
      defaultColumns(std::move(defaults)),
      document_(document),
      config_(section) {
  acceptsWheel = true;
  acceptsContextMenu = true;
  config_.load(document_);
}

void ExplorerControl::procMove() {
  // The first layout that shows the view opens the stored folder.
  if (initialized || !isDrawable()) return;
  initialized = true;
  browseTo(folderPath);
  refreshTimer_.set(kRefreshPeriod, [this] {
    if (refresh()) procPaint();
  });
}

ExplorerControl::~ExplorerControl() {
  refreshTimer_.clear();
  // Saving must not take the program down while it closes.
  try {
    if (initialized) saveSetting();
    config_.save(document_);
  } catch (...) {
  }
}

std::wstring ExplorerControl::desktopPath() {
  const char* home = std::getenv("HOME");
  const fs::path base = home != nullptr && *home != '\0' ? fs::path(home) : fs::path("/");
  std::error_code error;
  return fromPath(fs::is_directory(base / "Desktop", error) ? base / "Desktop" : base);
}

bool ExplorerControl::browseTo(const std::wstring& path) {
  std::error_code error;
  fs::path target = toPath(path);
  if (path.empty() || !fs::is_directory(target, error)) target = toPath(desktopPath());
  if (!fs::is_directory(target, error)) return false;
  // The view being left keeps its state for the next folder.
  if (!folder.empty()) saveSetting();
  folder = target;
  folderPath = fromPath(target);
  scrollLine = 0;
  selection.clear();
  entries = readFolder();
  tree.reveal(target);
  // The tree shows the current folder.
  const std::int32_t row = tree.currentRow();
  const std::int32_t shown = std::max(1, fullRect.height / std::max(1, rowHeight()));
  if (row >= 0 && (row < tree.scrollRow || row >= tree.scrollRow + shown)) tree.scrollRow = std::max(0, row - shown / 2);
  if (onNavigated) onNavigated(*this);
  loadSetting();
  procPaint();
  return true;
}

std::vector<ExplorerControl::Entry> ExplorerControl::readFolder() const {
  std::vector<Entry> list;
  std::error_code error;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    Entry entry;
    entry.name = fromPath(it->path().filename());
    entry.folder = it->is_directory(error);
    if (!entry.folder) entry.size = it->file_size(error);
    const fs::file_time_type time = it->last_write_time(error);
    if (!error) entry.modified = seconds(time);
    error.clear();
    list.push_back(std::move(entry));
  }
  sortEntries(list);
  return list;
}

void ExplorerControl::sortEntries(std::vector<Entry>& list) const {
  const std::wstring key = sortColumn.empty() ? std::wstring(kName) : sortColumn;
  const bool descending = !sortColumn.empty() && sortDirection < 0;
  std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    int order = 0;
    if (key == kSize)
      order = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    else if (key == kDateModified)
      order = a.modified < b.modified ? -1 : a.modified > b.modified ? 1 : 0;
    if (order == 0) order = System::compareStringLogical(a.name, b.name);
    return descending ? order > 0 : order < 0;
  });
}

bool ExplorerControl::refresh() {
  if (folder.empty()) return false;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return browseTo(L"");
  const bool treeChanged = tree.refresh();
  std::vector<Entry> now = readFolder();
  const auto same = [](const Entry& a, const Entry& b) {
    return a.name == b.name && a.folder == b.folder && a.size == b.size && a.modified == b.modified;
  };
  if (std::equal(now.begin(), now.end(), entries.begin(), entries.end(), same)) return treeChanged;
  entries = std::move(now);
  // Entries that went are no longer selected.
  std::set<std::wstring> kept;
  for (const Entry& entry : entries)
    if (selection.count(entry.name) != 0) kept.insert(entry.name);
  selection = std::move(kept);
  return true;
}

void ExplorerControl::setView(std::int32_t mode, std::int32_t size) {
  viewMode = mode;
  iconSize = size;
  scrollLine = 0;
  procPaint();
}

std::vector<std::wstring> ExplorerControl::selectedPaths() const {
  std::vector<std::wstring> paths;
  for (const Entry& entry : entries)
    if (selection.count(entry.name) != 0) paths.push_back(fromPath(folder / toPath(entry.name)));
  return paths;
}

std::int32_t ExplorerControl::defaultWidth(const std::wstring& key) {
  return key == kName ? 200 : key == kSize ? 80 : 140;
}

void ExplorerControl::loadSetting() {
  viewMode = folderViewMode;
  iconSize = folderIconSize;
  sortColumn = knownColumn(sortColumnSetting) ? sortColumnSetting : std::wstring();
  sortDirection = sortDirectionSetting < 0 ? -1 : 1;
  std::vector<std::wstring> keys;
  std::vector<std::int32_t> widths;
  if (columnNum != 0) {
    keys = split(columnList);
    for (const std::wstring& part : split(columnWidth)) {
      wchar_t* end = nullptr;
      const long width = std::wcstol(part.c_str(), &end, 10);
      if (part.empty() || *end != L'\0') {
        columnNum = 0;
        break;
      }
      widths.push_back(static_cast<std::int32_t>(width));
    }
    if (!std::all_of(keys.begin(), keys.end(), knownColumn)) columnNum = 0;
  }
  const auto count = static_cast<std::size_t>(std::max(columnNum, 0));
  if (columnNum <= 0 || keys.size() != count || widths.size() != count) {
    keys = defaultColumns;
    widths.assign(keys.size(), 0);
    columnNum = static_cast<std::int32_t>(keys.size());
  }
  columns.clear();
  // A width of 0 keeps the view's own width.
  for (std::size_t i = 0; i < keys.size(); ++i)
    columns.push_back({keys[i], widths[i] > 0 ? widths[i] : defaultWidth(keys[i])});
  sortEntries(entries);
}

void ExplorerControl::saveSetting() {
  folderViewMode = viewMode;
  folderIconSize = iconSize;
  sortColumnSetting = sortColumn;
  if (!sortColumn.empty()) sortDirectionSetting = sortDirection;
  columnNum = static_cast<std::int32_t>(columns.size());
  columnList.clear();
  columnWidth.clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      columnList += L',';
      columnWidth += L',';
    }
    columnList += columns[i].key;
    columnWidth += std::to_wstring(columns[i].width);
  }
}

std::int32_t ExplorerControl::rowHeight() {
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  if (resources == nullptr) return 20;
  return static_cast<std::int32_t>(resources->textFormats[Resource::TextFormatList::Control].getHeight()) + 4;
}

std::wstring ExplorerControl::columnTitle(const std::wstring& key) {
  const wchar_t* title = key == kName ? L"名前" : key == kSize ? L"サイズ" : L"更新日時";
  return Translate::translate(Translate::Table::Message, title);
}

std::wstring ExplorerControl::cellText(const Entry& entry, const std::wstring& key) const {
  if (key == kName) return System::displayPath(entry.name);
  if (key == kSize) return entry.folder ? L"" : std::to_wstring((entry.size + 1023) / 1024) + L" KB";
  const std::time_t time = static_cast<std::time_t>(entry.modified);
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
  return System::toWide(text);
}

}  // namespace Control
