#pragma once
// The colour window's editors of hue, saturation and value: the wheel (a
// hue ring around a saturation/value square, pressed and dragged; its
// image is rebuilt only when the hue, its size or the base angle change)
// and the RGB and HSV slider panels. Each change goes to the window, which
// writes it; a drag is one undo step. User-interface thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "control/simple_controls.h"
#include "control/slider_input.h"
#include "window/window_control.h"

namespace Component {

class EffectColorSettingComponent;

// The grey that outlines a colour swatch so that it stands out.
Platform::D2d::ColorF contrastGrey(float red, float green, float blue);

class EffectColorCircleControl : public Window::WindowControlRenderTarget {
 public:
  EffectColorCircleControl(EffectColorSettingComponent& window, Window::WindowControlContainer& container);

  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t x, std::int32_t y) override;
  void procKeyRelease() override { endDrag(); }
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procCaptureLost() override { endDrag(); }
  void procPaint() override;
  void procMove() override;

  // 0 none, 1 ring, 2 square, for a point in control coordinates.
  std::int32_t hitZone(std::int32_t x, std::int32_t y) const;
  // Turns the hue (ring) or sets saturation and value (square).
  void applyPoint(std::int32_t x, std::int32_t y);
  // Builds the pixels for the window's hue when they are stale.
  void updateImage();
  // 0xRRGGBBAA of the image (premultiplied).
  std::uint32_t imagePixel(std::int32_t x, std::int32_t y) const;

  EffectColorSettingComponent& window;
  std::vector<std::uint8_t> image;
  std::int32_t imageSide = 0;
  float cachedHue = -1;
  std::int32_t d = 0, r = 0, s = 0, offset = 0, left = 0, top = 0;
  std::int32_t dragZone = 0;
  std::int32_t hoverZone = 0;

 private:
  void endDrag();
};

class EffectColorInputBase : public Window::WindowControlRenderTarget {
 public:
  EffectColorInputBase(EffectColorSettingComponent& window, Window::WindowControlContainer& container,
                       const std::array<const wchar_t*, 3>& labels);

  void procPaint() override;
  void procMove() override { children.updateLayout(); }
  // Reloads the sliders from the window.
  virtual void updateValue() = 0;
  // A slider's value changed.
  virtual void changeValue(std::size_t index, double value) = 0;

  EffectColorSettingComponent& window;
  std::int32_t itemHeight;
  Window::WindowControlContainer children;
  Control::LayoutControl box;
  std::array<std::unique_ptr<Control::TextControl>, 3> labels;
  std::array<std::unique_ptr<Control::SliderInputControl>, 3> sliders;
};

class EffectColorInputRGBControl : public EffectColorInputBase {
 public:
  EffectColorInputRGBControl(EffectColorSettingComponent& window, Window::WindowControlContainer& container);
  void updateValue() override;
  void changeValue(std::size_t index, double value) override;
};

class EffectColorInputHSVControl : public EffectColorInputBase {
 public:
  EffectColorInputHSVControl(EffectColorSettingComponent& window, Window::WindowControlContainer& container);
  void updateValue() override;
  void changeValue(std::size_t index, double value) override;
};

}  // namespace Component
