#include "media/glyph_font.h"

#include <algorithm>

#include "system/exception.h"

namespace Resource {

void FontGlyph::setGlyph(std::uint32_t code) {
  constexpr const char* kPlace = "Resource::FontGlyph::setGlyph";
  codePoint = code;
  const Platform::HRESULT hr = font_.face->getGlyphIndices(&codePoint, 1, &glyphIndex);
  System::checkHresult(hr, "fontFace->GetGlyphIndicesW", kPlace);
  readMetrics(kPlace);
  overhangLeft = std::max(0.0f, -left);
  overhangRight = std::max(0.0f, -right);
  overhangTop = std::max(0.0f, -top);
  overhangBottom = std::max(0.0f, -bottom);
}

void FontGlyph::setGlyphVertical(std::uint32_t code) {
  constexpr const char* kPlace = "Resource::FontGlyph::setGlyphVertical";
  codePoint = code;
  std::uint16_t nominal = 0;
  Platform::HRESULT hr = font_.face->getGlyphIndices(&codePoint, 1, &nominal);
  System::checkHresult(hr, "fontFace->GetGlyphIndicesW", kPlace);
  hr = font_.face->getVerticalGlyphVariants(1, &nominal, &glyphIndex);
  System::checkHresult(hr, "fontFace->GetVerticalGlyphVariants", kPlace);
  readMetrics(kPlace);
  overhangLeft = overhangRight = overhangTop = overhangBottom = 0.0f;
  offsetX = -advanceX * 0.5f;
  offsetY = static_cast<float>(metrics.verticalOriginY) * font_.scale;
}

void FontGlyph::readMetrics(const char* place) {
  const Platform::HRESULT hr = font_.face->getDesignGlyphMetrics(&glyphIndex, 1, &metrics, false);
  System::checkHresult(hr, "fontFace->GetDesignGlyphMetrics", place);
  const float s = font_.scale;
  advanceX = static_cast<float>(metrics.advanceWidth) * s;
  advanceY = static_cast<float>(metrics.advanceHeight) * s;
  left = static_cast<float>(metrics.leftSideBearing) * s;
  right = static_cast<float>(metrics.rightSideBearing) * s;
  top = static_cast<float>(metrics.topSideBearing) * s;
  bottom = static_cast<float>(metrics.bottomSideBearing) * s;
  offsetX = offsetY = 0.0f;
}

}  // namespace Resource
