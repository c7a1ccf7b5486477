#pragma once
// The keyboard commands of the program: main-menu items declared with a
// shortcut, items of some menu lists, and commands without a menu item.
// Each command has a key code (its default, or the one the user saved),
// runs when its key is pressed and nothing else took the key, and keys
// that differ from the defaults are saved to "%AppData%/keyboard.ini".
//
// A key code is the virtual-key code in the low byte plus 0x4000 for Ctrl,
// 0x2000 for Shift and 0x1000 for Alt; 0 means no key. A key held with
// Ctrl or Shift that has no command of its own runs the command of the key
// without them (Alt is kept).
//
// keyboard.ini is written whole to a temporary file that then replaces the
// old one, so a failed save leaves the previous file. Reading skips (with
// a warning in the log) a section that lacks "name" or "code" or whose code
// is not a number, so a damaged file never stops the program.
//
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/menu.h"
#include "system/service.h"

namespace Window {

struct Shortcut {
  static constexpr std::int32_t kCtrl = 0x4000;
  static constexpr std::int32_t kShift = 0x2000;
  static constexpr std::int32_t kAlt = 0x1000;

  std::wstring name;
  std::int32_t code = 0;
  std::int32_t defaultCode = 0;
  // Empty for menu items, which run their menu bar command.
  std::function<void()> command;
  Platform::Ui::HMENU menu = nullptr;
  std::int32_t id = 0;

  bool isMenuItem() const { return menu != nullptr; }
  // "Ctrl+", "Shift+", "Alt+" as set, then the key's name; a key without a
  // name gives the empty text (and a warning).
  static std::wstring getCodeName(std::int32_t code);
};

class ShortcutManager : public System::Service<ShortcutManager> {
 public:
  // Completes the key names from the "KeyCode" section of system.conf,
  // then loads the saved keys.
  ShortcutManager();
  ShortcutManager(const ShortcutManager&) = delete;
  ShortcutManager& operator=(const ShortcutManager&) = delete;

  void load();
  void save();
  // A saved key wins over the defaults: the command that held it loses
  // it. Without one, a default key already held stays with its holder.
  void registerCommand(const std::wstring& name, std::int32_t defaultCode, std::function<void()> command,
                       Platform::Ui::HMENU menu = nullptr, std::int32_t id = 0);
  // Runs the command of the key (with the modifiers held now); true when
  // one ran.
  bool procKeyDown(std::uint32_t virtualKey);
  Shortcut* findCode(std::int32_t code);
  // The default code of the command bound to the key as held now, or 0.
  std::int32_t getDefaultCode(std::uint32_t virtualKey);
  // Drops the characters queued for the main window.
  static void discardCharMessages();
  void removeIf(const std::function<bool(const Shortcut&)>& predicate);

  // The name of a key (its low 12 bits); null when it has none.
  static const std::wstring* keyName(std::int32_t key);
  static std::wstring path();

  std::vector<Shortcut> commands;
  std::unordered_map<std::wstring, std::int32_t> savedKeys;
};

}  // namespace Window
