#include "component/explorer_component.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "component/side_panel.h"
#include "dialog/dialog_items.h"
#include "dialog/input_dialogs.h"
#include "dialog/message_box.h"
#include "platform/ui/input.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "system/string_logical.h"
#include "system/text.h"
#include "window/list_box.h"
#include "window/menu.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Component {
namespace {

constexpr const wchar_t* kBookmarkFile = L"%AppData%/explorer.ini";

const std::vector<Media::ShapeLine> kFolderLines{
    {0.2f, 0.3f, 0.45f, 0.3f, 0.07f}, {0.45f, 0.3f, 0.5f, 0.37f, 0.07f}, {0.5f, 0.37f, 0.8f, 0.37f, 0.07f},
    {0.8f, 0.37f, 0.8f, 0.72f, 0.07f}, {0.8f, 0.72f, 0.2f, 0.72f, 0.07f}, {0.2f, 0.72f, 0.2f, 0.3f, 0.07f}};
const Platform::D2d::Point2F kLeft[3] = {{0.65f, 0.25f}, {0.65f, 0.75f}, {0.3f, 0.5f}};
const Platform::D2d::Point2F kRight[3] = {{0.35f, 0.25f}, {0.35f, 0.75f}, {0.7f, 0.5f}};
const Platform::D2d::Point2F kUp[3] = {{0.25f, 0.65f}, {0.75f, 0.65f}, {0.5f, 0.3f}};
const Media::Shape kLeftShape{kLeft}, kRightShape{kRight}, kUpShape{kUp}, kFolderShape{nullptr, nullptr, &kFolderLines};

std::wstring expanded(std::wstring path) {
  System::FileName::expandVariable(path);
  return path;
}

System::IniFile& settingsDocument() {
  if (System::IniFile* settings = Setting::getMainIniFile()) return *settings;
  static System::IniFile none;
  return none;
}

Window::WindowClient::DefaultPlacement placementOf(std::int32_t index) {
  return {0, 0, 0.2f, 0.7f, 0, index == 0};
}

bool hasBookmark(const std::wstring& path) {
  const auto& list = ExplorerComponent::bookmarkList;
  return std::any_of(list.begin(), list.end(), [&](const ExplorerComponent::Bookmark& b) { return b.path == path; });
}

}  // namespace

MultiInstanceComponent::MultiInstanceComponent(const wchar_t* titleBase, const char* idBase, std::int32_t index)
    : instanceTitle(std::wstring(titleBase) + L":" + std::to_wstring(index + 1)),
      instanceId(std::string(idBase) + ":" + std::to_string(index + 1)),
      instanceIndex(index) {}

ExplorerComponent::ExplorerComponent(std::int32_t index)
    : MultiInstanceComponent(L"メディアエクスプローラー", "Window.explorer", index),
      SidePanelComponent(instanceId, instanceTitle, placementOf(index)),
      backButton(container, 0, 0, Setting::explorerHeaderHeight, Setting::explorerHeaderHeight),
      forwardButton(container, Setting::explorerHeaderHeight, 0, Setting::explorerHeaderHeight,
                    Setting::explorerHeaderHeight),
      upButton(container, 2 * Setting::explorerHeaderHeight, 0, Setting::explorerHeaderHeight,
               Setting::explorerHeaderHeight),
      pathStrip(container, 3 * Setting::explorerHeaderHeight, 0, 0, Setting::explorerHeaderHeight),
      pathBox(container),
      bookmarkButton(container, -Setting::explorerHeaderHeight, 0, Setting::explorerHeaderHeight,
                     Setting::explorerHeaderHeight),
      explorer(container, 0, Setting::explorerHeaderHeight, 0, 0, instanceId.c_str(), settingsDocument(),
               {Control::ExplorerControl::kName, Control::ExplorerControl::kSize,
                Control::ExplorerControl::kDateModified}) {
  const std::int32_t h = Setting::explorerHeaderHeight;
  // The header's buttons beside a short path, and a few entries below.
  minimumSize = {7 * h, 4 * h};
  pathBox.anchorLeft = 3 * h, pathBox.anchorTop = 0, pathBox.anchorRight = -h, pathBox.anchorBottom = h;
  pathBox.centerVertical = true;
  pathBox.filter.emplace(L"[^\\x00-\\x1f]");
  backButton.icon = &kLeftShape;
  forwardButton.icon = &kRightShape;
  upButton.icon = &kUpShape;
  bookmarkButton.icon = &kFolderShape;
  backButton.tooltip = L"前に戻る";
  forwardButton.tooltip = L"次に移動";
  upButton.tooltip = L"親のフォルダに移動";
  bookmarkButton.tooltip = L"ブックマークを表示";
  backButton.onClick = [this](Control::ButtonControl&) { goBack(); };
  forwardButton.onClick = [this](Control::ButtonControl&) { goForward(); };
  upButton.onClick = [this](Control::ButtonControl&) { goUp(); };
  bookmarkButton.onClick = [this](Control::ButtonControl&) { showBookmarkList(); };
  explorer.onNavigated = [this](Control::ExplorerControl&) { navigated(); };
  pathBox.keyHook = [this](std::uint32_t key) {
    if (key != Platform::Ui::VK_RETURN) return false;
    browse(System::fromUtf16(pathBox.text));
    return true;
  };
  eventService->onChangeBookmark.add([this] { updatePathBox(); });
  if (instanceIndex == 0) loadBookmarks();
}

ExplorerComponent::~ExplorerComponent() {
  if (instanceIndex == 0) saveBookmarks();
}

std::wstring ExplorerComponent::currentPath() const { return explorer.initialized ? System::fromNativePath(explorer.folder.string()) : L""; }

void ExplorerComponent::browse(const std::wstring& path) { explorer.browseTo(path); }

void ExplorerComponent::navigated() {
  const std::wstring now = System::fromNativePath(explorer.folder.string());
  if (!historyMove_ && !shownPath_.empty() && shownPath_ != now) {
    backHistory.push_back(shownPath_);
    forwardHistory.clear();
  }
  historyMove_ = false;
  shownPath_ = now;
  updatePathBox();
}

void ExplorerComponent::moveInHistory(std::vector<std::wstring>& from, std::vector<std::wstring>& to) {
  if (!explorer.initialized || from.empty()) return;
  to.push_back(shownPath_);
  historyMove_ = true;
  const std::wstring target = from.back();
  from.pop_back();
  browse(target);
}

void ExplorerComponent::goBack() { moveInHistory(backHistory, forwardHistory); }

void ExplorerComponent::goForward() { moveInHistory(forwardHistory, backHistory); }

void ExplorerComponent::goUp() {
  if (!explorer.initialized) return;
  const std::filesystem::path parent = explorer.folder.parent_path();
  if (!parent.empty() && parent != explorer.folder) browse(System::fromNativePath(parent.string()));
}

std::wstring ExplorerComponent::getFolderDisplayName() const {
  const std::wstring path = currentPath();
  for (const Bookmark& bookmark : bookmarkList)
    if (bookmark.path == path) return bookmark.name;
  return path;
}

void ExplorerComponent::updatePathBox() {
  pathBox.setText(getFolderDisplayName());
  pathBox.updateLayout();
  pathBox.updateScroll();
  pathBox.procPaint();
}

void ExplorerComponent::addBookmark(const std::wstring& path) {
  const std::wstring folder = expanded(path);
  std::wstring name = System::FileName::getFileName(folder);
  if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::path(System::nativePath(folder)), error)) {
    Dialog::showError(L"このフォルダはブックマークに追加できません");
    return;
  }
  Dialog::InputStringDialog dialog(L"ブックマークの追加");
  Dialog::DialogItemNameText* row = dialog.addNameText(L"名前", name);
  if (!dialog.create(0)) return;
  const std::wstring chosen = row->value;
  removeBookmarksIf([&](const Bookmark& b) { return b.name == chosen; });
  bookmarkList.push_back({chosen, path});
  eventService->onChangeBookmark();
}

void ExplorerComponent::showBookmarkList() {
  if (bookmarkList.empty()) {
    Window::ToolTips::showAtCursor(L"ブックマークを追加すると表示されます", 3000);
    return;
  }
  Window::ListBox::initialize();
  std::stable_sort(bookmarkList.begin(), bookmarkList.end(), [](const Bookmark& a, const Bookmark& b) {
    return System::compareStringLogical(a.name, b.name) < 0;
  });
  const std::wstring current = currentPath();
  for (const Bookmark& bookmark : bookmarkList) {
    const int index = Window::ListBox::addItem(bookmark.name, [this, path = bookmark.path] { browse(path); });
    if (bookmark.path == current) Window::ListBox::setCurrentIndex(index);
  }
  const Window::Rect& strip = pathStrip.fullRect;
  Window::ListBox::show(strip.x, strip.y, strip.width, strip.height, this);
}

void ExplorerComponent::removeBookmarksIf(const std::function<bool(const Bookmark&)>& predicate) {
  std::erase_if(bookmarkList, predicate);
}

void ExplorerComponent::loadBookmarks() {
  bookmarkList.clear();
  System::IniFile file;
  file.loadFile(kBookmarkFile);
  for (int n = 0;; ++n) {
    const std::string section = "bookmark." + std::to_string(n);
    if (!file.hasSection(section)) break;
    try {
      const System::IniFile::SectionRef values = file.getSection(section);
      const System::IniFile::VALUE& path = values.getValue("path");
      if (path.text.empty()) path.toString();  // throws: a bookmark needs a path
      bookmarkList.push_back({values.getValue("name").toString(), path.toPath()});
    } catch (const std::exception& e) {
      System::Log::warn("Component::ExplorerComponent::loadBookmarks", "skipped [%s] of explorer.ini: %s",
                        section.c_str(), e.what());
    }
  }
}

void ExplorerComponent::saveBookmarks() {
  const std::wstring path = expanded(kBookmarkFile);
  System::Log::verbose("System::IniFile::Save::Save", "saveFile : %s", System::toUtf8(path).c_str());
  try {
    System::File file;
    file.openReplace(path);
    for (std::size_t n = 0; n < bookmarkList.size(); ++n) {
      const std::string header = "[bookmark." + std::to_string(n) + "]\r\n";
      file.write(header.data(), static_cast<std::uint32_t>(header.size()));
      System::IniFile::Save::writeKeyValue(file, "name", bookmarkList[n].name);
      System::IniFile::Save::writeKeyValue(file, "path", System::toStoredPath(bookmarkList[n].path));
    }
    file.commit();
  } catch (const std::exception& e) {
    // The list stays in memory; the old file stays as it was.
    System::Log::warn("Component::ExplorerComponent::saveBookmarks", "%s", e.what());
  }
}

void ExplorerComponent::fillContextMenu(Window::MenuBuilder& menu) {
  const std::wstring path = currentPath();
  const bool marked = hasBookmark(path);
  menu.insertItem(L"ブックマークに追加", [this, path] { addBookmark(path); }, {.enabled = !marked});
  menu.insertItem(L"ブックマークから削除", [this, path] {
    removeBookmarksIf([&](const Bookmark& b) { return b.path == path; });
    eventService->onChangeBookmark();
  }, {.enabled = marked});
  menu.insertSeparator();
  Window::MenuBuilder& jumps = menu.insertSubMenu(L"アプリケーションデータ");
  for (const auto& [text, folder] : System::FileName::kDataFolders)
    jumps.insertItem(text, [this, folder = std::wstring(folder)] { browse(expanded(folder)); }, {});
  menu.insertSeparator();
  addMenuItems(menu);
}

void ExplorerComponent::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  fillContextMenu(menu);
  menu.show();
}

}  // namespace Component
