#include "platform/ui/menu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <set>

#include "platform/os/error.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

// A menu's items are the actions of a QMenu; a bar's QMenu is never shown
// itself, its actions are those of the window's QMenuBar.
struct Menu {
  QMenu* qmenu = nullptr;
  bool bar = false;
  Menu* parent = nullptr;
  // The window of an attached bar, or the owner of a tracked pop-up.
  HWND window = nullptr;
  bool notify = false;
};

namespace {

constexpr UINT kNoId = 0xFFFFFFFFu;

std::set<HMENU>& menus() {
  static std::set<HMENU> live;
  return live;
}

bool valid(HMENU menu) {
  if (menu != nullptr && menus().count(menu) != 0) return true;
  setLastError(ERROR_INVALID_MENU_HANDLE);
  return false;
}

Menu* rootOf(Menu* menu) {
  while (menu->parent != nullptr) menu = menu->parent;
  return menu;
}

UINT idOf(const QAction* action) {
  if (action->isSeparator() || action->menu() != nullptr) return kNoId;
  return action->data().toUInt();
}

// The window that hears of the menu: an attached bar's, or a tracked
// pop-up's owner that asked for notifications.
HWND listener(Menu* menu) {
  Menu* root = rootOf(menu);
  if (root->bar) return root->window;
  return root->notify ? root->window : nullptr;
}

int positionInParent(const Menu* menu) {
  if (menu->parent == nullptr) return 0;
  return static_cast<int>(menu->parent->qmenu->actions().indexOf(menu->qmenu->menuAction()));
}

Menu* menuOfQMenu(QMenu* qmenu) {
  for (Menu* menu : menus())
    if (menu->qmenu == qmenu) return menu;
  return nullptr;
}

// Whether the rectangle covers a shown menu that the menu comes from,
// other than its parent.
bool coversAncestor(const Menu* menu, const QRect& rect) {
  for (const Menu* up = menu->parent != nullptr ? menu->parent->parent : nullptr; up != nullptr; up = up->parent)
    if (up->qmenu->isVisible() && up->qmenu->geometry().intersects(rect)) return true;
  return false;
}

// A sub-menu opens on the side of its parent where it covers none of the
// menus it comes from, as the desktop's do (they go on the way the first
// one turned); Qt tries the right side first whatever the grandparent.
void placeBesideParent(Menu* menu) {
  if (menu->parent == nullptr || !menu->parent->qmenu->isVisible()) return;
  QMenu* sub = menu->qmenu;
  const QRect placed = sub->geometry();
  if (!coversAncestor(menu, placed)) return;
  const QRect parent = menu->parent->qmenu->geometry();
  QRect other = placed;
  if (placed.center().x() >= parent.center().x()) {
    other.moveRight(parent.left() - 1);
  } else {
    other.moveLeft(parent.right() + 1);
  }
  const QScreen* screen = menu->parent->qmenu->screen();
  if (screen != nullptr && !screen->geometry().contains(other)) return;
  if (!coversAncestor(menu, other)) sub->move(other.topLeft());
}

// Places a sub-menu as it shows, before it is mapped.
class SubMenuPlacement : public QObject {
 public:
  explicit SubMenuPlacement(QMenu* menu) : QObject(menu) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (Menu* menu = menuOfQMenu(static_cast<QMenu*>(watched))) placeBesideParent(menu);
    return false;
  }
};

HMENU makeMenu(bool bar) {
  auto* menu = new Menu();
  menu->bar = bar;
  menu->qmenu = new QMenu();
  menu->qmenu->installEventFilter(new SubMenuPlacement(menu->qmenu));
  QObject::connect(menu->qmenu, &QMenu::aboutToShow, menu->qmenu, [menu] {
    if (HWND window = listener(menu)) {
      deliver(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), positionInParent(menu));
    }
  });
  menus().insert(menu);
  return menu;
}

void syncBar(Menu* menu) {
  if (!menu->bar || menu->window == nullptr || menu->window->menuBar == nullptr) return;
  QMenuBar* bar = menu->window->menuBar;
  bar->clear();
  bar->addActions(menu->qmenu->actions());
}

struct Found {
  Menu* owner = nullptr;
  QAction* action = nullptr;
};

Found findByCommand(Menu* menu, UINT id) {
  for (QAction* action : menu->qmenu->actions()) {
    if (QMenu* sub = action->menu()) {
      if (Menu* child = menuOfQMenu(sub)) {
        const Found found = findByCommand(child, id);
        if (found.action != nullptr) return found;
      }
    } else if (!action->isSeparator() && idOf(action) == id) {
      return {menu, action};
    }
  }
  return {};
}

Found findItem(HMENU menu, UINT item, UINT flags) {
  if (!valid(menu)) return {};
  Found found;
  if ((flags & MF_BYPOSITION) != 0) {
    const QList<QAction*> actions = menu->qmenu->actions();
    if (item < static_cast<UINT>(actions.size())) found = {menu, actions[static_cast<qsizetype>(item)]};
  } else {
    found = findByCommand(menu, item);
  }
  if (found.action == nullptr) setLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return found;
}

UINT stateOf(const QAction* action) {
  UINT state = 0;
  if (!action->isEnabled()) state |= MF_GRAYED;
  if (action->isChecked()) state |= MF_CHECKED;
  if (action->menu() != nullptr) state |= MF_POPUP;
  if (action->isSeparator()) state |= MF_SEPARATOR;
  return state;
}

void setChecked(QAction* action, bool checked) {
  // Only a checked item shows a mark, as on the desktop.
  action->setCheckable(checked);
  action->setChecked(checked);
}

// Destroys the menu's record and those of its sub-menus; the QMenus go with
// the root's, which the caller deletes.
void forget(Menu* menu) {
  for (QAction* action : menu->qmenu->actions()) {
    if (QMenu* sub = action->menu())
      if (Menu* child = menuOfQMenu(sub)) forget(child);
  }
  menus().erase(menu);
  delete menu;
}

// The items as the test script records them.
void listItems(const Menu* menu, const QString& indent, std::vector<std::wstring>& out) {
  for (QAction* action : menu->qmenu->actions()) {
    if (action->isSeparator()) {
      out.push_back((indent + u'-').toStdWString());
      continue;
    }
    out.push_back((indent + action->text()).toStdWString());
    if (QMenu* sub = action->menu())
      if (Menu* child = menuOfQMenu(sub)) listItems(child, indent + QStringLiteral("  "), out);
  }
}

// An item the user could choose: enabled, no separator, no sub-menu.
QAction* findByText(const Menu* menu, const QString& text) {
  for (QAction* action : menu->qmenu->actions()) {
    if (QMenu* sub = action->menu()) {
      if (Menu* child = menuOfQMenu(sub))
        if (QAction* found = findByText(child, text)) return found;
    } else if (!action->isSeparator() && action->isEnabled() && action->text().section(u'\t', 0, 0) == text) {
      return action;
    }
  }
  return nullptr;
}

// The test script's answer in place of the user.
UINT scriptedChoice(HMENU menu, UINT flags, HWND owner) {
  DialogScript& script = dialogScript();
  const std::optional<std::wstring> answer = script.menuAnswers.front();
  script.menuAnswers.pop_front();
  script.menus.emplace_back();
  listItems(menu, QString(), script.menus.back());
  if ((flags & TPM_NONOTIFY) == 0 && isWindow(owner)) deliver(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  const QAction* chosen = answer ? findByText(menu, QString::fromStdWString(*answer)) : nullptr;
  const UINT id = chosen != nullptr ? idOf(chosen) : kNoId;
  if (id == kNoId) return 0;
  if ((flags & TPM_RETURNCMD) != 0) return id;
  if (isWindow(owner)) postMessage(owner, WM_COMMAND, id, 0);
  return 1;
}

}  // namespace

HMENU createMenu() { return makeMenu(true); }
HMENU createPopupMenu() { return makeMenu(false); }

bool destroyMenu(HMENU menu) {
  if (!valid(menu)) return false;
  if (menu->bar && menu->window != nullptr) setMenu(menu->window, nullptr);
  QMenu* qmenu = menu->qmenu;
  if (menu->parent != nullptr) menu->parent->qmenu->removeAction(qmenu->menuAction());
  forget(menu);
  delete qmenu;
  return true;
}

bool isMenu(HMENU menu) { return menu != nullptr && menus().count(menu) != 0; }

bool insertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, const std::wstring& text) {
  if (!valid(menu)) return false;
  const QList<QAction*> actions = menu->qmenu->actions();
  QAction* before = position < static_cast<UINT>(actions.size()) ? actions[static_cast<qsizetype>(position)] : nullptr;
  QAction* action = nullptr;
  if ((flags & MF_POPUP) != 0) {
    auto* sub = reinterpret_cast<HMENU>(idOrMenu);
    if (!valid(sub) || sub == menu || sub->parent != nullptr || sub->bar) {
      setLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    sub->parent = menu;
    sub->qmenu->setParent(menu->qmenu, sub->qmenu->windowFlags());
    sub->qmenu->setTitle(QString::fromStdWString(text));
    action = sub->qmenu->menuAction();
    menu->qmenu->insertAction(before, action);
  } else {
    action = new QAction(menu->qmenu);
    if ((flags & MF_SEPARATOR) != 0) {
      action->setSeparator(true);
    } else {
      const UINT id = static_cast<UINT>(idOrMenu);
      action->setText(QString::fromStdWString(text));
      action->setData(id);
      QObject::connect(action, &QAction::triggered, action, [menu, id] {
        Menu* root = rootOf(menu);
        if (root->bar && root->window != nullptr) postMessage(root->window, WM_COMMAND, id, 0);
      });
    }
    menu->qmenu->insertAction(before, action);
  }
  if ((flags & (MF_GRAYED | MF_DISABLED)) != 0) action->setEnabled(false);
  if ((flags & MF_CHECKED) != 0) setChecked(action, true);
  syncBar(menu);
  return true;
}

bool appendMenu(HMENU menu, UINT flags, UINT_PTR idOrMenu, const std::wstring& text) {
  return insertMenu(menu, kNoId, flags, idOrMenu, text);
}

bool deleteMenu(HMENU menu, UINT item, UINT flags) {
  const Found found = findItem(menu, item, flags);
  if (found.action == nullptr) return false;
  if (QMenu* sub = found.action->menu()) {
    if (Menu* child = menuOfQMenu(sub)) {
      child->parent = nullptr;
      found.owner->qmenu->removeAction(found.action);
      destroyMenu(child);
    }
  } else {
    found.owner->qmenu->removeAction(found.action);
    delete found.action;
  }
  syncBar(found.owner);
  return true;
}

int getMenuItemCount(HMENU menu) { return valid(menu) ? static_cast<int>(menu->qmenu->actions().size()) : -1; }

UINT getMenuItemID(HMENU menu, int position) {
  if (!valid(menu) || position < 0 || position >= menu->qmenu->actions().size()) return kNoId;
  return idOf(menu->qmenu->actions()[position]);
}

HMENU getSubMenu(HMENU menu, int position) {
  if (!valid(menu) || position < 0 || position >= menu->qmenu->actions().size()) return nullptr;
  QMenu* sub = menu->qmenu->actions()[position]->menu();
  return sub != nullptr ? menuOfQMenu(sub) : nullptr;
}

int enableMenuItem(HMENU menu, UINT item, UINT flags) {
  const Found found = findItem(menu, item, flags);
  if (found.action == nullptr) return -1;
  const int previous = static_cast<int>(stateOf(found.action) & (MF_GRAYED | MF_CHECKED));
  found.action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
  return previous;
}

int checkMenuItem(HMENU menu, UINT item, UINT flags) {
  const Found found = findItem(menu, item, flags);
  if (found.action == nullptr) return -1;
  const int previous = static_cast<int>(stateOf(found.action) & MF_CHECKED);
  setChecked(found.action, (flags & MF_CHECKED) != 0);
  return previous;
}

UINT getMenuState(HMENU menu, UINT item, UINT flags) {
  const Found found = findItem(menu, item, flags);
  return found.action != nullptr ? stateOf(found.action) : kNoId;
}

bool getMenuString(HMENU menu, UINT item, std::wstring* text, UINT flags) {
  const Found found = findItem(menu, item, flags);
  if (found.action == nullptr || text == nullptr) return false;
  *text = found.action->text().toStdWString();
  return true;
}

bool setMenuString(HMENU menu, UINT item, const std::wstring& text, UINT flags) {
  const Found found = findItem(menu, item, flags);
  if (found.action == nullptr) return false;
  found.action->setText(QString::fromStdWString(text));
  return true;
}

bool setMenuItemRadio(HMENU menu, UINT item, UINT flags) {
  const Found found = findItem(menu, item, flags);
  if (found.action == nullptr) return false;
  // An exclusive group of its own gives the item the dot.
  auto* group = new QActionGroup(found.action);
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  group->addAction(found.action);
  return true;
}

bool setMenu(HWND window, HMENU menu) {
  if (!isWindow(window)) return false;
  if (menu != nullptr && (!valid(menu) || !menu->bar)) return false;
  QWidget* widget = window->widget;
  const D2d::SizeU client = windowClientSize(window);
  const qreal scale = ratio(widget);
  if (window->menu != nullptr) window->menu->window = nullptr;
  delete window->menuBar;
  window->menuBar = nullptr;
  window->menu = menu;
  if (menu != nullptr) {
    if (menu->window != nullptr && menu->window != window) setMenu(menu->window, nullptr);
    menu->window = window;
    auto* bar = new QMenuBar(widget);
    bar->setNativeMenuBar(false);
    window->menuBar = bar;
    syncBar(menu);
    bar->setGeometry(0, 0, widget->width(), bar->sizeHint().height());
    bar->show();
  }
  // The client area keeps its size; the window grows or shrinks by the bar.
  widget->resize(widget->width(), logical(static_cast<std::int32_t>(client.height), scale) + menuBarHeight(window));
  invalidateRect(window);
  return true;
}

HMENU getMenu(HWND window) { return isWindow(window) ? window->menu : nullptr; }

bool drawMenuBar(HWND window) {
  if (!isWindow(window)) return false;
  if (window->menuBar != nullptr) window->menuBar->update();
  return true;
}

void detachMenu(HWND window) {
  if (window->menu != nullptr) window->menu->window = nullptr;
  window->menu = nullptr;
  window->menuBar = nullptr;
}

UINT trackPopupMenu(HMENU menu, UINT flags, std::int32_t x, std::int32_t y, HWND owner) {
  if (!valid(menu) || menu->bar) return 0;
  if (isDialogTestMode() && !dialogScript().menuAnswers.empty()) return scriptedChoice(menu, flags, owner);
  yieldCaptureToModal();
  menu->window = owner;
  menu->notify = (flags & TPM_NONOTIFY) == 0;
  const qreal scale = isWindow(owner) ? ratio(owner->widget) : 1.0;
  const bool ownerActive = isWindow(owner) && owner->widget->isActiveWindow();
  QAction* chosen = nullptr;
  {
    const UiThread::ModalLoop loop;
    chosen = menu->qmenu->exec(QPoint(logical(x, scale), logical(y, scale)));
  }
  // The owner stays the active window, as it was before the menu.
  if (ownerActive && isWindow(owner) && !owner->widget->isActiveWindow()) owner->widget->activateWindow();
  // The menu may have been destroyed by a handler meanwhile.
  if (!isMenu(menu)) return 0;
  menu->window = nullptr;
  menu->notify = false;
  const UINT id = chosen != nullptr ? idOf(chosen) : kNoId;
  if (id == kNoId) return 0;
  if ((flags & TPM_RETURNCMD) != 0) return id;
  if (isWindow(owner)) postMessage(owner, WM_COMMAND, id, 0);
  return 1;
}

bool endMenu() {
  bool closed = false;
  // Nested pop-ups close innermost first; the bound guards a popup that
  // refuses to close.
  for (int i = 0; i < 16; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) break;
    popup->close();
    closed = true;
  }
  return closed;
}

}  // namespace Platform::Ui
