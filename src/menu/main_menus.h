#pragma once
// The five menus of the menu bar ("ファイル", "編集", "表示", "設定",
// "その他"), filled by one class each. Every item except those of the Etc
// menu and of the recent and backup lists is also a keyboard command named
// "<menu title>:<item text>" (both as shown) with a default key code:
// the virtual-key code plus 0x4000 for Ctrl, 0x2000 for Shift, 0x1000 for
// Alt; 0 for none.
//
// createMenu only appends to its menu and keeps no state: a language
// change empties the bar and builds all five again (MainMenus::rebuild).
// Enable and check conditions are asked each time a menu opens; a key runs
// its command without them, so every command checks its own precondition.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "render/render_service.h"
#include "system/service.h"
#include "window/menu.h"

namespace Menu {

constexpr std::int32_t kCtrl = 0x4000;
constexpr std::int32_t kShift = 0x2000;
// The keys of "元に戻す" and "やり直し", which text editors take over for
// their own steps.
constexpr std::int32_t kUndoKey = kCtrl | 'Z';
constexpr std::int32_t kRedoKey = kCtrl | kShift | 'Z';

class MenuBase {
 public:
  explicit MenuBase(Window::WindowMenu& menu) : menu_(&menu) {}
  virtual ~MenuBase() = default;
  MenuBase(const MenuBase&) = delete;
  MenuBase& operator=(const MenuBase&) = delete;

  virtual void createMenu() = 0;
  Window::WindowMenu& getMenu() const { return *menu_; }

 protected:
  // An item that is also a keyboard command; enabled, when given, greys it
  // while false.
  Window::MenuItem addCommand(Window::BaseMenu& parent, const wchar_t* text, std::int32_t key,
                              std::function<void()> command, std::function<bool()> enabled = {});

  Window::WindowMenu* menu_;
};

class FileMenu : public MenuBase {
 public:
  using MenuBase::MenuBase;
  void createMenu() override;
};

class EditMenu : public MenuBase {
 public:
  using MenuBase::MenuBase;
  void createMenu() override;

 private:
  void addMoveMenu();
  void addObjectItems();
  void addSelectionItems();
};

class DisplayMenu : public MenuBase, public Edit::EditInstance, public Render::RenderInstance {
 public:
  using MenuBase::MenuBase;
  void createMenu() override;

 private:
  void addWindowItems();
  void addZoomMenus();
  void addSwitchItems();
  void addPlayMenu();
};

class SettingMenu : public MenuBase {
 public:
  using MenuBase::MenuBase;
  void createMenu() override;
};

class EtcMenu : public MenuBase {
 public:
  using MenuBase::MenuBase;
  void createMenu() override;
};

// The five menus, bound to the menu bar's entries in this order and built
// when the block is created (after every window exists).
class MainMenus : public System::Service<MainMenus> {
 public:
  MainMenus();
  MainMenus(const MainMenus&) = delete;
  MainMenus& operator=(const MainMenus&) = delete;

  // After a language change: empties the five menus, drops their keyboard
  // commands, sets the translated titles, builds the menus again, redraws
  // the bar and the main window and lets the setting windows and panels
  // take the new texts.
  void rebuild();

  FileMenu file;
  EditMenu edit;
  DisplayMenu display;
  SettingMenu setting;
  EtcMenu etc;

 private:
  void createMenus();
};

// The rebuild of the main menus, for the translation service's port; does
// nothing before the menus exist.
void rebuildUserInterface();

// The usable entries of "PreviewZoom" (percent, 0 = fit) in their order,
// and an entry's item text ("WindowSize" or "n%").
std::vector<std::int32_t> getPreviewZoomList();
std::wstring getPreviewZoomText(std::int32_t zoom);

// The current frame of the current scene rendered and put on the
// clipboard: with its alpha (87) or opaque (88).
void copyFrameToClipboard(std::int32_t format);

}  // namespace Menu
