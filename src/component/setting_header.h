#pragma once
// The header strip of the object settings window: the section gauge of the
// shown object (its span, section points, current frame and section) and
// the add-filter button. The gauge moves the current frame within the
// object, shows each point's time as a tooltip and carries the section
// point commands in its context menu. User-interface thread only.
#include <cstdint>

#include "control/button_control.h"
#include "control/simple_controls.h"
#include "edit/object.h"
#include "resource/font_resource.h"
#include "window/window_control.h"

namespace Component {
class SettingComponent;
}

namespace Control {

class SettingHeaderGaugeControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
 public:
  SettingHeaderGaugeControl(Component::SettingComponent& window, Window::WindowControlContainer& container,
                            std::int32_t right);

  // Frame offset at a gauge x and pixel of a frame offset; 0 unless the
  // bar is at least 2 wide and the object at least 2 frames long.
  std::int32_t offsetAt(std::int32_t x) const;
  std::int32_t pixelOf(std::int32_t offset) const;
  // The section point whose frame lies within 8 pixels of x, -1 for none.
  std::int32_t hitPoint(std::int32_t x) const;
  // Frame of section point i: the start, the boundaries, the last frame.
  std::int32_t pointFrame(std::int32_t point) const;
  std::int32_t pointCount() const;
  void measure();

  void procMove() override;
  void procPaint() override;
  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procMouseHover() override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;

  Component::SettingComponent& window;
  const Edit::Object* object = nullptr;
  std::int32_t length = 0;
  std::int32_t start = 0;
  std::int32_t barWidth = 0;
  std::int32_t barBottom = 0;
  std::int32_t hoveredPoint = -1;
  std::int32_t hoveredSection = -1;
  std::int32_t markerHeight = 8;
  std::int32_t margin = 12;
  std::int32_t top = 12;
  Resource::TextFormat* textFormat;

 private:
  void setFrame(std::int32_t frame);
  void paintMarkers();
  void paintSectionMark(std::int32_t point);
  std::int32_t pointPixel(std::int32_t point) const;
  std::int32_t pressX_ = 0;
};

}  // namespace Control

namespace Component {

class SettingHeader : public Window::WindowControlRenderTarget {
 public:
  SettingHeader(SettingComponent& window, Window::WindowControlContainer& container);
  // The shown object changed or was updated.
  void update();
  void procPaint() override;
  void procMove() override { children.updateLayout(); }
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  // The pop-up of the filters that can be added to the shown object.
  void showFilterMenu();

  SettingComponent& window;
  Window::WindowControlContainer children;
  Control::SettingHeaderGaugeControl gauge;
  Control::LayoutControl buttonArea;
  Control::IconButtonControl addButton;
};

}  // namespace Component
