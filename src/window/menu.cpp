#include "window/menu.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "edit/edit_service.h"
#include "system/exception.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "window/shortcut_manager.h"
#include "window/window_mouse.h"
#include "window/window_service.h"

namespace Window {

namespace Ui = Platform::Ui;

namespace {

bool g_popupActive = false;
std::optional<Ui::POINT> g_commandOrigin;

// Sets the flag for a scope (a menu being tracked or its command).
class ActiveScope {
 public:
  ActiveScope() { g_popupActive = true; }
  ~ActiveScope() { g_popupActive = false; }
  ActiveScope(const ActiveScope&) = delete;
  ActiveScope& operator=(const ActiveScope&) = delete;
};

std::wstring translated(const std::wstring& text) { return Translate::translate(Translate::Table::Menu, text.c_str()); }

std::wstring beforeTab(const std::wstring& text) { return text.substr(0, text.find(L'\t')); }

WindowMenuManager* mainMenus() { return WindowService::Get(); }

void deleteAllItems(HMENU menu) {
  while (Ui::getMenuItemCount(menu) > 0) {
    if (!Ui::deleteMenu(menu, 0, Ui::MF_BYPOSITION))
      throw System::makeLastErrorException("DeleteMenu", "Window::WindowMenu::DeleteMenuItem");
  }
}

}  // namespace

void MenuItem::setRadioCheck() const { Ui::setMenuItemRadio(menu, static_cast<Ui::UINT>(id), Ui::MF_BYCOMMAND); }

void MenuItem::setEnableCondition(std::function<bool()> condition) const {
  if (WindowMenuManager* manager = mainMenus()) manager->enableTable[id] = std::move(condition);
}

void MenuItem::setCheckCondition(std::function<bool()> condition) const {
  if (WindowMenuManager* manager = mainMenus()) manager->checkTable[id] = std::move(condition);
}

void MenuItem::setTextProvider(std::function<std::wstring()> label) const {
  if (WindowMenuManager* manager = mainMenus()) manager->textTable[id] = std::move(label);
}

std::wstring MenuItem::getCommandName() const {
  std::wstring text;
  Ui::getMenuString(menu, static_cast<Ui::UINT>(id), &text, Ui::MF_BYCOMMAND);
  return translated(topTitle) + L":" + beforeTab(text);
}

void MenuItem::setShortcut(std::int32_t defaultCode) const {
  if (ShortcutManager* shortcuts = ShortcutManager::Get())
    shortcuts->registerCommand(getCommandName(), defaultCode, {}, menu, id);
}

BaseMenu::BaseMenu() : root(nullptr) {}

BaseMenu::BaseMenu(BaseMenu& parent, const std::wstring& title) : root(parent.root), topTitle(parent.topTitle) {
  menu = Ui::createPopupMenu();
  if (menu == nullptr) throw System::makeLastErrorException("CreatePopupMenu", "Window::BaseMenu::BaseMenu");
  if (!Ui::appendMenu(parent.menu, Ui::MF_POPUP, reinterpret_cast<Ui::UINT_PTR>(menu), translated(title))) {
    Ui::destroyMenu(menu);
    menu = nullptr;
    throw System::makeLastErrorException("InsertMenu", "Window::BaseMenu::BaseMenu");
  }
}

// The native sub-menu belongs to its parent's menu.
BaseMenu::~BaseMenu() = default;

MenuItem BaseMenu::insertItem(const std::wstring& text, std::function<void()> callback) {
  const std::int32_t id = root->addCommand(std::move(callback));
  if (!Ui::appendMenu(menu, Ui::MF_STRING, static_cast<Ui::UINT_PTR>(id), translated(text)))
    throw System::makeLastErrorException("InsertMenu", "Window::BaseMenu::insertItem");
  return {menu, id, topTitle};
}

void BaseMenu::insertSeparator() {
  if (!Ui::appendMenu(menu, Ui::MF_SEPARATOR, 0, L""))
    throw System::makeLastErrorException("InsertMenu", "Window::BaseMenu::insertSeparator");
}

int BaseMenu::getSubMenuPosition(HMENU subMenu) const {
  const int count = Ui::getMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (Ui::getSubMenu(menu, i) == subMenu) return i;
  return -1;
}

void BaseMenu::insertItem(const std::wstring& text, std::function<void()> command, ItemState state) {
  const MenuItem item = insertItem(text, std::move(command));
  const auto id = static_cast<Ui::UINT>(item.id);
  if (state.radio) item.setRadioCheck();
  if (!state.enabled) Ui::enableMenuItem(menu, id, Ui::MF_BYCOMMAND | Ui::MF_GRAYED);
  if (state.checked) Ui::checkMenuItem(menu, id, Ui::MF_BYCOMMAND | Ui::MF_CHECKED);
}

MenuBuilder& BaseMenu::insertSubMenu(const std::wstring& text) { return addSubMenu(text); }

BaseMenu& BaseMenu::addSubMenu(const std::wstring& text) {
  subMenus_.push_back(std::make_unique<BaseMenu>(*this, text));
  return *subMenus_.back();
}

void BaseMenu::checkSubMenuEntry(const MenuBuilder& subMenu) {
  const auto* sub = dynamic_cast<const BaseMenu*>(&subMenu);
  const int position = sub != nullptr ? getSubMenuPosition(sub->menu) : -1;
  if (position < 0) return;
  const auto at = static_cast<Ui::UINT>(position);
  Ui::setMenuItemRadio(menu, at, Ui::MF_BYPOSITION);
  Ui::checkMenuItem(menu, at, Ui::MF_BYPOSITION | Ui::MF_CHECKED);
}

std::int32_t RootMenu::addCommand(std::function<void()> callback) {
  const std::int32_t id = kFirstCommand + static_cast<std::int32_t>(commands.size());
  commands.emplace(id, std::move(callback));
  return id;
}

void RootMenu::runCommand(std::int32_t id) {
  const auto found = commands.find(id);
  if (found == commands.end() || !found->second) return;
  // A copy: the command may rebuild the menus.
  const std::function<void()> command = found->second;
  if (Edit::EditService* edit = Edit::EditService::Get()) edit->endPressInHand();
  command();
}

PopupMenu::PopupMenu() {
  root = this;
  menu = Ui::createPopupMenu();
  if (menu == nullptr) throw System::makeLastErrorException("CreatePopupMenu", "Window::PopupMenu::PopupMenu");
}

PopupMenu::~PopupMenu() { Ui::destroyMenu(menu); }

bool PopupMenu::isActive() { return g_popupActive; }

std::optional<Ui::POINT> PopupMenu::commandOrigin() { return g_commandOrigin; }

void PopupMenu::show(const std::function<void()>& onClose) {
  Ui::POINT at;
  if (!Ui::getCursorPos(&at)) throw System::makeLastErrorException("GetCursorPos", "Window::PopupMenu::show");
  Ui::UINT chosen = 0;
  {
    const ActiveScope active;
    chosen = Ui::trackPopupMenu(menu, Ui::TPM_RETURNCMD | Ui::TPM_NONOTIFY | Ui::TPM_RIGHTBUTTON, at.x, at.y,
                                WindowMouseService::mainWindow());
  }
  if (onClose) onClose();
  if (chosen != 0) {
    const ActiveScope active;
    // A command may open another menu: its origin holds while that one's command runs.
    const std::optional<Ui::POINT> outer = std::exchange(g_commandOrigin, at);
    try {
      runCommand(static_cast<std::int32_t>(chosen));
    } catch (...) {
      g_commandOrigin = outer;
      throw;
    }
    g_commandOrigin = outer;
  }
  if (WindowMouseService* mouse = WindowMouseService::Get()) mouse->endReleasedKeyHold();
}

WindowMenu::WindowMenu(WindowMenuManager& owner, const std::wstring& menuTitle, std::int32_t menuPosition)
    : BaseMenu(owner, menuTitle), manager(owner), title(menuTitle), position(menuPosition) {
  topTitle = title;
}

void WindowMenu::updateTitle() {
  Ui::setMenuString(manager.menu, static_cast<Ui::UINT>(position), translated(title), Ui::MF_BYPOSITION);
  if (manager.menuWindow != nullptr) Ui::drawMenuBar(manager.menuWindow);
}

WindowMenu::ItemList& WindowMenu::insertItemList(HMENU subMenu, std::int32_t count,
                                                 std::function<void(std::int32_t)> onSelect,
                                                 std::function<std::vector<std::wstring>()> source) {
  auto list = std::make_unique<ItemList>();
  list->subMenu = subMenu;
  list->count = count;
  list->source = std::move(source);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t id = manager.addCommand([onSelect, k] { onSelect(k); });
    if (k == 0) list->firstId = id;
  }
  manager.itemLists.push_back(std::move(list));
  return *manager.itemLists.back();
}

void WindowMenu::ItemList::updateItemList(bool numbered) {
  if (fixed) return;
  deleteAllItems(subMenu);
  const std::vector<std::wstring> texts = source();
  // No more items than ids were reserved.
  const std::size_t shown = std::min(texts.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < shown; ++i) {
    std::wstring label = numbered ? System::format(L"&%d %s", static_cast<int>(i + 1), texts[i].c_str()) : texts[i];
    if (label.size() > 520) label.resize(520);
    if (!Ui::appendMenu(subMenu, Ui::MF_STRING, static_cast<Ui::UINT_PTR>(firstId + static_cast<std::int32_t>(i)), label))
      throw System::makeLastErrorException("AppendMenu", "Window::WindowMenu::ItemList::updateItemList");
  }
}

void WindowMenu::ItemList::setShortcut(const WindowMenu& topMenu) {
  updateItemList(false);
  fixed = true;
  ShortcutManager* shortcuts = ShortcutManager::Get();
  if (shortcuts == nullptr) return;
  const int items = Ui::getMenuItemCount(subMenu);
  for (int i = 0; i < items; ++i) {
    std::wstring text;
    Ui::getMenuString(subMenu, static_cast<Ui::UINT>(i), &text, Ui::MF_BYPOSITION);
    const Ui::UINT id = Ui::getMenuItemID(subMenu, i);
    shortcuts->registerCommand(translated(topMenu.title) + L":" + beforeTab(text), 0, {}, subMenu,
                               static_cast<std::int32_t>(id));
  }
}

const std::array<const wchar_t*, WindowMenuManager::kTopMenuCount> WindowMenuManager::kTopTitles = {
    L"ファイル", L"編集", L"表示", L"設定", L"その他"};

WindowMenuManager::WindowMenuManager() {
  root = this;
  menu = Ui::createMenu();
  if (menu == nullptr) throw System::makeLastErrorException("CreateMenu", "Window::WindowMenuManager::WindowMenuManager");
  try {
    for (std::int32_t i = 0; i < kTopMenuCount; ++i)
      topMenus[static_cast<std::size_t>(i)] = std::make_unique<WindowMenu>(*this, kTopTitles[static_cast<std::size_t>(i)], i);
  } catch (...) {
    Ui::destroyMenu(menu);
    throw;
  }
}

WindowMenuManager::~WindowMenuManager() {
  for (auto& top : topMenus) top.reset();
  Ui::destroyMenu(menu);
}

void WindowMenuManager::setWindowMenu(Ui::HWND window) {
  if (!Ui::setMenu(window, menu)) throw System::makeLastErrorException("SetMenu", "Window::WindowMenuManager::setWindowMenu");
  menuWindow = window;
}

void WindowMenuManager::clearMenus() {
  for (const auto& top : topMenus) {
    deleteAllItems(top->menu);
    top->subMenus_.clear();
  }
  enableTable.clear();
  checkTable.clear();
  textTable.clear();
  itemLists.clear();
}

void WindowMenuManager::refreshMenus() {
  for (const auto& [id, condition] : enableTable) {
    const bool on = condition();
    Ui::enableMenuItem(menu, static_cast<Ui::UINT>(id), Ui::MF_BYCOMMAND | (on ? Ui::MF_ENABLED : Ui::MF_GRAYED));
  }
  for (const auto& [id, condition] : checkTable) {
    const bool on = condition();
    Ui::checkMenuItem(menu, static_cast<Ui::UINT>(id), Ui::MF_BYCOMMAND | (on ? Ui::MF_CHECKED : Ui::MF_UNCHECKED));
  }
  for (const auto& [id, label] : textTable) setMenuItemText(menu, id, label());
  for (const auto& list : itemLists) list->updateItemList(true);
}

void setMenuItemShortcutText(HMENU menu, std::int32_t id, const std::wstring& keyText) {
  std::wstring text;
  if (!Ui::getMenuString(menu, static_cast<Ui::UINT>(id), &text, Ui::MF_BYCOMMAND)) return;
  text = beforeTab(text);
  if (!keyText.empty()) text += L"\t" + keyText;
  Ui::setMenuString(menu, static_cast<Ui::UINT>(id), text, Ui::MF_BYCOMMAND);
}

void setMenuItemText(HMENU menu, std::int32_t id, const std::wstring& label) {
  std::wstring text;
  if (!Ui::getMenuString(menu, static_cast<Ui::UINT>(id), &text, Ui::MF_BYCOMMAND)) return;
  const std::size_t tab = text.find(L'\t');
  Ui::setMenuString(menu, static_cast<Ui::UINT>(id), label + (tab == std::wstring::npos ? L"" : text.substr(tab)),
                    Ui::MF_BYCOMMAND);
}

}  // namespace Window
