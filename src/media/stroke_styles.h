#pragma once
// Stroke styles and brushes of the user interface.
#include <array>
#include <memory>
#include <string>

#include "media/com_resource.h"
#include "platform/d2d/d2d.h"
#include "system/color.h"

namespace Resource {

namespace D2d = Platform::D2d;

// 0 dashes of 3 and 3; 1 dashed; 2 round caps and joins; 3 bevel joins.
class StrokeStyleList {
 public:
  StrokeStyleList();
  StrokeStyleList(const StrokeStyleList&) = delete;
  StrokeStyleList& operator=(const StrokeStyleList&) = delete;

  // The style of an entry, made on first use.
  D2d::StrokeStyle* get(std::size_t entry);

  std::array<Media::ComResource<D2d::StrokeStyle>, 4> styles;
};

struct ColorBrush {
  static std::shared_ptr<D2d::SolidColorBrush> create(D2d::RenderTarget& target, const System::RGBA& color);
  // A key of "style.conf" "Color".
  static std::shared_ptr<D2d::SolidColorBrush> createFromStyle(D2d::RenderTarget& target, const char* key);
  // Entry min(n, count - 1) of the key's comma-separated colours.
  static std::shared_ptr<D2d::SolidColorBrush> createFromStyleIndex(D2d::RenderTarget& target, const char* key,
                                                                    std::size_t n);
};

struct GradientBrush {
  // Both points at (0, 0): the filling code places them.
  static std::shared_ptr<D2d::LinearGradientBrush> create(D2d::RenderTarget& target, const System::RGBA& start,
                                                          const System::RGBA& end);
  // From the key's first colour to its last.
  static std::shared_ptr<D2d::LinearGradientBrush> createFromStyle(D2d::RenderTarget& target, const char* key);
  // From the key's last colour to the same colour with its alpha times factor.
  static std::shared_ptr<D2d::LinearGradientBrush> createFromStyleAlpha(D2d::RenderTarget& target, const char* key,
                                                                        float factor);
};

}  // namespace Resource
