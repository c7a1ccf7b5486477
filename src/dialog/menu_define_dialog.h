#pragma once
// The dialogs that arrange the pop-up menus built from registry entries:
// the add-object menu (effects and aliases), the movement menu, the
// time-control preset menu, the preset-colour menu and the font menu. Each
// entry shows as a line with a check box (shown in the menu or not), its
// label (the sub-menu path, levels separated by "\", edited in place and
// checked as a folder name) and its place, which the user changes by
// dragging or with the bulk operations of the context menu. On OK every
// entry's "order" becomes its line (0 .. n-1), and its "label" and "hide"
// are set; a cancelled dialog changes nothing. The entries keep their
// settings in their sections of the main ini file.
#include <string>
#include <vector>

#include "dialog/list_view_row.h"
#include "effect/effect_define.h"
#include "effect/menu_define.h"
#include "effect/movement_params.h"
#include "effect/palette.h"
#include "media/font_manager.h"

namespace Dialog {

class MenuDefineDialogBase : public DialogTemplate {
 public:
  class MenuDefineItem;
  using List = DialogItemListView<MenuDefineItem>;

  // The label shows as the menus show it; what the user leaves or picks
  // from the shown labels is stored as the label it stands for.
  class MenuDefineItem final : public DialogItemListViewBase::Item {
   public:
    MenuDefineItem(Menu::MenuDefineBase& define, List& list);
    std::wstring getText(int column) override;
    void beginEdit(int column, DialogItem& editor) override;
    void endEdit(int column, DialogItem& editor) override;
    void setChecked(bool on) override { shown = on; }
    bool isChecked() override { return shown; }

    std::wstring name;
    std::wstring label;
    bool shown;
    Menu::MenuDefineBase* entry;

   private:
    List* list_;
  };

  using DialogTemplate::DialogTemplate;
  // False (nothing changed) when cancelled.
  bool open();
  // Appends one item per entry.
  virtual void addItems(List& list) = 0;

  // The context menu's operations on the list (the context item's, where
  // they need one).
  static void moveToTop(List& list);
  static void moveToBottom(List& list);
  static void moveLabelToTop(List& list);
  static void moveLabelToBottom(List& list);
  static void groupByLabel(List& list);
  static void showAll(List& list, bool shown);

 protected:
  void addEntries(List& list, const std::vector<Menu::MenuDefineBase*>& entries);

 private:
  void fillContextMenu(List& list);
};

template <typename Define>
class MenuDefineDialog : public MenuDefineDialogBase {
 public:
  using MenuDefineDialogBase::MenuDefineDialogBase;
  void addItems(List& list) override {
    std::vector<Menu::MenuDefineBase*> entries;
    for (Define* define : getEntries()) entries.push_back(define);
    addEntries(list, entries);
  }
  // The entries the menu lists, in their menu order.
  static std::vector<Define*> getEntries();
};

template <>
std::vector<Effect::EffectMenuDefine*> MenuDefineDialog<Effect::EffectMenuDefine>::getEntries();
template <>
std::vector<Effect::MovementDefine*> MenuDefineDialog<Effect::MovementDefine>::getEntries();
template <>
std::vector<Effect::MovementParamsDefine*> MenuDefineDialog<Effect::MovementParamsDefine>::getEntries();
template <>
std::vector<Effect::PresetColorDefine*> MenuDefineDialog<Effect::PresetColorDefine>::getEntries();
template <>
std::vector<Media::FontDefine*> MenuDefineDialog<Media::FontDefine>::getEntries();

using EffectMenuDialog = MenuDefineDialog<Effect::EffectMenuDefine>;
using MovementMenuDialog = MenuDefineDialog<Effect::MovementDefine>;
using MovementParamsMenuDialog = MenuDefineDialog<Effect::MovementParamsDefine>;
using PresetColorMenuDialog = MenuDefineDialog<Effect::PresetColorDefine>;
using FontMenuDialog = MenuDefineDialog<Media::FontDefine>;

}  // namespace Dialog
