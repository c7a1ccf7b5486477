#pragma once
// The one font face of the program: a family name, weight, slant and size
// resolve through the font manager to a font file of the installed
// collection, whose glyphs and design metrics both the text object's glyph
// engine and the user-interface text formats use. Faces of one file are
// shared process-wide; setFont may run on any thread once the Direct2D
// service (with its font manager) exists.
#include <memory>
#include <string>

#include "platform/d2d/glyph_face.h"

namespace Platform::DWrite {
class Font;
}

namespace Resource {

class FontFace {
 public:
  // The registered font of the name (an unknown name falls back to the
  // default family, then to the collection's first) at size pixels.
  // Horizontal text takes the face's ascent and line spacing; vertical
  // text one em per line with the baseline at half an em.
  void setFont(const std::wstring& name, float size, bool bold, bool italic, bool strikeOut, bool vertical);
  // The same for a font of the collection.
  void setFont(const Platform::DWrite::Font& font, float size, bool strikeOut, bool vertical);

  std::shared_ptr<Platform::Glyph::GlyphFace> face;
  float size = 0.0f;  // em size in pixels
  bool vertical = false;
  float lineHeight = 0.0f;
  float ascent = 0.0f;   // baseline below the line top
  float descent = 0.0f;  // below the baseline
  float strikeThickness = 0.0f;  // 0 when strike-out is off
  float strikeOffset = 0.0f;
  float scale = 0.0f;  // size / design units per em
};

}  // namespace Resource
