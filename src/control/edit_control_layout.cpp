// The edit control's layout, scrolling, drawing and input method place.
#include <algorithm>
#include <cmath>
#include <vector>

#include "control/edit_control.h"
#include "system/text.h"
#include "window/window_service.h"

namespace Control {

namespace Ui = Platform::Ui;
namespace DWrite = Platform::DWrite;
using Window::WindowBrushSet;

namespace {

constexpr std::int32_t kInset = 4;

// Carriage returns, alone or before a line feed, become line feeds; a
// position behind a removed unit moves back with the text.
void normaliseLineBreaks(std::u16string& text, std::initializer_list<std::int32_t*> positions) {
  if (text.find(u'\r') == std::u16string::npos) return;
  std::u16string out;
  out.reserve(text.size());
  std::vector<std::int32_t> removedBefore(text.size() + 1, 0);
  std::int32_t removed = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    removedBefore[i] = removed;
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      ++removed;  // the line feed that follows stays
    } else {
      out.push_back(text[i] == u'\r' ? u'\n' : text[i]);
    }
  }
  removedBefore[text.size()] = removed;
  for (std::int32_t* position : positions) {
    const auto at = static_cast<std::size_t>(std::clamp<std::int32_t>(*position, 0, static_cast<std::int32_t>(text.size())));
    *position -= removedBefore[at];
  }
  text = std::move(out);
}

}  // namespace

Platform::D2d::Brush& EditControl::brush(std::size_t index) { return Window::WindowService::Get()->brushSet[index]; }

DWrite::TextLayout& EditControl::layout() {
  return *textLayout.layout.createResource("Media::ComResource<struct IDWriteTextLayout>::createResource");
}

std::int32_t EditControl::innerWidth() const { return std::max(visibleRect.width - 2 * kInset, 0); }
std::int32_t EditControl::innerHeight() const { return std::max(visibleRect.height - 2 * kInset, 0); }
float EditControl::lineHeight() { return textFormat(formatIndex).getHeight(); }
std::int32_t EditControl::marginX() {
  return std::min(visibleRect.width / 4, 2 * static_cast<std::int32_t>(std::ceil(lineHeight())));
}
std::int32_t EditControl::marginY() {
  return std::min(visibleRect.height / 4, static_cast<std::int32_t>(std::ceil(lineHeight())));
}

std::int32_t EditControl::scrollRangeMax() { return innerHeight() == 0 ? 0 : layoutHeight + marginY(); }

void EditControl::updateLayout() {
  normaliseLineBreaks(text, {&caret, &anchor, &selectStart, &selectEnd});
  length = static_cast<std::int32_t>(text.size());
  caret = std::clamp(caret, 0, length);
  if (hasSelection() && selectEnd > length) {
    selectStart = selectEnd = 0;
    anchor = caret;
  }
  Resource::TextFormat& format = textFormat(formatIndex);
  const std::wstring wide = System::fromUtf16(text);
  textLayout.layout.reset(Resource::TextLayout::create(format.get(), wide, wide.size()));
  const DWrite::TextMetrics metrics = textLayout.getMetrics();
  hitTestCapacity = metrics.maxBidiReorderingDepth * metrics.lineCount;
  layoutWidth = static_cast<std::int32_t>(std::ceil(metrics.width));
  layoutHeight = static_cast<std::int32_t>(std::ceil(metrics.height));
}

DWrite::HitTestMetrics EditControl::hitCaret(const char* place, float* x, float* y) {
  DWrite::HitTestMetrics box;
  const Platform::HRESULT hr = layout().hitTestTextPosition(static_cast<std::uint32_t>(caret), false, x, y, &box);
  if (Platform::failed(hr)) throw System::makeHresultException("layout->HitTestTextPosition", place, hr);
  return box;
}

void EditControl::applyCentring(std::int32_t& x, std::int32_t& y) {
  if (centerHorizontal && innerWidth() > layoutWidth + marginX() / 2) x = (layoutWidth - innerWidth()) / 2;
  if (centerVertical && innerHeight() > layoutHeight + marginY() / 2) y = (layoutHeight - innerHeight()) / 2;
}

void EditControl::clampScroll(std::int32_t& x, std::int32_t& y) {
  x = std::min(x, std::max(layoutWidth + marginX() / 2 - innerWidth(), 0));
  y = std::min(y, std::max(layoutHeight + marginY() / 2 - innerHeight(), 0));
}

void EditControl::updateScroll() {
  float x = 0, y = 0;
  const DWrite::HitTestMetrics box = hitCaret("Control::EditControl::updateScroll", &x, &y);
  const std::int32_t mx = marginX(), my = marginY();
  // The caret keeps a margin on both sides; the leading side wins.
  std::int32_t sx = std::max(scrollX, static_cast<std::int32_t>(box.left + box.width) - innerWidth() + mx);
  sx = std::min(sx, static_cast<std::int32_t>(box.left) - mx);
  std::int32_t sy = std::max(scrollY, static_cast<std::int32_t>(box.top + box.height) - innerHeight() + my);
  sy = std::min(sy, static_cast<std::int32_t>(box.top) - my);
  sx = std::max(sx, 0);
  sy = std::max(sy, 0);
  applyCentring(sx, sy);
  // A centred (negative) value stays.
  clampScroll(sx, sy);
  scrollX = sx;
  scrollY = sy;
  if (onScroll) onScroll(*this);
}

void EditControl::autoScroll(std::int32_t x, std::int32_t y) {
  const std::int32_t w = fullRect.width, h = fullRect.height;
  const std::int32_t fx = fullX(x), fy = fullY(y);
  std::int32_t sx = scrollX, sy = scrollY;
  if (fx <= -kInset) sx += fx / 4;
  else if (fx >= w + kInset) sx += (fx - w) / 4;
  if (fy <= -kInset) sy += fy / 4;
  else if (fy >= h + kInset) sy += (fy - h) / 4;
  sx = std::clamp(sx, 0, std::max(layoutWidth + marginX() / 2 - innerWidth(), 0));
  sy = std::clamp(sy, 0, std::max(layoutHeight + marginY() / 2 - innerHeight(), 0));
  applyCentring(sx, sy);
  if (sx == scrollX && sy == scrollY) return;
  scrollX = sx;
  scrollY = sy;
  if (onScroll) onScroll(*this);
}

void EditControl::procPaint() {
  if (!isDrawable() || drawState == nullptr) return;
  {
    DrawScope outer = visibleScope();
    fill(brush(WindowBrushSet::Background));
    origin = {fullRect.x, fullRect.y};
    drawRectangle(0, 0, static_cast<float>(fullRect.width), static_cast<float>(fullRect.height),
                  brush(focused ? WindowBrushSet::BorderFocus : WindowBrushSet::Border), 2);
    const std::int32_t left = std::max(fullRect.x + kInset, visibleRect.x);
    const std::int32_t top = std::max(fullRect.y + kInset, visibleRect.y);
    const std::int32_t right = std::min(fullRect.x + fullRect.width - kInset, visibleRect.x + visibleRect.width);
    const std::int32_t bottom = std::min(fullRect.y + fullRect.height - kInset, visibleRect.y + visibleRect.height);
    if (left < right && top < bottom) {
      DrawScope inner(*this, left, top, right, bottom, true);
      origin = {fullRect.x - scrollX + kInset, fullRect.y - scrollY + kInset};
      drawSelectRange();
      target->drawTextLayout({static_cast<float>(origin.x), static_cast<float>(origin.y)}, layout(),
                             brush(WindowBrushSet::Text), Platform::D2d::DRAW_TEXT_OPTIONS_CLIP);
    }
  }
  drawCursor(true);
}

void EditControl::drawSelectRange() {
  if (!hasSelection() || hitTestCapacity == 0) return;
  std::vector<DWrite::HitTestMetrics> boxes(hitTestCapacity);
  std::uint32_t count = 0;
  const Platform::HRESULT hr =
      layout().hitTestTextRange(static_cast<std::uint32_t>(selectStart), static_cast<std::uint32_t>(selectEnd - selectStart),
                                0, 0, boxes.data(), hitTestCapacity, &count);
  if (Platform::failed(hr))
    throw System::makeHresultException("layout->HitTestTextRange", "Control::EditControl::drawSelectRange", hr);
  for (std::uint32_t i = 0; i < count; ++i) {
    const DWrite::HitTestMetrics& b = boxes[i];
    fillRectangle(b.left, b.top, b.left + b.width, b.top + b.height, brush(WindowBrushSet::TextSelect));
  }
}

void EditControl::drawCursor(bool show) {
  if (!focused || !isDrawable() || drawState == nullptr) return;
  float x = 0, y = 0;
  const DWrite::HitTestMetrics box = hitCaret("Control::EditControl::drawCursor", &x, &y);
  const std::int32_t cx = static_cast<std::int32_t>(x) - scrollX + kInset;
  const std::int32_t cy = static_cast<std::int32_t>(std::lround(y)) - scrollY + kInset;
  const std::int32_t height = static_cast<std::int32_t>(std::lround(box.height));
  DrawScope scope = visibleScope();
  origin = {fullRect.x, fullRect.y};
  if (show) {
    fillRectangle(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cx + 1),
                  static_cast<float>(cy + height), brush(WindowBrushSet::Text));
    return;
  }
  // Erasing shows the character under the caret again.
  DrawScope column(*this, fullRect.x + cx, fullRect.y + cy, fullRect.x + cx + 1, fullRect.y + cy + height, true);
  fill(brush(WindowBrushSet::Background));
  target->drawTextLayout({static_cast<float>(fullRect.x - scrollX + kInset), static_cast<float>(fullRect.y - scrollY + kInset)},
                         layout(), brush(WindowBrushSet::Text), Platform::D2d::DRAW_TEXT_OPTIONS_CLIP);
}

void EditControl::updateImePosition() {
  if (mouseService == nullptr || mouseService->focus != this || !mouseService->imeState.open) return;
  float x = 0, y = 0;
  hitCaret("Control::EditControl::updateImePosition", &x, &y);
  const Ui::POINT at{fullRect.x + static_cast<std::int32_t>(std::lround(x)) - scrollX + kInset,
                     fullRect.y + static_cast<std::int32_t>(std::lround(y)) - scrollY + kInset + 1};
  const Ui::RECT area{fullRect.x, fullRect.y, fullRect.x + fullRect.width, fullRect.y + fullRect.height};
  Ui::immSetCompositionWindow(mouseService->window, at, area);
}

bool EditControl::procFocusIme(Window::ImeState& state) {
  float x = 0, y = 0;
  hitCaret("Control::EditControl::procFocusIme", &x, &y);
  const Ui::HWND window = mouseService != nullptr ? mouseService->window : nullptr;
  if (!state.open) {
    state.open = true;
    Ui::immAssociateContext(window, true);
  }
  const Ui::POINT at{fullRect.x + static_cast<std::int32_t>(std::lround(x)) - scrollX + kInset,
                     fullRect.y + static_cast<std::int32_t>(std::lround(y)) - scrollY + kInset + 1};
  Ui::immSetCompositionWindow(window, at, {fullRect.x, fullRect.y, fullRect.x + fullRect.width, fullRect.y + fullRect.height});
  DWrite::TextFormat& format = textFormat(formatIndex).get();
  std::wstring family;
  format.getFontFamilyName(&family);
  const auto height = -static_cast<std::int32_t>(std::ceil(format.getFontSize()));
  if (family != state.font.lfFaceName || height != state.font.lfHeight) {
    state.font.lfHeight = height;
    const std::size_t n = std::min<std::size_t>(family.size(), 31);
    std::copy_n(family.begin(), n, state.font.lfFaceName);
    state.font.lfFaceName[n] = L'\0';
    Ui::immSetCompositionFont(window, state.font);
  }
  return true;
}

}  // namespace Control
