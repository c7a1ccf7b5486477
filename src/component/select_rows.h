#pragma once
// The rows that pick one thing out of a set: a listed choice (select, select
// button, font), a choice or a file (combo file, figure), a mask (figure,
// scene or file), a scene, and a file. Every choice is one undoable change
// of the shown object's item alone; the row reloads at its end.
#include <cstdint>
#include <string>

#include "component/item_control.h"
#include "control/text_button.h"
#include "effect/effect_items.h"

namespace Component {

// A row with a choice button that opens the shared pop-up list of a
// choice list; the wheel steps through the open list.
template <typename Item>
class EffectItemSelectBase : public EffectItemControl<Item> {
 public:
  EffectItemSelectBase(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                       Effect::EffectItem& item);
  virtual void selectItem(std::int32_t id) = 0;
  // The list's entries in id order, the current one marked, at the button.
  void showChoiceList(const Effect::EffectItemSelect::SharedList& list, std::int32_t current);

  Control::TextButtonWheelControl choiceButton;
};

class EffectItemSelectControl : public EffectItemSelectBase<Effect::EffectItemSelect> {
 public:
  EffectItemSelectControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                          Effect::EffectItem& item);
  void selectItem(std::int32_t id) override;
  void updateValue() override;

  Control::TextControl label;
};

class EffectItemFontSelectControl : public EffectItemSelectBase<Effect::EffectItemFontSelect> {
 public:
  EffectItemFontSelectControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                              Effect::EffectItem& item);
  void selectItem(std::int32_t id) override;
  void updateValue() override;
  // The fonts as a menu with the current family marked.
  void showFontMenu();

  Control::TextButtonControl nameButton;
};

class EffectItemComboFileControl : public EffectItemSelectBase<Effect::EffectItemComboFile> {
 public:
  EffectItemComboFileControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                             Effect::EffectItem& item);
  void selectItem(std::int32_t id) override;
  void updateFile(const std::wstring& path) override;
  void updateValue() override;

  Control::TextButtonControl nameButton;
};

class EffectItemMaskSelectControl : public EffectItemSelectBase<Effect::EffectItemMaskSelect> {
 public:
  EffectItemMaskSelectControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                              Effect::EffectItem& item);
  void selectItem(std::int32_t id) override;
  void selectScene(std::int32_t sceneId);
  void updateFile(const std::wstring& path) override;
  void updateValue() override;
  void showSourceMenu();

  Control::TextButtonControl nameButton;

 private:
  // The change, then the linked check row follows whether a scene is chosen.
  template <typename Change>
  void change(Change&& apply);
};

class EffectItemSceneControl : public EffectItemControl<Effect::EffectItemScene> {
 public:
  EffectItemSceneControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                         Effect::EffectItem& item);
  void updateValue() override;
  void selectScene(std::int32_t sceneId);
  void showSceneMenu();

  Control::TextButtonControl nameButton;
  Control::TextControl sceneName;
};

class EffectItemSelectButtonControl : public EffectItemControl<Effect::EffectItemSelectButton> {
 public:
  EffectItemSelectButtonControl(Window::WindowControlContainer& container,
                                std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItem& item);
  void updateValue() override;
  void showChoiceMenu();

  Control::TextButtonControl button;
};

class EffectItemFileControl : public EffectItemControl<Effect::EffectItemFile> {
 public:
  EffectItemFileControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                        Effect::EffectItem& item);
  void updateFile(const std::wstring& path) override;
  void updateValue() override;

  Control::TextIconButtonControl nameButton;
  Control::TextClearButtonControl pathField;
};

}  // namespace Component
