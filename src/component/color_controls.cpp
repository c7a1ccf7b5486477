#include "component/color_controls.h"

#include <algorithm>
#include <cmath>

#include "component/color_setting_component.h"
#include "control/widget_paint.h"
#include "system/color.h"
#include "system/setting_service.h"
#include "system/setting_values.h"

namespace Component {
namespace {

using Brushes = Window::WindowBrushSet;
constexpr float kPi = 3.14159265f;

float f(std::int32_t v) { return static_cast<float>(v); }
std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// A closed polygon of 48 points around a centre.
void drawCircle(Media::RenderTarget& target, float cx, float cy, float radius, Platform::D2d::Brush& brush,
                float stroke) {
  std::array<Platform::D2d::Point2F, 48> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(points.size());
    points[i] = {cx + radius * std::cos(a), cy + radius * std::sin(a)};
  }
  target.drawPath(points.data(), static_cast<std::uint32_t>(points.size()), brush, stroke, nullptr);
}

// The option of the object settings window's "Setting" section.
bool settingOption(const char* key) {
  System::IniFile* settings = Setting::getMainIniFile();
  return settings != nullptr && settings->getValue("Setting", key).toInt(0) != 0;
}

}  // namespace

Platform::D2d::ColorF contrastGrey(float red, float green, float blue) {
  const float y = 0.299f * red + 0.587f * green + 0.114f * blue;
  const float g = std::clamp(y < 0.5f ? y + 0.66f : y - 0.66f, 0.2f, 0.8f);
  return {g, g, g, 1};
}

// The wheel.

EffectColorCircleControl::EffectColorCircleControl(EffectColorSettingComponent& owner,
                                                   Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {}

void EffectColorCircleControl::procMove() {
  const std::int32_t w = fullRect.width, h = fullRect.height;
  d = std::max(std::min(w, h) - 2, 0);
  r = d / 8;
  s = std::max(static_cast<std::int32_t>(static_cast<float>(d - 2 * r) * 0.70710677f) - 4, 0);
  offset = (d - s) / 2;
  if (s == 0) d = 0;
  left = (w - d) / 2;
  top = (h - d) / 2;
  updateImage();
}

void EffectColorCircleControl::updateImage() {
  if (d == 0 || (cachedHue == window.hue && imageSide == d)) return;
  cachedHue = window.hue;
  imageSide = d;
  image.assign(static_cast<std::size_t>(d) * d * 4, 0);
  const float radius = d * 0.5f, inner = radius - r;
  const float base = static_cast<float>(window.colorCircleAngle);
  for (std::int32_t i = 0; i < d; ++i) {
    for (std::int32_t j = 0; j < d; ++j) {
      const float dx = j - radius, dy = i - radius;
      const float l = std::sqrt(dx * dx + dy * dy);
      if (l > radius || l < inner || (dx == 0 && dy == 0)) continue;
      const float q = (std::atan2(dx, dy) + kPi) * 3 / kPi + 6 - base / 60;
      const float n = std::floor(q);
      const auto k = static_cast<std::int32_t>(n) % 6;
      const auto v = static_cast<std::int32_t>(std::round((q - n) * 255));
      std::int32_t rgb[3] = {0, 0, 0};
      switch (k) {
        case 0: rgb[0] = 255, rgb[2] = v; break;
        case 1: rgb[0] = 255 - v, rgb[2] = 255; break;
        case 2: rgb[1] = v, rgb[2] = 255; break;
        case 3: rgb[1] = 255, rgb[2] = 255 - v; break;
        case 4: rgb[0] = v, rgb[1] = 255; break;
        case 5: rgb[0] = 255, rgb[1] = 255 - v; break;
        default: break;
      }
      const auto alpha = static_cast<std::int32_t>(std::round(std::min(l - inner, radius - l) * 255));
      std::uint8_t* p = &image[(static_cast<std::size_t>(i) * d + j) * 4];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(alpha >= 255 ? rgb[c] : rgb[c] * alpha / 255);
      p[3] = static_cast<std::uint8_t>(std::min(alpha, 255));
    }
  }
  const System::RGBA c = System::hsvToRgb(window.hue, 1, 1);
  const float full[3] = {c.r, c.g, c.b};
  for (std::int32_t y = 0; y < s; ++y) {
    const double w = s > 1 ? static_cast<double>(s - y - 1) / (s - 1) * 255 : 255;
    for (std::int32_t x = 0; x < s; ++x) {
      const double t = s > 1 ? static_cast<double>(x) / (s - 1) : 1;
      std::uint8_t* p = &image[(static_cast<std::size_t>(offset + y) * d + offset + x) * 4];
      for (int ch = 0; ch < 3; ++ch) p[ch] = byte(w * ((full[ch] - 1) * t + 1));
      p[3] = 255;
    }
  }
}

std::uint32_t EffectColorCircleControl::imagePixel(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* p = &image[(static_cast<std::size_t>(y) * imageSide + x) * 4];
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

std::int32_t EffectColorCircleControl::hitZone(std::int32_t x, std::int32_t y) const {
  if (d == 0) return 0;
  const std::int32_t dx = x - left, dy = y - top;
  const float half = d / 2.0f;
  const float l = std::sqrt((dx - half) * (dx - half) + (dy - half) * (dy - half));
  const std::int32_t ring = std::abs(static_cast<std::int32_t>(l) - (d - r) / 2) - r / 2;
  const std::int32_t square = std::max({offset - dx, dx - s - offset, offset - dy, dy - s - offset});
  if (ring > 8 && square > 8) return 0;
  return ring < square ? 1 : 2;
}

void EffectColorCircleControl::procMouseMove(std::int32_t x, std::int32_t y) {
  const std::int32_t zone = hitZone(x + visibleRect.x - fullRect.x, y + visibleRect.y - fullRect.y);
  if (zone == hoverZone) return;
  hoverZone = zone;
  procPaint();
}

void EffectColorCircleControl::procMouseLeave() {
  hoverZone = 0;
  procPaint();
}

void EffectColorCircleControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  const std::int32_t px = x + visibleRect.x - fullRect.x, py = y + visibleRect.y - fullRect.y;
  hoverZone = hitZone(px, py);
  if (hoverZone == 0 || dragZone != 0) return;
  dragZone = hoverZone;
  if (mouseService != nullptr)
    mouseService->beginDrag(fullRect.x - visibleRect.x, fullRect.y - visibleRect.y,
                            Window::WindowMouseService::cursor(Window::WindowMouseService::CursorPicker));
  window.beginGesture();
  applyPoint(px, py);
}

void EffectColorCircleControl::procMouseDrag(std::int32_t x, std::int32_t y) {
  if (dragZone != 0) applyPoint(x, y);
}

void EffectColorCircleControl::applyPoint(std::int32_t x, std::int32_t y) {
  float hue = window.hue, saturation = window.saturation, value = window.value;
  if (dragZone == 1) {
    const float dx = x - left - d / 2.0f, dy = y - top - d / 2.0f;
    if (dx == 0 && dy == 0) return;
    const float turn = std::atan2(dx, -dy) / 6.2831855f + window.colorCircleAngle / 360.0f + 1;
    hue = turn - std::floor(turn);
  } else {
    const float span = static_cast<float>(std::max(s - 1, 1));
    saturation = std::clamp((x - left - offset) / span, 0.0f, 1.0f);
    value = std::clamp(1 - (y - top - offset) / span, 0.0f, 1.0f);
  }
  window.setHsv(hue, saturation, value);
  window.applyColor();
}

void EffectColorCircleControl::endDrag() {
  if (dragZone == 0) return;
  dragZone = 0;
  window.endGesture();
  procPaint();
}

void EffectColorCircleControl::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(Brushes::Background));
    fill(Control::brush(Brushes::Grouping));
    if (d == 0) return;
    updateImage();
    Platform::D2d::BitmapProperties properties;
    properties.pixelFormat = {Platform::D2d::FORMAT_R8G8B8A8_UNORM, Platform::D2d::AlphaMode::Premultiplied};
    std::shared_ptr<Platform::D2d::Bitmap> bitmap;
    const Platform::D2d::SizeU size{static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(d)};
    if (target->createBitmap(size, image.data(), static_cast<std::uint32_t>(d) * 4, properties, &bitmap) >= 0) {
      const Platform::D2d::RectF at{f(origin.x + left), f(origin.y + top), f(origin.x + left + d),
                                    f(origin.y + top + d)};
      target->drawBitmap(*bitmap, &at, 1.0f, Platform::D2d::InterpolationMode::NearestNeighbor, nullptr);
    }
    const float cx = left + d / 2.0f, cy = top + d / 2.0f;
    Platform::D2d::Brush& hover = Control::brush(Brushes::AnchorHover);
    if (hoverZone == 1) {
      drawCircle(*this, f(origin.x) + cx, f(origin.y) + cy, d / 2.0f, hover, 1.5f);
      drawCircle(*this, f(origin.x) + cx, f(origin.y) + cy, (d - 2 * r) / 2.0f, hover, 1.5f);
    } else if (hoverZone == 2) {
      const float half = s / 2.0f + 0.5f;
      drawRectangle(cx - half, cy - half, cx + half, cy + half, hover, 1.2f);
    }
    const float theta = (window.hue - window.colorCircleAngle / 360.0f) * 2 * kPi;
    const float sn = std::sin(theta), cs = std::cos(theta);
    const Platform::D2d::Point2F p{f(origin.x) + cx + (d - r) / 2.0f * sn, f(origin.y) + cy - (d - r) / 2.0f * cs};
    const Platform::D2d::Point2F hl{(r - 2) / 2.0f * sn, -(r - 2) / 2.0f * cs}, o{-1.5f * cs, -1.5f * sn};
    Platform::D2d::Brush& anchor = Control::brush(Brushes::Anchor);
    const auto line = [&](float ax, float ay, float bx, float by) {
      target->drawLine({p.x + ax, p.y + ay}, {p.x + bx, p.y + by}, anchor, 2, nullptr);
    };
    line(hl.x + o.x, hl.y + o.y, -hl.x + o.x, -hl.y + o.y);
    line(hl.x - o.x, hl.y - o.y, -hl.x - o.x, -hl.y - o.y);
    line(hl.x + o.x, hl.y + o.y, hl.x - o.x, hl.y - o.y);
    line(-hl.x + o.x, -hl.y + o.y, -hl.x - o.x, -hl.y - o.y);
    const float mx = f(origin.x) + cx + (window.saturation - 0.5f) * s;
    const float my = f(origin.y) + cy + (0.5f - window.value) * s;
    drawCircle(*this, mx, my, 3.5f, Control::brush(Brushes::AnchorEdge), 4);
    drawCircle(*this, mx, my, 3.5f, anchor, 2);
  });
}

// The slider panels.

EffectColorInputBase::EffectColorInputBase(EffectColorSettingComponent& owner, Window::WindowControlContainer& container,
                                           const std::array<const wchar_t*, 3>& texts)
    : WindowControlRenderTarget(container, 0, 0, 0, 0),
      window(owner),
      itemHeight(Setting::settingItemHeight),
      children(&fullRect, &visibleRect, depth),
      box(children, 0, 2, 0, 0) {
  const std::int32_t h = itemHeight;
  const auto group = std::make_shared<std::vector<Control::EditFocusGroup*>>();
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t rowTop = static_cast<std::int32_t>(i) * (h + 2);
    labels[i] = std::make_unique<Control::TextControl>(box, 0, rowTop, h, h, texts[i],
                                                       Control::TextControl::Alignment::Centred);
    if (labels[i]->mouseService != nullptr) labels[i]->mouseService->removeMouse(labels[i].get());
    sliders[i] = std::make_unique<Control::SliderInputControl>(box, h, rowTop, h);
    Control::SliderInputControl& slider = *sliders[i];
    slider.forceButtons = true;
    slider.onChange = [this, i](Control::SliderInputControl& changed) { changeValue(i, changed.getValue()); };
    slider.onBegin = [this](Control::SliderInputControl&) { window.beginGesture(); };
    slider.onEnd = [this](Control::SliderInputControl&) { window.endGesture(); };
  }
}

void EffectColorInputBase::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(Brushes::Background));
    fill(Control::brush(Brushes::Grouping));
    for (Window::WindowControl* child : children.children) child->procPaint();
  });
}

EffectColorInputRGBControl::EffectColorInputRGBControl(EffectColorSettingComponent& owner,
                                                       Window::WindowControlContainer& container)
    : EffectColorInputBase(owner, container, {L"R", L"G", L"B"}) {
  const System::Bytes3 bytes = System::colorToBytes(window.color[0], window.color[1], window.color[2]);
  const std::uint8_t values[3] = {bytes.r, bytes.g, bytes.b};
  for (std::size_t i = 0; i < 3; ++i) sliders[i]->setRange(values[i], 0, 255, 1.0);
}

void EffectColorInputRGBControl::updateValue() {
  const System::Bytes3 bytes = System::colorToBytes(window.color[0], window.color[1], window.color[2]);
  const std::uint8_t values[3] = {bytes.r, bytes.g, bytes.b};
  for (std::size_t i = 0; i < 3; ++i) {
    sliders[i]->setValue(values[i]);
    sliders[i]->pinPointer = settingOption("SlideMouseHidden");
    sliders[i]->showPosition = !settingOption("SliderCursorHidden");
  }
}

void EffectColorInputRGBControl::changeValue(std::size_t index, double v) {
  Color4 c = window.color;
  c[index] = static_cast<float>(std::trunc(v) / 255.0);
  window.setColor(c);
  window.applyColor();
}

EffectColorInputHSVControl::EffectColorInputHSVControl(EffectColorSettingComponent& owner,
                                                       Window::WindowControlContainer& container)
    : EffectColorInputBase(owner, container, {L"H", L"S", L"V"}) {
  const System::HSV hsv = System::rgbToHsv(window.color[0], window.color[1], window.color[2]);
  sliders[0]->setRange(hsv.hue * 360.0, 0, 360, 0.1);
  sliders[1]->setRange(hsv.saturation * 100.0, 0, 100, 0.1);
  sliders[2]->setRange(hsv.value * 100.0, 0, 100, 0.1);
}

void EffectColorInputHSVControl::updateValue() {
  const double values[3] = {window.hue * 360.0, window.saturation * 100.0, window.value * 100.0};
  for (std::size_t i = 0; i < 3; ++i) {
    sliders[i]->setValue(values[i]);
    sliders[i]->pinPointer = settingOption("SlideMouseHidden");
    sliders[i]->showPosition = !settingOption("SliderCursorHidden");
  }
}

void EffectColorInputHSVControl::changeValue(std::size_t index, double v) {
  float hsv[3] = {window.hue, window.saturation, window.value};
  hsv[index] = std::clamp(static_cast<float>(v / (index == 0 ? 360.0 : 100.0)), 0.0f, 1.0f);
  window.setHsv(hsv[0], hsv[1], hsv[2]);
  window.applyColor();
}

}  // namespace Component
