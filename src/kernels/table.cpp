// Which built-in shader has which kernel. The pixel and line (compute)
// forms of a pass share one body.
#include <array>

#include "kernels/blur.h"
#include "kernels/object_draw.h"
#include "kernels/registry.h"

namespace Kernels {

std::span<const Entry> entries() {
  static const std::array kEntries = {
      Entry{"blur_vertical_expand", &blurVerticalExpand()},
      Entry{"blur_vertical_expand_line", &blurVerticalExpand()},
      Entry{"blur_horizontal_expand", &blurHorizontalExpand()},
      Entry{"blur_horizontal_expand_line", &blurHorizontalExpand()},
      Entry{"blur_vertical_zero", &blurVerticalZero()},
      Entry{"blur_vertical_zero_line", &blurVerticalZero()},
      Entry{"blur_horizontal_zero", &blurHorizontalZero()},
      Entry{"blur_horizontal_zero_line", &blurHorizontalZero()},
      Entry{"blur_vertical_clamp", &blurVerticalClamp()},
      Entry{"blur_vertical_clamp_line", &blurVerticalClamp()},
      Entry{"blur_horizontal_clamp", &blurHorizontalClamp()},
      Entry{"blur_horizontal_clamp_line", &blurHorizontalClamp()},
      Entry{"object_uv_plain", &objectTextured()},
      Entry{"object_color_plain", &objectColoured()},
  };
  return kEntries;
}

}  // namespace Kernels
