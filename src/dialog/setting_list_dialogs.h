#pragma once
// The two settings dialogs of lists: the shortcut-key dialog, where each
// keyboard command gets its key by pressing it in its line, and the
// input-plugin dialog, where the input plugins are put in priority order
// by dragging and their file extensions are edited.
//
// The shortcut dialog stores the changed keys on OK (shown in the menu
// items too) and writes keyboard.ini with every key that differs from its
// default; two commands may share a key. The plugin dialog stores the
// priorities (the shown order) and extensions on OK, then drops every
// cached media file, decoded image, sound and waveform so that the inputs
// open their files again through the new order. A cancelled dialog changes
// nothing (except what a plugin's own settings dialog did).
#include <string>

#include "dialog/list_view_row.h"
#include "platform/ui/menu.h"

namespace Plugin {
class InputPlugin;
}
namespace Window {
struct Shortcut;
}

namespace Dialog {

class ShortcutKeyDialog : public DialogTemplate {
 public:
  class ShortcutItem final : public DialogItemListViewBase::Item {
   public:
    explicit ShortcutItem(Window::Shortcut& shortcut);
    std::wstring getText(int column) override;
    void beginEdit(int column, DialogItem& editor) override;
    void endEdit(int column, DialogItem& editor) override;
    void setCode(std::int32_t value);

    Window::Shortcut* command;
    std::wstring keyText;
    std::int32_t code;
  };
  using List = DialogItemListView<ShortcutItem>;

  ShortcutKeyDialog() : DialogTemplate(L"ショートカットキーの設定") {}
  bool open();
};

class InputPluginDialog : public DialogTemplate {
 public:
  class InputPluginItem final : public DialogItemListViewBase::Item {
   public:
    explicit InputPluginItem(Plugin::InputPlugin& inputPlugin);
    std::wstring getText(int column) override;
    void beginEdit(int column, DialogItem& editor) override;
    void endEdit(int column, DialogItem& editor) override;

    std::wstring name;
    std::wstring extText;
    Plugin::InputPlugin* plugin;
  };
  using List = DialogItemListView<InputPluginItem>;

  InputPluginDialog() : DialogTemplate(L"入力プラグインの設定") {}
  bool open();

  // Keeps the digits, letters, commas, underscores and hyphens.
  static std::wstring filterExtText(const std::wstring& text);
  // The plugin's own extensions, filtered.
  static std::wstring getDefaultExtText(const Plugin::InputPlugin& plugin);

  // The context menu's "プラグインの設定".
  Platform::Ui::HMENU settingMenu = nullptr;
  std::int32_t settingId = 0;

 private:
  void fillContextMenu(List& list);
  static void applyToInputs();
};

}  // namespace Dialog
