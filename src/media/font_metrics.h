#pragma once
// A font face's metrics at an em size, as text layout reads them; both
// kinds of font face carry them.
#include "platform/d2d/font_metrics.h"

namespace Resource {

struct ScaledFontMetrics {
  // Horizontal text takes the face's ascent and line spacing; vertical text
  // one em per line with the baseline at half an em.
  void setMetrics(const Platform::FontMetrics& metrics, float size, bool vertical, bool strikeOut);

  float size = 0.0f;  // em size in pixels
  bool vertical = false;
  float lineHeight = 0.0f;
  float ascent = 0.0f;           // baseline below the line top
  float strikeThickness = 0.0f;  // 0 when strike-out is off
  float strikeOffset = 0.0f;
  float scale = 0.0f;  // size / design units per em
};

}  // namespace Resource
