#include "control/slider_input.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "control/widget_paint.h"
#include "platform/ui/input.h"
#include "system/setting_service.h"

namespace Control {
namespace {

namespace Ui = Platform::Ui;
using Mouse = Window::WindowMouseService;

std::int32_t clampUnits(double units, std::int32_t lo, std::int32_t hi) {
  if (units > static_cast<double>(hi)) return hi;
  if (units < static_cast<double>(lo)) return lo;
  return static_cast<std::int32_t>(units);
}

// 1000 walks 1000, 500, 250, 125, 50, 25, 10, 5, 2, 1.
std::int32_t reduceStep(std::int32_t step) { return step % 2 == 0 ? step / 2 : 2 * step / 5; }

}  // namespace

SliderInputControl::SliderInputControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top,
                                       std::int32_t bottom)
    : WindowControlRenderTarget(parent, left, top, 0, bottom),
      children_(&fullRect, &visibleRect, depth),
      minus_(children_, 0, 0, 0, 0),
      plus_(children_, 0, 0, 0, 0),
      area_(*this, children_),
      edit_(*this, children_) {
  setupChildren();
}

void SliderInputControl::setupChildren() {
  textFormat = &FontResource::textFormat(Resource::TextFormatList::EditControl);
  minimumTextWidth = measureText(*textFormat, L"-999999.000").width;
  edit_.visible = false;
  edit_.centerHorizontal = edit_.centerVertical = true;
  edit_.filter.emplace(L"[0-9+-.]");
  edit_.onChange = [this](EditControl& edit) { applyEditText(edit.getText(), 0); };
  edit_.acceptsWheel = true;
  minus_.icon = &Shapes::kMinus;
  plus_.icon = &Shapes::kPlus;
  minus_.onClick = [this](ButtonControl&) { apply(value - 1); };
  plus_.onClick = [this](ButtonControl&) { apply(value + 1); };
  for (RepeatClickButtonControl* button : {&minus_, &plus_}) {
    button->onBegin = [this](ButtonControl&) { openGroup(); };
    button->onEnd = [this](ButtonControl&) { closeGroup(); };
  }
  procMove();
}

void SliderInputControl::setRange(double d, double lo, double hi, double step) {
  const double callerDefault = d;
  if (hasConversion) {
    d = toDisplay(d, false);
    lo = toDisplay(lo, false);
    hi = toDisplay(hi, true);
    step = conversionStep;
  }
  // A step that is not positive, or above 1 by so much that it would round
  // to no unit, counts in whole units.
  if (!(step > 0) || std::lround(1.0 / step) < 1) step = 1;
  const auto units = [step](double x) { return clampUnits(std::round(x / step), INT32_MIN, INT32_MAX); };
  scale = static_cast<std::int32_t>(std::lround(1.0 / step));
  decimals = static_cast<std::int32_t>(std::log10(static_cast<double>(scale)));
  defaultValue = units(d);
  minimum = units(lo);
  maximum = std::max(minimum, units(hi));
  setValue(callerDefault);
  updateSteps();
}

void SliderInputControl::setValue(double x) {
  if (hasConversion) x = toDisplay(x, isEnd());
  const std::int32_t n = clampUnits(std::round(static_cast<double>(scale) * x), minimum, maximum);
  if (n == value) return;
  value = n;
  updateText();
  showInEdit();
}

double SliderInputControl::getValue() const {
  const double shown = static_cast<double>(value) / static_cast<double>(scale);
  return hasConversion ? fromDisplay(shown, isEnd()) : shown;
}

void SliderInputControl::updateText() {
  if (value == 0 && !zeroLabel.empty()) {
    text.clear();
    return;
  }
  std::wstring digits = std::to_wstring(std::abs(static_cast<std::int64_t>(value)));
  if (decimals > 0) {
    const std::size_t wanted = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), L'0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, L'.');
  }
  text = value < 0 ? L"-" + digits : digits;
}

void SliderInputControl::showInEdit() { edit_.setText(text); }

void SliderInputControl::updateSteps() {
  std::int64_t span = static_cast<std::int64_t>(maximum) - minimum;
  std::int64_t d = 1;
  if (dragSettings.moveMode == 0) {
    span = scale;
  } else if (dragSettings.moveMode == 1) {
    const Setting::SettingService* settings = Setting::SettingService::Get();
    d = std::max(1, settings != nullptr ? settings->screenWidth : 1920);
  } else {
    d = std::max(1, visibleRect.width);
  }
  unitsPerPixel = std::min(10.0f * static_cast<float>(scale), static_cast<float>(span) / static_cast<float>(d));
  unitsPerPixel = std::max(0.05f, unitsPerPixel * (static_cast<float>(dragSettings.moveRatio) / 100.0f));
  coarseStep = scale;
  while (static_cast<float>(coarseStep) > unitsPerPixel && coarseStep > 1) coarseStep = reduceStep(coarseStep);
  fineStep = scale;
  while (10.0f * static_cast<float>(fineStep) > unitsPerPixel && fineStep > 1) fineStep = reduceStep(fineStep);
}

void SliderInputControl::openGroup() {
  if (editGroupOpen) return;
  editGroupOpen = true;
  if (onBegin) onBegin(*this);
}

void SliderInputControl::closeGroup() {
  if (!editGroupOpen) return;
  editGroupOpen = false;
  if (onEnd) onEnd(*this);
}

void SliderInputControl::apply(std::int32_t n) {
  n = std::clamp(n, minimum, maximum);
  if (n == value) return;
  value = n;
  updateText();
  showInEdit();
  area_.procPaint();
  if (onChange) onChange(*this);
}

void SliderInputControl::applyEditText(const std::wstring& typed, std::int32_t delta) {
  openGroup();
  std::int32_t n;
  try {
    const double units = std::clamp(static_cast<double>(scale) * std::stod(typed), -2147483648.0, 2147483647.0);
    n = std::clamp(static_cast<std::int32_t>(std::clamp(static_cast<double>(std::lround(units)) + delta,
                                                        -2147483648.0, 2147483647.0)),
                   minimum, maximum);
  } catch (const std::invalid_argument&) {
    if (!typed.empty()) return;
    n = std::clamp(defaultValue, minimum, maximum);
  } catch (const std::out_of_range&) {
    return;
  }
  if (n == value) return;
  value = n;
  updateText();
  if (onChange) onChange(*this);
}

void SliderInputControl::switchEditMode(bool on) {
  closeGroup();
  if (on) {
    area_.visible = false;
    edit_.visible = true;
    edit_.setText(text);
    edit_.selectStart = edit_.anchor = 0;
    edit_.selectEnd = edit_.caret = edit_.length;
    if (mouseService != nullptr && mouseService->focus != &edit_) mouseService->releaseFocus(nullptr);
    edit_.setFocus(true, false);
  } else {
    area_.visible = true;
    edit_.visible = false;
    if (edit_.focused) edit_.setFocus(false, false);
  }
  edit_.procPaint();
  area_.procPaint();
}

void SliderInputControl::setEnabled(bool on) {
  enabled = on;
  for (Window::WindowControl* part : std::initializer_list<Window::WindowControl*>{&minus_, &plus_, &area_, &edit_})
    part->setEnabled(on);
}

void SliderInputControl::procMove() {
  const std::int32_t b = fullRect.height / 2;
  const bool buttons = !hideButtons && b > 0 && (forceButtons || fullRect.width >= minimumTextWidth + 2 * b);
  const auto place = [](Window::WindowControl& child, std::int32_t l, std::int32_t t, std::int32_t r,
                        std::int32_t bottom) {
    child.anchorLeft = l, child.anchorTop = t, child.anchorRight = r, child.anchorBottom = bottom;
  };
  minus_.visible = plus_.visible = buttons;
  place(minus_, 0, 0, b, 0);
  place(plus_, -b, 0, 0, 0);
  const std::int32_t inset = buttons ? b : 0;
  place(area_, inset, 0, -inset, 0);
  place(edit_, inset, 0, -inset, 0);
  children_.updateLayout();
  updateSteps();
}

void SliderInputControl::procPaint() {
  if (!isDrawable()) return;
  DrawScope scope = visibleScope();
  minus_.procPaint();
  plus_.procPaint();
  area_.procPaint();
  edit_.procPaint();
}

// The drag area.

SliderInputControl::SliderButton::SliderButton(SliderInputControl& owner, Window::WindowControlContainer& container)
    : ButtonControl(container, 0, 0, 0, 0), slider(owner) {}

void SliderInputControl::SliderButton::readModifiers(bool& shiftHeld, bool& directMode) const {
  shiftHeld = Ui::isKeyDown(Ui::VK_SHIFT);
  directMode = dragSettings.directMove ? !shiftHeld : Ui::isKeyDown(Ui::VK_MENU);
}

void SliderInputControl::SliderButton::jumpTo(std::int32_t localX) {
  const std::int64_t span = static_cast<std::int64_t>(slider.maximum) - slider.minimum;
  const std::int64_t offset = localX + visibleRect.x - fullRect.x;
  const std::int64_t n = slider.minimum + span * offset / std::max(1, fullRect.width);
  slider.apply(static_cast<std::int32_t>(std::clamp<std::int64_t>(n, slider.minimum, slider.maximum)));
}

void SliderInputControl::SliderButton::procLButtonDown(std::int32_t x, std::int32_t y) {
  slider.openGroup();
  if (mouseService != nullptr)
    mouseService->beginDrag(x, y, Mouse::cursor(slider.pinPointer ? Mouse::CursorNone : Mouse::CursorPicker));
  startValue = slider.value;
  startX = x;
  readModifiers(shift, direct);
  if (direct) jumpTo(x);
  procPaint();
}

void SliderInputControl::SliderButton::procMouseDrag(std::int32_t dx, std::int32_t dy) {
  bool nowShift = false, nowDirect = false;
  readModifiers(nowShift, nowDirect);
  if (nowShift != shift || nowDirect != direct) {
    // A changed modifier starts over where the pointer is: no jump.
    shift = nowShift;
    direct = nowDirect;
    if (mouseService != nullptr)
      mouseService->moveDragOrigin(mouseService->dragOffsetX + dx, mouseService->dragOffsetY + dy);
    startValue = slider.value;
    startX += dx;
    dx = 0;
  }
  if (direct) {
    jumpTo(startX + dx);
    return;
  }
  std::int64_t n;
  if (shift) {
    n = static_cast<std::int64_t>(startValue) + static_cast<std::int64_t>(dx) * slider.fineStep;
  } else {
    const std::int64_t m = std::lroundf(static_cast<float>(dx) * slider.unitsPerPixel);
    n = startValue + m - m % slider.coarseStep;
  }
  slider.apply(static_cast<std::int32_t>(std::clamp<std::int64_t>(n, slider.minimum, slider.maximum)));
}

bool SliderInputControl::SliderButton::procDragKey(std::uint32_t key) {
  if (key != Ui::VK_LEFT && key != Ui::VK_RIGHT) return false;
  const std::int32_t step = key == Ui::VK_LEFT ? -1 : 1;
  slider.apply(slider.value + step);
  startValue += step;
  return true;
}

void SliderInputControl::SliderButton::procLButtonUp(std::int32_t, std::int32_t) {
  if (mouseService == nullptr || mouseService->thresholdPassed) return;
  if (!direct || mouseService->isDoubleClick()) slider.switchEditMode(true);
}

void SliderInputControl::SliderButton::procCaptureLost() {
  slider.closeGroup();
  procPaint();
}

void SliderInputControl::SliderButton::procMouseMove(std::int32_t, std::int32_t) {
  if (!dragSettings.directMove && mouseService != nullptr) mouseService->setCursor(Mouse::cursor(Mouse::CursorSlider));
}

void SliderInputControl::SliderButton::procPaint() {
  paintFrame(*this, [this] {
    if (!enabled) {
      fill(brush(WindowBrushSet::Grouping));
      return;
    }
    const SliderInputControl& s = slider;
    const std::wstring& shown = s.value == 0 && !s.zeroLabel.empty() ? s.zeroLabel : s.text;
    const MeasuredText layout = measureText(*s.textFormat, shown);
    fill(brush(pressed   ? WindowBrushSet::ButtonBodySelect
               : hovered ? WindowBrushSet::ButtonBodyHover
                         : WindowBrushSet::ButtonBody));
    const std::int32_t w = fullRect.width;
    const float h = static_cast<float>(fullRect.height);
    if ((pressed || hovered) && s.showPosition && s.maximum > s.minimum && w > 8) {
      const float p = static_cast<float>(std::lroundf(static_cast<float>(s.value - s.minimum) *
                                                      static_cast<float>(w - 4) /
                                                      static_cast<float>(s.maximum - s.minimum)));
      fillRectangle(p, 0, p + 4, h, brush(WindowBrushSet::SliderCursor));
    }
    if (!pressed && !hovered && w > 8) {
      D2d::Brush& border = brush(WindowBrushSet::Border);
      const float right = static_cast<float>(w);
      if (s.startMark) {
        fillRectangle(0, 0, 2, h, border);
        fillRectangle(3, 0, 4, h, border);
      }
      if (s.endMark) {
        fillRectangle(right - 4, 0, right - 3, h, border);
        fillRectangle(right - 2, 0, right, h, border);
      }
    }
    drawText(*this, layout, static_cast<float>((w - layout.width) / 2),
             static_cast<float>((fullRect.height - layout.height) / 2), brush(WindowBrushSet::Text));
  });
}

// The edit box.

SliderInputControl::SliderEdit::SliderEdit(SliderInputControl& owner, Window::WindowControlContainer& container)
    : EditControl(container), slider(owner) {}

bool SliderInputControl::SliderEdit::procKeyDown(std::uint32_t key) {
  if (key == Ui::VK_RETURN || key == Ui::VK_ESCAPE) {
    if (mouseService != nullptr && mouseService->focus == this) mouseService->releaseFocus(nullptr);
    return true;
  }
  return EditControl::procKeyDown(key);
}

void SliderInputControl::SliderEdit::procMouseWheel(std::int32_t, std::int32_t, std::int32_t delta) {
  slider.applyEditText(getText(), delta > 0 ? -1 : 1);
  setText(slider.text);
}

void SliderInputControl::SliderEdit::procKillFocus(Window::WindowMouse* next) {
  EditControl::procKillFocus(next);
  slider.switchEditMode(false);
  if (mouseService != nullptr) mouseService->setCursor(mouseService->defaultCursor);
}

void SliderInputControl::SliderEdit::setGroupFocus(bool on) {
  if (on)
    slider.switchEditMode(true);
  else
    procKillFocus(nullptr);
}

bool SliderInputControl::SliderEdit::canFocus() { return slider.visible && slider.enabled; }

}  // namespace Control
