#include "control/button_input.h"

#include "control/widget_paint.h"
#include "platform/ui/input.h"
#include "resource/resource_service.h"

namespace Control {
namespace {

Resource::TextFormat* format(Resource::TextFormatList::Index index) {
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  return resources != nullptr ? &resources->textFormats[index] : nullptr;
}

}  // namespace

ButtonInputControl::ButtonInputControl(Window::WindowControlContainer& container, std::int32_t left,
                                       std::int32_t top, std::int32_t right, std::int32_t bottom)
    : WindowControlRenderTarget(container, left, top, right, bottom),
      textFormat(format(Resource::TextFormatList::Control)),
      editTextFormat(format(Resource::TextFormatList::EditControl)),
      children_(&fullRect, &visibleRect, depth),
      button_(*this, children_),
      edit_(*this, children_) {
  edit_.visible = false;
  edit_.centerHorizontal = edit_.centerVertical = true;
  edit_.onChange = [this](EditControl&) { typed(); };
}

bool ButtonInputControl::setText(const std::wstring& text, bool copyToEdit, bool notify) {
  if (!pattern) {
    value = text;
  } else {
    std::wsmatch match;
    if (std::regex_match(text, match, *pattern))
      value = match.size() > 1 && match[1].matched ? match[1].str() : std::wstring();
    else
      value = fallback;
  }
  if (copyToEdit) edit_.setText(value);
  if (notify && onChange) onChange(*this);
  return true;
}

void ButtonInputControl::closeGroup() {
  if (!editGroupOpen) return;
  editGroupOpen = false;
  if (onEnd) onEnd(*this);
}

void ButtonInputControl::enterEdit() {
  closeGroup();
  button_.visible = false;
  edit_.visible = true;
  edit_.setText(value);
  edit_.selectStart = edit_.anchor = 0;
  edit_.selectEnd = edit_.caret = edit_.length;
  edit_.setFocus(true, true);
  edit_.procPaint();
  button_.procPaint();
}

void ButtonInputControl::leaveEdit() {
  closeGroup();
  button_.visible = true;
  edit_.visible = false;
  if (edit_.focused) edit_.setFocus(false, false);
  if (mouseService != nullptr) mouseService->setCursor(mouseService->defaultCursor);
  edit_.procPaint();
  button_.procPaint();
}

void ButtonInputControl::typed() {
  if (!editGroupOpen) {
    editGroupOpen = true;
    if (onBegin) onBegin(*this);
  }
  const std::wstring text = edit_.getText();
  if (text.empty() && !fallback.empty()) setText(fallback, false, true);
  if (pattern && !std::regex_match(text, *pattern)) return;
  setText(text, false, true);
}

void ButtonInputControl::setEnabled(bool on) {
  enabled = on;
  button_.setEnabled(on);
  edit_.setEnabled(on);
}

void ButtonInputControl::procPaint() {
  if (!isDrawable()) return;
  DrawScope scope = visibleScope();
  button_.procPaint();
  edit_.procPaint();
}

ButtonInputControl::Button::Button(ButtonInputControl& owner, Window::WindowControlContainer& container)
    : ButtonControl(container, 0, 0, 0, 0), box(owner) {}

void ButtonInputControl::Button::procLButtonDown(std::int32_t x, std::int32_t y) {
  ButtonControl::procLButtonDown(x, y);
  box.enterEdit();
}

void ButtonInputControl::Button::procPaint() {
  paintFrame(*this, [this] {
    if (!enabled) {
      fill(brush(WindowBrushSet::Grouping));
      return;
    }
    fill(brush(pressed   ? WindowBrushSet::BorderFocus
               : hovered ? WindowBrushSet::ButtonBodyHover
                         : WindowBrushSet::ButtonBody));
    if (box.editTextFormat == nullptr) return;
    const MeasuredText shown = measureText(*box.editTextFormat, box.value.empty() ? box.placeholder : box.value);
    drawText(*this, shown, static_cast<float>((fullRect.width - shown.width) / 2),
             static_cast<float>((fullRect.height - shown.height) / 2), brush(WindowBrushSet::Text));
  });
}

ButtonInputControl::Edit::Edit(ButtonInputControl& owner, Window::WindowControlContainer& container)
    : EditControl(container), box(owner) {}

bool ButtonInputControl::Edit::procKeyDown(std::uint32_t key) {
  if (key == Platform::Ui::VK_RETURN || key == Platform::Ui::VK_ESCAPE) {
    if (mouseService != nullptr && mouseService->focus == this) mouseService->releaseFocus(nullptr);
    return true;
  }
  return EditControl::procKeyDown(key);
}

void ButtonInputControl::Edit::procKillFocus(Window::WindowMouse* next) {
  EditControl::procKillFocus(next);
  box.leaveEdit();
}

void ButtonInputControl::Edit::setGroupFocus(bool on) {
  if (on)
    box.enterEdit();
  else
    procKillFocus(nullptr);
}

}  // namespace Control
