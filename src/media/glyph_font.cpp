#include "media/glyph_font.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/d2d/system_fonts.h"
#include "system/exception.h"
#include "system/setting_values.h"
#include "system/text.h"

namespace Resource {

namespace {

namespace Glyph = Platform::Glyph;

// The installed font for a name and style: the family's own faces when it
// is installed (bold two weight steps above its regular face), else the
// default family at 600 or 400, else the first family.
Glyph::FontLocation findFont(const std::wstring& name, bool bold, bool italic) {
  static std::mutex mutex;
  static std::map<std::tuple<std::wstring, bool, bool, std::wstring>, Glyph::FontLocation> found;
  std::lock_guard lock(mutex);
  const std::wstring fallback = Setting::defaultFontFamily.empty() ? L"Yu Gothic UI" : Setting::defaultFontFamily;
  const auto key = std::make_tuple(name, bold, italic, fallback);
  if (const auto hit = found.find(key); hit != found.end()) return hit->second;

  Glyph::FontLocation location;
  Glyph::FontLocation regular;
  const std::string family = System::toUtf8(name);
  if (Glyph::findSystemFont(family, 400, false, &regular)) {
    location = regular;
    if (bold || italic) {
      const std::int32_t weight = bold ? std::clamp(regular.weight + 200, 1, 999) : regular.weight;
      Glyph::findSystemFont(family, weight, italic, &location);
    }
  } else {
    if (!Glyph::findSystemFont(System::toUtf8(fallback), bold ? 600 : 400, italic, &location))
      Glyph::firstSystemFont(&location);
  }
  found.emplace(key, location);
  return location;
}

}  // namespace

void GlyphFontFace::setFont(const std::wstring& name, float emSize, bool bold, bool italic, bool strikeOut,
                       bool isVertical) {
  constexpr const char* kPlace = "Resource::GlyphFontFace::setFont";
  const Glyph::FontLocation location = findFont(name, bold, italic);
  std::shared_ptr<Glyph::GlyphFace> created;
  const Platform::HRESULT hr = location.path.empty() ? Glyph::DWRITE_E_FILENOTFOUND
                                                     : Glyph::createGlyphFace(location.path, location.index, &created);
  System::checkHresult(hr, "font->CreateFontFace", kPlace);
  face = std::move(created);
  Platform::FontMetrics metrics;
  face->getMetrics(&metrics);
  setMetrics(metrics, emSize, isVertical, strikeOut);
}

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
