#include "media/font_metrics.h"

namespace Resource {

void ScaledFontMetrics::setMetrics(const Platform::FontMetrics& metrics, float emSize, bool isVertical,
                                   bool strikeOut) {
  size = emSize;
  vertical = isVertical;
  scale = size / static_cast<float>(metrics.designUnitsPerEm);
  if (vertical) {
    lineHeight = size;
    ascent = size * 0.5f;
  } else {
    ascent = static_cast<float>(metrics.ascent) * scale;
    lineHeight = static_cast<float>(metrics.ascent + metrics.descent + metrics.lineGap) * scale;
  }
  strikeOffset = static_cast<float>(metrics.strikethroughPosition) * scale;
  strikeThickness = strikeOut ? static_cast<float>(metrics.strikethroughThickness) * scale : 0.0f;
}

}  // namespace Resource
