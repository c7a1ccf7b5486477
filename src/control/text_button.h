#pragma once
// Buttons that show a text: the plain text button (centred, with a
// drop-down triangle, or trimmed with an ellipsis), one that answers the
// mouse wheel while hovered, one with a small icon action at its right
// end, and a text field with a clear box that shows while the pointer is
// on it.
#include <functional>
#include <memory>
#include <string>

#include "control/button_control.h"
#include "media/text_format.h"

namespace Control {

class TextButtonControl : public ButtonControl {
 public:
  enum class Style { Centred = 0, DropDown = 1, Trimmed = 2 };

  TextButtonControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                    std::int32_t right, std::int32_t bottom, Style style = Style::Centred);
  TextButtonControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom, Style style = Style::Centred);
  void procPaint() override;

  Resource::TextFormat* textFormat;
  std::wstring text;
  Style style;
};

class TextButtonWheelControl : public TextButtonControl {
 public:
  using TextButtonControl::TextButtonControl;
  void procMouseEnter() override;
  void procMouseLeave() override;
  bool isWheelTarget() override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;

  std::function<void(TextButtonWheelControl&, std::int32_t)> onWheel;
  std::function<bool(TextButtonWheelControl&)> wheelPredicate;
};

class TextIconButtonControl : public ButtonControl {
 public:
  // The input target over the icon square; its press and hover belong to
  // the button's user.
  class IconControl : public Window::WindowMouse {
   public:
    IconControl() : WindowMouse(&rect, 300) {}
    Window::Rect rect;
  };

  TextIconButtonControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                        std::int32_t right, std::int32_t bottom);
  void procPaint() override;
  // The icon part shows exactly when an icon is set, on the right-end square.
  void procMove() override;
  void setEnabled(bool on) override;

  Resource::TextFormat* textFormat;
  std::wstring text;
  Platform::D2d::Bitmap* icon = nullptr;
  std::unique_ptr<IconControl> iconControl;
};

class TextClearButtonControl : public Window::WindowControlRenderTarget {
 public:
  TextClearButtonControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                         std::int32_t right, std::int32_t bottom);
  void procPaint() override;
  void procMouseEnter() override;
  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseHover() override {
    if (onHover) onHover();
  }

  Resource::TextFormat* textFormat;
  std::wstring text;
  bool armed = false;
  bool overBox = false;
  std::function<void()> onClear;
  // The pointer rests over the field.
  std::function<void()> onHover;
  std::function<bool()> armPredicate;
  std::function<Platform::D2d::Brush&()> backgroundProvider;
};

}  // namespace Control
