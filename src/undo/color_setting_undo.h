#pragma once
// Undo of the colour setting window: the colour being edited and the colour
// the window started from, four floats each.
#include <array>
#include <memory>

namespace Edit {
class UpdateSection;
}

namespace Component {

using ColorValues = std::array<float, 8>;

// What undo reads and writes of the colour setting window.
class ColorSettingTarget {
 public:
  virtual ~ColorSettingTarget() = default;
  virtual ColorValues getColorValues() const = 0;
  virtual void setColorValues(const ColorValues& values) = 0;
};

// A handle on the window, one per undo item.
struct ColorSetting {
  ColorSettingTarget* window;
};

class ColorSettingUndoUpdate {
 public:
  void store(ColorSetting& setting) { values = setting.window->getColorValues(); }
  void restore(Edit::UpdateSection& section, const std::shared_ptr<ColorSetting>& setting);
  // Any differing value counts, NaN included.
  bool commit(ColorSettingUndoUpdate& after) const;

  ColorValues values{};
};

}  // namespace Component
