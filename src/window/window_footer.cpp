#include "window/window_footer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "media/text_format.h"
#include "resource/resource_service.h"
#include "system/setting_values.h"
#include "system/translate_service.h"
#include "window/window_service.h"

namespace Window {
namespace {

struct MeasuredText {
  std::shared_ptr<Platform::DWrite::TextLayout> layout;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

MeasuredText measure(Resource::TextFormat& format, const std::wstring& text) {
  Resource::TextLayout layout;
  layout.layout.reset(Resource::TextLayout::create(format.get(), text));
  const Resource::TextLayout::Size size = layout.getSize();
  return {layout.layout.get(), size.width, size.height};
}

// Where the activity marker stands at the step: [left, right) in the part
// of the strip right of the bar, going along it in kSteps steps and back.
std::optional<std::pair<std::int32_t, std::int32_t>> activityMarker(std::int32_t step, std::int32_t bar,
                                                                    std::int32_t width, std::int32_t height) {
  constexpr std::int32_t kSteps = 16;
  const std::int32_t size = 2 * height;
  const std::int32_t room = width - bar - size;
  if (step < 0 || room <= 0) return std::nullopt;
  const std::int32_t phase = step % (2 * kSteps);
  const std::int32_t along = phase <= kSteps ? phase : 2 * kSteps - phase;
  const std::int32_t left = bar + static_cast<std::int32_t>(std::int64_t{room} * along / kSteps);
  return std::pair{left, left + size};
}

}  // namespace

WindowFooter::WindowFooter(WindowService& owner) : windowService(&owner) {
  target = owner.target;
  drawState = owner.drawState;
}

void WindowFooter::setText(const wchar_t* left, const wchar_t* right) {
  bool changed = false;
  if (left != nullptr && leftText != left) {
    leftText = left;
    changed = true;
  }
  if (right != nullptr && rightText != right) {
    rightText = right;
    changed = true;
  }
  if (changed) draw();
}

void WindowFooter::setStatus(const wchar_t* status, const wchar_t* detail, float newProgress) {
  // An empty status ends the display whatever detail comes with it (the
  // end of an export clears both).
  std::wstring text;
  if (status != nullptr && *status != 0) {
    text = Translate::translate(Translate::Table::Message, status);
    if (detail != nullptr) text += std::wstring(L" ") + detail;
  }
  if (text == statusText) {
    if (newProgress != progress) {
      progress = newProgress;
      draw();
    }
    return;
  }
  statusText = std::move(text);
  if (statusText.empty()) activity = -1;
  if (WindowMouseService* mouse = WindowMouseService::Get()) {
    const auto* wanted = WindowMouseService::cursor(statusText.empty() ? WindowMouseService::CursorArrow
                                                                       : WindowMouseService::CursorWait);
    if (mouse->wantedCursor != wanted) {
      mouse->setCursor(wanted);
      mouse->applyCursor();
    }
  }
  progress = newProgress;
  draw();
}

void WindowFooter::setActivity(std::int32_t step) {
  if (step < 0) step = -1;
  if (step == activity) return;
  activity = step;
  if (!statusText.empty()) draw();
}

void WindowFooter::setNote(const std::wstring& note) {
  if (note == noteText) return;
  noteText = note;
  draw();
}

void WindowFooter::draw() {
  const std::int32_t height = Setting::footerHeight;
  const std::int32_t width = std::max(windowService->layoutWidth - Setting::windowSeparatorSize + 2, 0);
  const std::int32_t top = windowService->layoutHeight - Setting::windowSeparatorSize;
  DrawScope scope(*this, 0, top, width, top + height, true);
  Window::WindowBrushSet& brushes = windowService->brushSet;
  if (!statusText.empty()) {
    fill(brushes[WindowBrushSet::FooterProgress]);
    const std::int32_t bar = progress > 0 ? static_cast<std::int32_t>(static_cast<float>(width) * progress) : 0;
    if (bar > 0)
      fillRectangle(0, 0, static_cast<float>(bar), static_cast<float>(height), brushes[WindowBrushSet::FooterProgressBar]);
    if (const auto marker = activityMarker(activity, bar, width, height))
      fillRectangle(static_cast<float>(marker->first), 0, static_cast<float>(marker->second), static_cast<float>(height),
                    brushes[WindowBrushSet::FooterProgressBar]);
  } else {
    fill(brushes[WindowBrushSet::Footer]);
  }
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  if (resources == nullptr) return;
  Resource::TextFormat& format = resources->textFormats[Resource::TextFormatList::Footer];
  const std::int32_t pad = height / 3;
  const std::wstring& mainText = !statusText.empty() ? statusText : !noteText.empty() ? noteText : leftText;
  const MeasuredText main = measure(format, mainText);
  const MeasuredText right = measure(format, rightText);
  D2d::Brush& textBrush = brushes[WindowBrushSet::Text];
  const std::int32_t rightX = width - right.width - pad;
  const auto at = [this](std::int32_t x, std::int32_t y) {
    return D2d::Point2F{static_cast<float>(origin.x + x), static_cast<float>(origin.y + y)};
  };
  target->drawTextLayout(at(rightX, (height - right.height) / 2), *right.layout, textBrush,
                         D2d::DRAW_TEXT_OPTIONS_CLIP);
  const std::int32_t clipRight = std::max(0, std::min(width, rightX - pad));
  DrawScope clip(*this, 0, 0, clipRight, height, false);
  target->drawTextLayout(at(pad, (height - main.height) / 2), *main.layout, textBrush, D2d::DRAW_TEXT_OPTIONS_CLIP);
}

}  // namespace Window
