#pragma once
// The text window: a large editor for the text item of a focused text
// object. Every change is written to the item at once as its own undo step,
// and the editor's undo and redo keys step through those steps while they
// concern the item. Ctrl+Space inserts a control tag from a menu, or offers
// the preset colours or the fonts for the tag argument under the caret; a
// dropped "txt" file is inserted at the caret. While it is typed into, the
// failures of the object's code are told without a box (Plugin::TypedCode).
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "component/item_target.h"
#include "control/button_control.h"
#include "control/edit_control.h"
#include "control/scroll_bar.h"
#include "control/simple_controls.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "effect/effect_items.h"
#include "script/script_failure_notice.h"
#include "system/config.h"
#include "system/installer.h"
#include "window/menu_builder.h"
#include "window/window_client.h"

namespace Component {

class EffectTextSettingComponent;

class EffectTextSettingControl : public Control::EditControl {
 public:
  struct TagItem {
    const wchar_t* menuText;
    const wchar_t* insertText;
    const wchar_t* closeText;
  };
  static const TagItem kTagItems[7];

  EffectTextSettingControl(EffectTextSettingComponent& window, Window::WindowControlContainer& container);

  bool procDragOver(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  bool procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;

  bool hasTarget() const { return !target.empty(); }
  Effect::EffectItemText* textItem() const { return target.get<Effect::EffectItemText>(); }
  bool clearTarget();
  // The editor's text into the item, one undo step. Typed, code the item
  // held as trusted stays trusted; what a file brought is asked about.
  void applyText(bool typed = true);
  // Around the selection, or at the caret; a tag's argument is selected.
  void insertTag(const std::wstring& inserted, const std::wstring& closing);
  void afterTextChange(bool typed = true);
  void fillTagMenu(Window::MenuBuilder& menu);
  void showTagMenu();
  // The "<" and ">" of the tag around the caret.
  std::optional<std::pair<std::int32_t, std::int32_t>> findTagAtCaret() const;
  // The caret's comma field of a tag's argument: its start, end and the
  // number of commas before it.
  struct Field {
    std::int32_t start, end, commas;
  };
  Field tagField(std::int32_t start, std::int32_t end) const;
  bool showTagFontMenu(std::int32_t start, std::int32_t end, std::int32_t wanted);
  bool showTagColorMenu(std::int32_t start, std::int32_t end);
  bool procKeyHook(std::uint32_t key);

  EffectTextSettingComponent& window;
  EffectItemTarget target;
  Plugin::TypedCode typing;

 private:
  // Replaces the selection by a chosen argument.
  void replaceSelection(const std::wstring& chosen);
};

class EffectTextSettingComponent : public Window::WindowClientRenderTarget, public Edit::TextSettingWindow {
 public:
  EffectTextSettingComponent();
  ~EffectTextSettingComponent() override;

  void setFocusObject(const std::shared_ptr<Edit::Object>& object);
  // The object's first effect when it is the text effect, with its first
  // text item; else empty.
  static EffectItemTarget findTextTarget(const std::shared_ptr<Edit::Object>& object);
  void setVisible(bool visible) override;
  void updateHeader();

  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procPaint() override;
  void procMove() override { container.updateLayout(); }
  void addMenuItems(Window::MenuBuilder& menu) override;

  // Edit::TextSettingWindow.
  std::shared_ptr<Edit::Object> getObject() override { return editor.target.object; }
  Effect::EffectBase* getEffect() override { return editor.target.effect.get(); }
  Effect::EffectItemText* getItem() override { return editor.textItem(); }
  void clearTarget() override;
  const std::wstring& getText() override;
  void setText(const std::wstring& text) override;
  void relayout() override;

  Edit::EditService* editService;
  std::int32_t showWindowFocusTextObject = 0;
  Window::WindowControlContainer container;
  Control::RectControl header;
  Control::TextControl title;
  Control::IconButtonControl closeButton;
  Control::LayoutControl box;
  EffectTextSettingControl editor;
  Control::EditScrollBarControl scrollBar;

 private:
  void followFocus(const std::shared_ptr<Edit::Object>& object);
  std::wstring shownText_;
  System::Config config_{"Window.setting.text"};
  System::Config::Int showKey_{config_, "ShowWindowFocusTextObject", &showWindowFocusTextObject};
  std::optional<System::Config::Saver> saver_;
  System::Installer installed_;
};

}  // namespace Component
