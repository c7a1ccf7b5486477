#pragma once
// One panel of the object settings window: a header with the fold button,
// the title and the effect's switches, then one row per item. An input
// and the output after it share a panel (the output's rows first). Filters
// are reordered by dragging their panel; the context menu adds, removes,
// cuts, copies and pastes effects through the window's clipboard, resets
// them and folds the panels; the header's switch buttons pop up the effects
// of the same label; a file dropped on the panel goes to its first file or
// figure row. User-interface thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/button_control.h"
#include "control/check_button.h"
#include "control/edit_control.h"
#include "control/simple_controls.h"
#include "edit/object.h"
#include "effect/effect_base.h"
#include "resource/font_resource.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Undo {
class UndoService;
}

namespace Component {

class EffectItemBaseControl;
class EffectSetting;
class SettingComponent;

// The effect whose panel is highlighted while it is pressed, dragged or
// while its menu is open; one for all panels.
class EffectSettingSelect {
 public:
  static void clear();
  static inline Effect::EffectBase* selected = nullptr;
};

// Fills a menu with the effects of the same label as an object's effect.
using SameLabelFill = void (*)(Window::MenuBuilder&, const std::shared_ptr<Edit::Object>&, Effect::EffectBase&);

class EffectSettingHeader : public Window::WindowControlRenderTarget, public Resource::FontResource {
 public:
  EffectSettingHeader(EffectSetting& panel, Window::WindowControl& parent);
  // Builds the switches that apply to the panel's effects, then the title.
  void buildSwitches();
  void setFolded(bool folded);
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }
  void procPaint() override;
  void procMove() override { children.updateLayout(); }

  EffectSetting& panel;
  Window::WindowControlContainer children;
  Control::IconButtonControl foldButton;
  Control::LayoutControl switchArea;
  Control::TextControl title;
  std::vector<std::unique_ptr<Control::ButtonControl>> switches;
  Control::CheckButtonControl* enableSwitch = nullptr;
  Control::CheckButtonControl* lockSwitch = nullptr;

 private:
  template <typename T>
  T& addSwitch(const wchar_t* tooltip);
  // A button that pops up the menu of the effects of the same label.
  void addSameLabelSwitch(const wchar_t* tooltip, SameLabelFill fill);
};

class EffectSetting : public Window::WindowControlRenderTarget {
 public:
  EffectSetting(SettingComponent& window, Window::WindowControlContainer& container,
                std::shared_ptr<Effect::EffectBase> effect, std::shared_ptr<Effect::EffectBase> second = nullptr);
  ~EffectSetting() override;

  void rebuildItems();
  EffectItemBaseControl* findItemControl(const Effect::EffectItem* item) const;
  // The edit boxes of the rows being built share one Tab order.
  static Control::EditFocusGroup::Group& getFocusGroup();
  // Re-reads the enable and lock switches and every row's value.
  void refresh();
  bool isFirstPanel() const;

  // Clipboard and commands; each checks its own precondition.
  void cutEffect();
  void copyEffect();
  void pasteEffect();
  void cutAfterEffect();
  void copyAfterEffect();
  void setDefaultSetting();
  void removeEffect();
  void setEnable(bool enable);
  void setLock(bool lock);
  void setClipping(bool enable);
  void setCamera(bool enable);
  void toggleFold();
  void toggleFoldAll();
  // Pops up the same-label menu of the panel's effect at the cursor; its
  // item replaces the effect and so this panel.
  void showSameLabelMenu(SameLabelFill fill);

  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procCaptureLost() override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  bool procDragOver(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  bool procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  void procPaint() override;
  void procMove() override { children.updateLayout(); }
  void addMenuItems(Window::MenuBuilder& menu);

  bool selected = false;
  SettingComponent& window;
  Undo::UndoService* undoService;
  bool dragUndoOpen = false;
  std::shared_ptr<Effect::EffectBase> effect;
  std::shared_ptr<Effect::EffectBase> second;
  Window::WindowControlContainer children;
  Control::LayoutControl headerArea;
  Control::RectControl separator;
  EffectSettingHeader header;
  std::vector<std::shared_ptr<EffectItemBaseControl>> rows;

 private:
  // The panel's index in the window and the effect's in the chain.
  std::size_t panelIndex() const;
  std::int32_t chainIndex() const;
  bool isFilterAt(std::int32_t index) const;
  void select();
  // Moves the dragged filter one place when the pointer passed far enough.
  void dragSwap(std::int32_t dy);
  EffectItemBaseControl* fileRow() const;
  std::shared_ptr<Effect::EffectBase> copyOf(const Effect::EffectBase& source) const;

  std::int32_t pressY_ = 0;
  std::int32_t pressTop_ = 0;
  bool draggable_ = false;
};

}  // namespace Component
