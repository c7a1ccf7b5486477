#include "dialog/setting_list_dialogs.h"

#include <algorithm>
#include <cwctype>
#include <optional>

#include "cache/cache_service.h"
#include "dialog/dialog_items.h"
#include "edit/edit_service.h"
#include "effects/effect_mixins.h"
#include "plugin/input_plugin.h"
#include "plugin/input_service.h"
#include "system/file_name.h"
#include "system/translate_service.h"
#include "window/shortcut_manager.h"

namespace Dialog {

namespace Ui = Platform::Ui;

namespace {

constexpr Ui::WPARAM kReturnKey = 0x0D;

std::wstring keyTextOf(std::int32_t code) { return code != 0 ? Window::Shortcut::getCodeName(code) : std::wstring(); }

}  // namespace

// Shortcut keys.

ShortcutKeyDialog::ShortcutItem::ShortcutItem(Window::Shortcut& shortcut)
    : command(&shortcut), keyText(keyTextOf(shortcut.code)), code(shortcut.code) {}

std::wstring ShortcutKeyDialog::ShortcutItem::getText(int column) {
  return column == 0 ? command->name : column == 1 ? keyText : std::wstring();
}

void ShortcutKeyDialog::ShortcutItem::beginEdit(int column, DialogItem& editor) {
  if (column == 1) static_cast<DialogItemKeyCode&>(editor).code = code;
}

void ShortcutKeyDialog::ShortcutItem::endEdit(int column, DialogItem& editor) {
  if (column == 1) setCode(static_cast<DialogItemKeyCode&>(editor).code);
}

void ShortcutKeyDialog::ShortcutItem::setCode(std::int32_t value) {
  code = value;
  keyText = keyTextOf(value);
}

bool ShortcutKeyDialog::open() {
  Window::ShortcutManager* shortcuts = Window::ShortcutManager::Get();
  if (shortcuts == nullptr) return false;
  List* list = add(std::make_unique<List>(600, false));
  list->addColumn(L"操作", 400);
  list->addColumn(L"ショートカットキー", 200, std::make_unique<DialogItemKeyCode>(nullptr, 0));
  for (Window::Shortcut& shortcut : shortcuts->commands) list->addItem(std::make_unique<ShortcutItem>(shortcut));
  list->contextMenu.insertItem(L"ショートカットキーを標準に戻す", [list] {
    if (list->contextItem == nullptr) return;
    ShortcutItem* item = List::cast(list->contextItem);
    item->setCode(item->command->defaultCode);
    list->update();
  });
  list->contextMenu.insertSeparator();
  list->contextMenu.insertItem(L"全てのショートカットキーを標準に戻す", [list] {
    for (ShortcutItem* item : list->getItemList()) item->setCode(item->command->defaultCode);
    list->update();
  });
  if (!create(600)) return false;
  for (ShortcutItem* item : list->getItemList()) {
    if (item->code == item->command->code) continue;
    item->command->code = item->code;
    if (item->command->isMenuItem())
      Window::setMenuItemShortcutText(item->command->menu, item->command->id, item->keyText);
  }
  shortcuts->save();
  return true;
}

// Input plugins.

std::wstring InputPluginDialog::filterExtText(const std::wstring& text) {
  std::wstring kept;
  for (wchar_t c : text)
    if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L',' || c == L'_' ||
        c == L'-')
      kept += c;
  return kept;
}

std::wstring InputPluginDialog::getDefaultExtText(const Plugin::InputPlugin& plugin) {
  return filterExtText(plugin.getDefaultExtText());
}

InputPluginDialog::InputPluginItem::InputPluginItem(Plugin::InputPlugin& inputPlugin)
    : name(Translate::translate(Translate::Table::Menu, inputPlugin.getName().c_str())), plugin(&inputPlugin) {
  std::wstring joined;
  for (const std::wstring& extension : inputPlugin.getExtList()) joined += (joined.empty() ? L"" : L",") + extension;
  extText = filterExtText(joined);
}

std::wstring InputPluginDialog::InputPluginItem::getText(int column) {
  return column == 0 ? name : column == 1 ? extText : std::wstring();
}

void InputPluginDialog::InputPluginItem::beginEdit(int column, DialogItem& editor) {
  if (column == 1) static_cast<DialogItemText&>(editor).value = extText;
}

void InputPluginDialog::InputPluginItem::endEdit(int column, DialogItem& editor) {
  if (column != 1) return;
  extText = filterExtText(static_cast<DialogItemText&>(editor).value);
  std::transform(extText.begin(), extText.end(), extText.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
  if (extText.empty()) extText = getDefaultExtText(*plugin);
}

bool InputPluginDialog::open() {
  Plugin::InputService* inputs = Plugin::InputService::Get();
  if (inputs == nullptr) return false;
  // No waveform may be read through a plugin while the order changes.
  if (Cache::CacheService* caches = Cache::CacheService::Get()) caches->waveformCache.drain();
  List* list = add(std::make_unique<List>(400, true));
  list->addColumn(L"プラグイン(優先順位)", 300);
  auto editor = std::make_unique<DialogItemText>(nullptr, L"", false);
  editor->hook = [list](HCONTROL, Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM) {
    if (message == Ui::WM_KEYUP && wParam == kReturnKey) list->commitEdit();
    return false;
  };
  list->addColumn(L"拡張子", 400, std::move(editor));
  std::vector<Plugin::InputPlugin*> plugins;
  for (const auto& plugin : inputs->getPlugins()) plugins.push_back(plugin.get());
  std::stable_sort(plugins.begin(), plugins.end(), [](auto* a, auto* b) { return a->priority < b->priority; });
  for (Plugin::InputPlugin* plugin : plugins) list->addItem(std::make_unique<InputPluginItem>(*plugin));
  fillContextMenu(*list);
  if (!create(700)) return false;
  std::int32_t priority = 0;
  for (InputPluginItem* item : list->getItemViewList()) {
    item->plugin->priority = priority++;
    item->plugin->setExtText(item->extText);
  }
  applyToInputs();
  return true;
}

void InputPluginDialog::fillContextMenu(List& list) {
  List* target = &list;
  list.contextMenu.insertItem(L"先頭に移動", [target] {
    if (target->contextItem != nullptr) target->moveItem(target->getItemLine(target->contextItem), 0);
  });
  list.contextMenu.insertItem(L"最後に移動", [target] {
    if (target->contextItem != nullptr)
      target->moveItem(target->getItemLine(target->contextItem), target->getLineCount() - 1);
  });
  list.contextMenu.insertSeparator();
  list.contextMenu.insertItem(L"拡張子を標準に戻す", [target] {
    if (target->contextItem == nullptr) return;
    InputPluginItem* item = List::cast(target->contextItem);
    item->extText = getDefaultExtText(*item->plugin);
    target->update();
  });
  list.contextMenu.insertSeparator();
  const Window::MenuItem setting = list.contextMenu.insertItem(L"プラグインの設定", [target] {
    if (target->contextItem == nullptr) return;
    Plugin::InputPlugin* plugin = List::cast(target->contextItem)->plugin;
    if ((plugin->getFlags() & Plugin::InputPlugin::kHasSetting) != 0) plugin->showSetting(target->control);
  });
  settingMenu = setting.menu;
  settingId = setting.id;
  list.beforeMenu = [target, setting] {
    if (target->contextItem == nullptr) return;
    const bool offered = (List::cast(target->contextItem)->plugin->getFlags() & Plugin::InputPlugin::kHasSetting) != 0;
    Ui::enableMenuItem(setting.menu, static_cast<Ui::UINT>(setting.id),
                       Ui::MF_BYCOMMAND | (offered ? Ui::MF_ENABLED : Ui::MF_GRAYED));
  };
}

void InputPluginDialog::applyToInputs() {
  Edit::EditService* edit = Edit::EditService::Get();
  std::optional<Edit::UpdateSection> section;
  if (edit != nullptr) {
    section.emplace(edit->beginUpdate());
    section->settingsRebuild = true;
    section->timeWindow = section->colorWindow = section->textWindow = true;
    section->objectListeners = true;
  }
  if (Cache::CacheService* caches = Cache::CacheService::Get()) {
    caches->waveformCache.clear();
    caches->imageCache.cache().clear();
    caches->audioCache.cache().clear();
  }
  Plugin::InputService* inputs = Plugin::InputService::Get();
  inputs->clearInputFileCache();
  Effect::advanceMediaGeneration();
  inputs->updateExtTypeList();
}

}  // namespace Dialog
