#pragma once
// The layout boxes and passive painters every panel uses: an invisible box
// placed at fractions of its anchored area, a filled rectangle with a paint
// hook, a static text, and a panel's title strip. Only the rectangle takes
// input; the others are no input targets. User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "resource/font_resource.h"
#include "window/window_control.h"

namespace Control {

class LayoutControl : public Window::WindowControl {
 public:
  LayoutControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom);
  LayoutControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom);
  void procPaint() override {}
  // The anchored area, then the fractions of it.
  void updatePosition() override;

  float leftFraction = 0, topFraction = 0, rightFraction = 1, bottomFraction = 1;
};

class RectControl : public Window::WindowControlRenderTarget {
 public:
  using WindowControlRenderTarget::WindowControlRenderTarget;
  // The brush, then the hook, drawing relative to the control's corner.
  void procPaint() override;

  Platform::D2d::Brush* fillBrush = nullptr;
  std::function<void(RectControl&)> paintHook;
};

class TextControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
 public:
  enum class Alignment { Left = 0, Centred = 1, Trimmed = 2 };
  TextControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
              std::int32_t bottom, std::wstring text, Alignment alignment);
  TextControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top, std::int32_t right,
              std::int32_t bottom, std::wstring text, Alignment alignment);
  void procPaint() override;

  std::wstring text;
  Alignment alignment;
  Resource::TextFormat* textFormat;
  // TextDisable takes its place while the control is disabled.
  Platform::D2d::Brush* textBrush;
  Platform::D2d::Brush* backgroundBrush = nullptr;
  Platform::D2d::Brush* frameBrush = nullptr;
};

class TitleHeaderControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
 public:
  // Full width, "TitleHeaderHeight" + 2 high, at the container's top.
  TitleHeaderControl(Window::WindowControlContainer& container, std::wstring title);
  void procPaint() override;

  std::wstring title;
  std::wstring secondary;
};

}  // namespace Control
