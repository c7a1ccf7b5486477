#pragma once
// The metrics of one character in the text object's current font face.
#include <cstdint>

#include "media/font_face.h"
#include "platform/d2d/glyph_face.h"

namespace Resource {

class FontGlyph {
 public:
  explicit FontGlyph(const FontFace& font) : font_(font) {}

  // Metrics of a character; a code point the face lacks takes its missing
  // glyph.
  void setGlyph(std::uint32_t codePoint);
  // The same with the character's vertical form; no overhangs.
  void setGlyphVertical(std::uint32_t codePoint);

  float advanceX = 0, advanceY = 0;
  float offsetX = 0, offsetY = 0;
  float left = 0, right = 0, top = 0, bottom = 0;  // side bearings
  float overhangLeft = 0, overhangRight = 0, overhangTop = 0, overhangBottom = 0;
  std::uint32_t codePoint = 0;
  std::uint16_t glyphIndex = 0;
  Platform::Glyph::GlyphMetrics metrics;

 private:
  void readMetrics(const char* place);
  const FontFace& font_;
};

}  // namespace Resource
