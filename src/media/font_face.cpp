#include "media/font_face.h"

#include "media/direct2d_service.h"
#include "system/exception.h"

namespace Resource {

namespace {
constexpr const char* kPlace = "Resource::FontFace::setFont";
}  // namespace

void FontFace::setFont(const std::wstring& name, float emSize, bool bold, bool italic, bool strikeOut,
                       bool isVertical) {
  Media::Direct2DService* service = Media::Direct2DService::Get();
  if (service == nullptr) throw System::makeException(kPlace, "Direct2D service not ready.");
  setFont(*service->fontManager.getFont(name, bold, italic), emSize, strikeOut, isVertical);
}

void FontFace::setFont(const Platform::DWrite::Font& font, float emSize, bool strikeOut, bool isVertical) {
  std::shared_ptr<Platform::Glyph::GlyphFace> made;
  System::checkHresult(Platform::Glyph::createGlyphFace(font.file, font.faceIndex, &made, font.simulations), "font->CreateFontFace",
                       kPlace);
  face = std::move(made);
  Platform::FontMetrics metrics;
  face->getMetrics(&metrics);
  size = emSize;
  vertical = isVertical;
  scale = size / static_cast<float>(metrics.designUnitsPerEm);
  descent = static_cast<float>(metrics.descent) * scale;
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
