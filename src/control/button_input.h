#pragma once
// The value box: a button that shows a value text and turns into an edit
// box when clicked, for values typed as text and checked against a pattern
// (ECMAScript, matched against the whole text). A matching text gives the
// value its first capture group; a text that does not match gives the
// fallback text when set through setText, and is ignored while typing.
// The begin and end callbacks bracket the changes of one edit (opened at
// the first typed change, closed at the next switch of mode), so an owner
// can make them one undo step. User-interface thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "control/button_control.h"
#include "control/edit_control.h"
#include "media/text_format.h"
#include "window/window_control.h"

namespace Control {

class ButtonInputControl : public Window::WindowControlRenderTarget {
 public:
  using Callback = std::function<void(ButtonInputControl&)>;

  ButtonInputControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                     std::int32_t right, std::int32_t bottom);

  // The value through the pattern; copy puts it in the edit box, notify
  // calls the change callback. Without a pattern the text is kept as it is.
  bool setText(const std::wstring& text, bool copyToEdit, bool notify);
  void setPattern(const std::wstring& source) { pattern.emplace(source); }
  bool isEditing() const { return edit_.visible; }
  // The edit box, for a Tab order of its owner.
  EditFocusGroup& editBox() { return edit_; }

  void procMove() override { children_.updateLayout(); }
  void procPaint() override;
  void setEnabled(bool on) override;

  Resource::TextFormat* textFormat;
  std::wstring value;
  std::wstring fallback;
  std::wstring placeholder;
  Resource::TextFormat* editTextFormat;
  bool editGroupOpen = false;
  std::optional<std::wregex> pattern;
  Callback onChange, onBegin, onEnd;

 private:
  class Button : public ButtonControl {
   public:
    Button(ButtonInputControl& owner, Window::WindowControlContainer& container);
    void procLButtonDown(std::int32_t x, std::int32_t y) override;
    void procPaint() override;
    ButtonInputControl& box;
  };

  class Edit : public EditControl {
   public:
    Edit(ButtonInputControl& owner, Window::WindowControlContainer& container);
    bool procKeyDown(std::uint32_t key) override;
    void procKillFocus(Window::WindowMouse* next) override;
    void setGroupFocus(bool on) override;
    ButtonInputControl& box;
  };

  void enterEdit();
  void leaveEdit();
  void closeGroup();
  void typed();

  Window::WindowControlContainer children_;
  Button button_;
  Edit edit_;
};

}  // namespace Control
