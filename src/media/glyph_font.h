#pragma once
// The text object's current font face with the metrics its layout needs,
// and the metrics of one character in it.
#include <cstdint>
#include <memory>
#include <string>

#include "media/font_metrics.h"
#include "platform/d2d/glyph_face.h"

namespace Resource {

class GlyphFontFace : public ScaledFontMetrics {
 public:
  // Looks the font up by name (an unknown name falls back to the default
  // family, then to any installed one) and reads its metrics at size pixels.
  void setFont(const std::wstring& name, float size, bool bold, bool italic, bool strikeOut, bool vertical);

  std::shared_ptr<Platform::Glyph::GlyphFace> face;
};

class FontGlyph {
 public:
  explicit FontGlyph(const GlyphFontFace& font) : font_(font) {}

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
  const GlyphFontFace& font_;
};

}  // namespace Resource
