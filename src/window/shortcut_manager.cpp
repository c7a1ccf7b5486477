#include "window/shortcut_manager.h"

#include <algorithm>
#include <exception>

#include "platform/ui/input.h"
#include "system/file_name.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "undo/undo_service.h"
#include "window/menu.h"
#include "window/window_mouse.h"
#include "window/window_service.h"

namespace Window {

namespace Ui = Platform::Ui;

namespace {

constexpr std::int32_t kKeyMask = 0xFFF;

std::unordered_map<std::int32_t, std::wstring> buildKeyNames() {
  std::unordered_map<std::int32_t, std::wstring> names{{0, L""}};
  for (wchar_t c = L'A'; c <= L'Z'; ++c) names[c] = std::wstring(1, c);
  for (wchar_t c = L'0'; c <= L'9'; ++c) names[c] = std::wstring(1, c);
  const std::pair<std::int32_t, const wchar_t*> named[] = {
      {0x08, L"BackSpace"}, {0x09, L"Tab"},    {0x0D, L"Enter"},  {0x20, L"Space"},  {0x2D, L"Insert"},
      {0x2E, L"Delete"},    {0x24, L"Home"},   {0x23, L"End"},    {0x21, L"PageUp"}, {0x22, L"PageDown"},
      {0x26, L"↑"},         {0x28, L"↓"},      {0x25, L"←"},      {0x27, L"→"},      {0x6F, L"/ (NumPad)"},
      {0x6A, L"* (NumPad)"}, {0x6D, L"- (NumPad)"}, {0x6B, L"+ (NumPad)"}, {0x6E, L". (NumPad)"},
  };
  for (const auto& [code, name] : named) names[code] = name;
  for (std::int32_t i = 0; i <= 9; ++i) names[0x60 + i] = std::to_wstring(i) + L" (NumPad)";
  for (std::int32_t i = 1; i <= 12; ++i) names[0x70 + i - 1] = L"F" + std::to_wstring(i);
  return names;
}

std::unordered_map<std::int32_t, std::wstring>& keyNames() {
  static std::unordered_map<std::int32_t, std::wstring> names = buildKeyNames();
  return names;
}

// Adds the names of the "KeyCode" section: decimal code = name. A bad
// entry is skipped.
void loadKeyNames() {
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) return;
  const System::IniFile::SectionRef section = settings->systemConf.getSection(settings->keyCodeSection.name);
  for (const auto& [key, value] : section) {
    int code = 0;
    if (value.text.empty() || !System::parseInt(key, code)) continue;
    keyNames()[code & kKeyMask] = System::toWide(value.text);
  }
}

std::int32_t heldModifiers() {
  std::int32_t code = 0;
  if (Ui::isKeyDown(Ui::VK_CONTROL)) code += Shortcut::kCtrl;
  if (Ui::isKeyDown(Ui::VK_SHIFT)) code += Shortcut::kShift;
  if (Ui::isKeyDown(Ui::VK_MENU)) code += Shortcut::kAlt;
  return code;
}

}  // namespace

const std::wstring* ShortcutManager::keyName(std::int32_t key) {
  const auto found = keyNames().find(key & kKeyMask);
  return found != keyNames().end() ? &found->second : nullptr;
}

std::wstring Shortcut::getCodeName(std::int32_t code) {
  const std::wstring* name = ShortcutManager::keyName(code);
  if (name == nullptr) {
    System::Log::warn("Window::Shortcut::getCodeName", "invalid shortcut key code. %08x", static_cast<unsigned>(code));
    return {};
  }
  std::wstring text;
  if ((code & kCtrl) != 0) text += L"Ctrl+";
  if ((code & kShift) != 0) text += L"Shift+";
  if ((code & kAlt) != 0) text += L"Alt+";
  return text + *name;
}

std::wstring ShortcutManager::path() {
  std::wstring file = L"%AppData%/keyboard.ini";
  System::FileName::expandVariable(file);
  return file;
}

ShortcutManager::ShortcutManager() {
  loadKeyNames();
  load();
}

void ShortcutManager::load() {
  constexpr const char* kTag = "Window::ShortcutManager::load";
  savedKeys.clear();
  System::IniFile file;
  file.loadFile(path());
  for (int n = 0;; ++n) {
    const System::IniFile::SectionRef section = file.getIndexedSection("shortcut", n);
    if (section.begin() == section.end()) break;
    const System::IniFile::VALUE* name = section.find("name");
    const System::IniFile::VALUE* code = section.find("code");
    int value = 0;
    // A damaged entry costs its own key, never the start of the program.
    if (name == nullptr || code == nullptr) {
      System::Log::warn(kTag, "keyboard.ini: section %s lacks \"%s\"; skipped.", section.name().c_str(),
                        name == nullptr ? "name" : "code");
      continue;
    }
    if (!System::parseLeadingInt(code->text, value)) {
      System::Log::warn(kTag, "keyboard.ini: section %s has no numeric code; skipped.", section.name().c_str());
      continue;
    }
    savedKeys.emplace(System::toWide(name->text), value);
  }
}

void ShortcutManager::save() {
  System::IniFile file;
  int n = 0;
  for (const Shortcut& shortcut : commands) {
    if (shortcut.code == shortcut.defaultCode) continue;
    const std::string section = System::format("%s.%d", "shortcut", n++);
    file.getValue(section, "name").text = System::toUtf8(shortcut.name);
    file.getValue(section, "code").text = std::to_string(shortcut.code);
  }
  file.setModified(false);
  try {
    System::IniFile::Save(file, path());
  } catch (const std::exception& e) {
    // The old file stays; the user is not troubled.
    System::Log::warn("Window::ShortcutManager::save", "keyboard.ini not saved.\n%s", e.what());
  }
}

void ShortcutManager::registerCommand(const std::wstring& name, std::int32_t defaultCode,
                                      std::function<void()> command, Ui::HMENU menu, std::int32_t id) {
  std::int32_t code = defaultCode;
  const auto saved = savedKeys.find(name);
  if (saved == savedKeys.end()) {
    if (code != 0 && findCode(code) != nullptr) code = 0;
  } else {
    code = saved->second;
    if (Shortcut* holder = findCode(code)) {
      holder->code = 0;
      // Its menu must stop showing the key it lost.
      if (holder->isMenuItem()) setMenuItemShortcutText(holder->menu, holder->id, L"");
    }
  }
  if (menu != nullptr) setMenuItemShortcutText(menu, id, Shortcut::getCodeName(code));
  commands.push_back({name, code, defaultCode, std::move(command), menu, id});
}

Shortcut* ShortcutManager::findCode(std::int32_t code) {
  if (code == 0) return nullptr;
  const auto found = std::find_if(commands.begin(), commands.end(), [code](const Shortcut& s) { return s.code == code; });
  return found != commands.end() ? &*found : nullptr;
}

std::int32_t ShortcutManager::getDefaultCode(std::uint32_t virtualKey) {
  const Shortcut* shortcut = findCode(static_cast<std::int32_t>(virtualKey) + heldModifiers());
  return shortcut != nullptr ? shortcut->defaultCode : 0;
}

bool ShortcutManager::procKeyDown(std::uint32_t virtualKey) {
  std::int32_t code = static_cast<std::int32_t>(virtualKey) + heldModifiers();
  Shortcut* shortcut = findCode(code);
  if (shortcut == nullptr) {
    // Ctrl and Shift fall back to the plain key; Alt does not.
    code &= 0x1FFF;
    shortcut = findCode(code);
    if (shortcut == nullptr) return false;
  }
  // A shortcut ends any press first, as its release would: the gesture's
  // undo step is committed before the command runs.
  if (WindowMouseService* mouse = WindowMouseService::Get(); mouse != nullptr && mouse->captured != nullptr)
    mouse->cancelPress();
  // A group still open belongs to an edit under way elsewhere.
  if (const Undo::UndoService* undo = Undo::UndoService::Get(); undo != nullptr && undo->recording) return false;
  if (shortcut->isMenuItem()) {
    if (WindowService* windows = WindowService::Get()) windows->runCommand(shortcut->id);
  } else if (shortcut->command) {
    const std::function<void()> command = shortcut->command;
    command();
  }
  return true;
}

void ShortcutManager::discardCharMessages() {
  if (const WindowMouseService* mouse = WindowMouseService::Get()) Ui::removeQueuedMessages(mouse->window, Ui::WM_CHAR);
}

void ShortcutManager::removeIf(const std::function<bool(const Shortcut&)>& predicate) {
  std::erase_if(commands, predicate);
}

}  // namespace Window
