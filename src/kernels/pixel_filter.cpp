#include "kernels/pixel_filter.h"

namespace Kernels {

bool fitsFilter(const HostDraw& draw) {
  for (const HostImage& image : draw.resources) {
    if (!rowReadable(image)) return false;
  }
  return !usesSecondSource(draw);
}

}  // namespace Kernels
