#pragma once
// The text-entry widget of every text field: drawn with the user
// interface's text layout into the main window (no native edit window), it
// takes keys, characters and input method strings as the focus target of
// the mouse service and reports changes through callbacks.
//
// The text is UTF-16; positions (caret, anchor, selection) are code-unit
// indexes, and never stop between the two halves of a surrogate pair. Line
// breaks are always a single "\n": carriage returns, alone or before a line
// feed, become "\n" whenever the text changes, and the caret keeps its
// place in the text. A selection exists when its start is below its end;
// none is stored as 0, 0.
//
// Owners write the fields (text, filter, callbacks, centring, scroll bar)
// and then call the operations. Programmatic changes run no change
// callback; edits by the user end with the change callback, cursor moves
// do not. The optional filter (ECMAScript) keeps of any inserted text only
// the concatenation of its matches.
//
// The text is laid out in one layout, inset by 4 pixels in the control; the
// caret is kept in view by scrolling with margins of a quarter of the
// control (at most two line heights across, one down), and short texts can
// be centred. Only the caret column is redrawn when it blinks.
//
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "media/text_format.h"
#include "resource/font_resource.h"
#include "system/timer.h"
#include "window/menu.h"
#include "window/window_control.h"

namespace Control {

// A member of a Tab order.
class EditFocusGroup {
 public:
  using Group = std::shared_ptr<std::vector<EditFocusGroup*>>;
  // Destroying any member dismantles the whole group.
  virtual ~EditFocusGroup();
  // On: take the focus; off: give it up.
  virtual void setGroupFocus(bool on) = 0;
  virtual bool canFocus() = 0;

  Group focusGroup;
};

class EditControl : public Window::WindowControlRenderTarget, public EditFocusGroup, public Resource::FontResource {
 public:
  // Anchors 0, 0, 0, 0: the owner places it.
  explicit EditControl(Window::WindowControlContainer& container);
  ~EditControl() override;

  // The owner's text: laid out, scrolled and drawn; no change callback.
  void setText(const std::wstring& value);
  std::wstring getText() const;

  // Takes (on) or gives up the focus; false when it already was so.
  bool setFocus(bool on, bool openIme);
  // Clamped to the text; a caret behind the range moves back with it.
  void eraseText(std::int32_t from, std::int32_t to);
  // At the caret (through the filter), the caret behind it.
  void insertText(std::u16string value);
  // The text position under a point of the layout.
  std::int32_t getTextPosition(float x, float y);
  void selectWord(std::int32_t position);
  bool hasSelection() const { return selectStart < selectEnd; }
  std::u16string selectedText() const;

  // Fills the context menu.
  virtual void addMenuItems(Window::PopupMenu& menu);

  // Layout, scrolling and drawing.
  void updateLayout();
  void updateScroll();
  void autoScroll(std::int32_t x, std::int32_t y);
  void drawCursor(bool show);
  void drawSelectRange();
  void updateImePosition();
  std::int32_t innerWidth() const;
  std::int32_t innerHeight() const;
  float lineHeight();
  std::int32_t marginX();
  std::int32_t marginY();
  // What a bound scroll bar shows: the range 0 to max, the view from
  // scrollY over the inner height.
  std::int32_t scrollRangeMax();

  // Event target.
  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t x, std::int32_t y) override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  bool procKeyDown(std::uint32_t key) override;
  bool procChar(char16_t unit) override;
  void procString(const std::u16string& value) override;
  void procKillFocus(Window::WindowMouse* next) override;
  bool procFocusIme(Window::ImeState& state) override;
  void procMouseHover() override;
  void procPaint() override;

  // Focus group.
  void setGroupFocus(bool on) override;
  bool canFocus() override;

  std::int32_t selectStart = 0;
  std::int32_t selectEnd = 0;
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  std::u16string text;
  std::int32_t caret = 0;
  std::int32_t anchor = 0;
  std::int32_t length = 0;
  std::int32_t layoutWidth = 0;
  std::int32_t layoutHeight = 0;
  std::uint32_t hitTestCapacity = 0;
  bool centerHorizontal = false;
  bool centerVertical = false;
  System::Timer caretTimer;
  bool caretVisible = false;
  bool contextMenuEnabled = false;
  // The vertical scroll bar bound to the control (wheel turns go to it).
  Window::WindowControl* scrollBar = nullptr;
  Resource::TextLayout textLayout;
  // The style's font the text is laid out in.
  Resource::TextFormatList::Index formatIndex = Resource::TextFormatList::EditControl;

  std::function<void(EditControl&)> onChange;
  std::function<void(EditControl&)> onScroll;
  // The focus went elsewhere (not when the control goes with it).
  std::function<void(EditControl&)> onFocusLost;
  // Sees every key first; true consumes it (and its characters).
  std::function<bool(std::uint32_t)> keyHook;
  std::function<void()> onHover;
  std::optional<std::wregex> filter;

 private:
  // Caret and selection steps.
  void setCaret(std::int32_t position);
  void setSelection(std::int32_t a, std::int32_t b);
  void eraseSelection();
  void finishEdit();
  void finishMove();
  void restartCaret();
  void hideMouseCursor();
  // With Shift held the selection runs from the anchor to the caret;
  // without, the anchor joins the caret.
  void shiftSelection();
  // The caret up or down by lines, at its horizontal place.
  void editCursorVertical(std::int32_t lines, bool up);
  // The position under a point of the layout.
  std::int32_t hitPoint(float x, float y, const char* place, Platform::DWrite::HitTestMetrics* found);
  bool moveInGroup();
  void insertCharacter(char16_t unit);
  std::int32_t lineStart(std::int32_t position) const;
  std::int32_t lineEnd(std::int32_t position) const;
  // Layout helpers.
  Platform::DWrite::TextLayout& layout();
  Platform::DWrite::HitTestMetrics hitCaret(const char* place, float* x, float* y);
  void applyCentring(std::int32_t& x, std::int32_t& y);
  void clampScroll(std::int32_t& x, std::int32_t& y);
  // Local coordinates of the hit rectangle as coordinates of the full one.
  std::int32_t fullX(std::int32_t x) const { return x + visibleRect.x - fullRect.x; }
  std::int32_t fullY(std::int32_t y) const { return y + visibleRect.y - fullRect.y; }
  Platform::D2d::Brush& brush(std::size_t index);
};

}  // namespace Control
