#pragma once
// Toggle buttons: a click inverts the checked flag and then runs the toggle
// callback. They paint a background (the state colour while hovered or
// pressed, or when framed and checked; otherwise the provider's or their
// own background), their content, and the frame when framed.
#include <functional>
#include <string>

#include "control/button_control.h"
#include "media/text_format.h"

namespace Control {

class CheckButtonControl : public ButtonControl {
 public:
  CheckButtonControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                     std::int32_t right, std::int32_t bottom);

  // Stores the toggle callback and makes the click toggle and call it.
  void setCallback(std::function<void(CheckButtonControl&)> callback);
  void procPaint() override;
  // What lies on the face: a tick when checked.
  virtual void paintContent();

  bool checked = false;
  bool framed = true;
  Platform::D2d::Brush* background;
  std::function<void(CheckButtonControl&)> onToggle;
  std::function<Platform::D2d::Brush&()> backgroundProvider;
};

class CheckBitmapButtonControl : public CheckButtonControl {
 public:
  using CheckButtonControl::CheckButtonControl;
  void paintContent() override;

  Platform::D2d::Bitmap* checkedBitmap = nullptr;
  Platform::D2d::Bitmap* uncheckedBitmap = nullptr;
};

class CheckTextButtonControl : public CheckButtonControl {
 public:
  using CheckButtonControl::CheckButtonControl;
  void paintContent() override;

  Resource::TextFormat* textFormat = nullptr;
  std::wstring text;
};

}  // namespace Control
