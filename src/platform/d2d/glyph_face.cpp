#include "platform/d2d/glyph_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_COLOR_H
#include FT_ADVANCES_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <tuple>

namespace Platform::Glyph {

namespace {

// Outline points in design units to sink coordinates: scaled, y downward,
// moved to the glyph's origin.
struct OutlineWriter {
  GeometrySink* sink;
  float scale;
  float originX;
  bool open = false;

  float x(FT_Pos v) const { return originX + static_cast<float>(v) * scale; }
  float y(FT_Pos v) const { return -static_cast<float>(v) * scale; }

  static int moveTo(const FT_Vector* to, void* user) {
    auto* self = static_cast<OutlineWriter*>(user);
    if (self->open) self->sink->endFigure(true);
    self->sink->beginFigure(self->x(to->x), self->y(to->y), true);
    self->open = true;
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    auto* self = static_cast<OutlineWriter*>(user);
    self->sink->addLine(self->x(to->x), self->y(to->y));
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* self = static_cast<OutlineWriter*>(user);
    self->sink->addQuadraticBezier(self->x(control->x), self->y(control->y), self->x(to->x), self->y(to->y));
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* self = static_cast<OutlineWriter*>(user);
    self->sink->addBezier(self->x(c1->x), self->y(c1->y), self->x(c2->x), self->y(c2->y), self->x(to->x),
                          self->y(to->y));
    return 0;
  }
};

class FreeTypeFace final : public GlyphFace {
 public:
  FreeTypeFace(std::string path, FT_Library library, FT_Face face, std::uint32_t simulations)
      : path_(std::move(path)), library_(library), face_(face), simulations_(simulations) {
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    readMetrics();
  }
  ~FreeTypeFace() override {
    if (hbFace_ != nullptr) hb_face_destroy(hbFace_);
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  void getMetrics(FontMetrics* metrics) const override { *metrics = metrics_; }
  std::string getFamilyName() const override { return face_->family_name != nullptr ? face_->family_name : ""; }
  std::string getStyleName() const override { return face_->style_name != nullptr ? face_->style_name : ""; }
  std::uint16_t getGlyphCount() const override { return static_cast<std::uint16_t>(face_->num_glyphs); }

  HRESULT getGlyphIndices(const std::uint32_t* codePoints, std::uint32_t count,
                          std::uint16_t* glyphIndices) const override {
    if (count > 0 && (codePoints == nullptr || glyphIndices == nullptr)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    for (std::uint32_t i = 0; i < count; ++i)
      glyphIndices[i] = static_cast<std::uint16_t>(FT_Get_Char_Index(face_, codePoints[i]));
    return S_OK;
  }

  HRESULT getDesignGlyphMetrics(const std::uint16_t* glyphIndices, std::uint32_t count, GlyphMetrics* metrics,
                                bool /*isSideways*/) const override {
    if (count > 0 && (glyphIndices == nullptr || metrics == nullptr)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (glyphIndices[i] >= face_->num_glyphs) return E_INVALIDARG;
      const HRESULT hr = designMetrics(glyphIndices[i], metrics[i]);
      if (failed(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT getVerticalGlyphVariants(std::uint32_t count, const std::uint16_t* nominal,
                                   std::uint16_t* vertical) const override {
    if (count > 0 && (nominal == nullptr || vertical == nullptr)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    loadVerticalLookups();
    for (std::uint32_t i = 0; i < count; ++i) vertical[i] = verticalVariant(nominal[i]);
    return S_OK;
  }

  HRESULT getGlyphRunOutline(float emSize, const std::uint16_t* glyphIndices, const float* advances,
                             std::uint32_t count, bool /*isSideways*/, bool isRightToLeft,
                             GeometrySink* sink) const override {
    if (sink == nullptr || (count > 0 && glyphIndices == nullptr)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    const float scale = emSize / static_cast<float>(metrics_.designUnitsPerEm);
    sink->setFillMode(FillMode::Winding);
    float pen = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (glyphIndices[i] >= face_->num_glyphs) return E_INVALIDARG;
      float advance = 0.0f;
      if (advances != nullptr) {
        advance = advances[i];
      } else {
        FT_Fixed units = 0;
        FT_Get_Advance(face_, glyphIndices[i], FT_LOAD_NO_SCALE, &units);
        advance = static_cast<float>(units + boldStrength()) * scale;
      }
      if (isRightToLeft) pen -= advance;
      // Faces without outlines (colour bitmaps only) give empty outlines.
      if (FT_Load_Glyph(face_, glyphIndices[i], FT_LOAD_NO_SCALE) == 0 &&
          face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        simulate(&face_->glyph->outline);
        OutlineWriter writer{sink, scale, pen};
        FT_Outline_Funcs funcs{&OutlineWriter::moveTo, &OutlineWriter::lineTo, &OutlineWriter::conicTo,
                               &OutlineWriter::cubicTo, 0, 0};
        if (FT_Outline_Decompose(&face_->glyph->outline, &funcs, &writer) != 0) return DWRITE_E_FILEFORMAT;
        if (writer.open) sink->endFigure(true);
      }
      if (!isRightToLeft) pen += advance;
    }
    return S_OK;
  }

  HRESULT translateColorGlyph(float originX, float originY, std::uint16_t glyphIndex, float emSize,
                              std::uint32_t imageFormats, std::uint32_t paletteIndex,
                              std::vector<ColorGlyphRun>* runs) const override {
    if (runs == nullptr) return E_INVALIDARG;
    runs->clear();
    std::lock_guard lock(mutex_);
    if (!FT_HAS_COLOR(face_) || glyphIndex >= face_->num_glyphs) return DWRITE_E_NOCOLOR;
    if ((imageFormats & kImageFormatColr) != 0 && colorLayers(glyphIndex, paletteIndex, *runs)) return S_OK;
    if ((imageFormats & (kImageFormatPng | kImageFormatPremultipliedB8G8R8A8)) != 0 &&
        colorBitmap(originX, originY, glyphIndex, emSize, *runs)) {
      return S_OK;
    }
    runs->clear();
    return DWRITE_E_NOCOLOR;
  }

 private:
  void readMetrics() {
    FontMetrics& m = metrics_;
    m.designUnitsPerEm = face_->units_per_EM != 0 ? face_->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    const int hheaAscent = hhea != nullptr ? hhea->Ascender : face_->ascender;
    const int hheaDescent = hhea != nullptr ? -hhea->Descender : -face_->descender;
    const int hheaGap = hhea != nullptr ? hhea->Line_Gap : 0;
    if (os2 != nullptr && os2->version != 0xFFFF) {
      if ((os2->fsSelection & (1u << 7)) != 0) {
        // The font asks for its typographic metrics.
        m.ascent = static_cast<std::uint16_t>(std::max<int>(os2->sTypoAscender, 0));
        m.descent = static_cast<std::uint16_t>(std::max<int>(-os2->sTypoDescender, 0));
        m.lineGap = os2->sTypoLineGap;
      } else {
        m.ascent = os2->usWinAscent;
        m.descent = os2->usWinDescent;
        m.lineGap = static_cast<std::int16_t>(
            std::max(0, (hheaAscent + hheaDescent + hheaGap) - (os2->usWinAscent + os2->usWinDescent)));
      }
      m.strikethroughPosition = os2->yStrikeoutPosition;
      m.strikethroughThickness = static_cast<std::uint16_t>(std::max<int>(os2->yStrikeoutSize, 0));
      if (os2->version >= 2) {
        m.capHeight = static_cast<std::uint16_t>(std::max<int>(os2->sCapHeight, 0));
        m.xHeight = static_cast<std::uint16_t>(std::max<int>(os2->sxHeight, 0));
      }
    } else {
      m.ascent = static_cast<std::uint16_t>(std::max(hheaAscent, 0));
      m.descent = static_cast<std::uint16_t>(std::max(hheaDescent, 0));
      m.lineGap = static_cast<std::int16_t>(hheaGap);
    }
    if (m.strikethroughThickness == 0) {
      // Fonts without the value: a twentieth of the em at a third of the ascent.
      m.strikethroughThickness = static_cast<std::uint16_t>(std::max(1, m.designUnitsPerEm / 20));
      m.strikethroughPosition = static_cast<std::int16_t>(m.ascent / 3);
    }
    m.underlinePosition = face_->underline_position;
    m.underlineThickness = static_cast<std::uint16_t>(std::max<int>(face_->underline_thickness, 0));
  }

  HRESULT designMetrics(std::uint16_t glyph, GlyphMetrics& out) const {
    FT_Fixed advance = 0;
    FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance);
    long xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    long verticalAdvance = 0, topBearing = 0;
    bool vertical = false;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) == 0) {
      const FT_Glyph_Metrics& g = face_->glyph->metrics;
      xMin = g.horiBearingX;
      xMax = g.horiBearingX + g.width;
      yMax = g.horiBearingY;
      yMin = g.horiBearingY - g.height;
      if (FT_HAS_VERTICAL(face_)) {
        vertical = true;
        verticalAdvance = g.vertAdvance + boldStrength();
        topBearing = g.vertBearingY;
      }
      if (simulations_ != kSimulationNone && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
          face_->glyph->outline.n_points > 0) {
        // The ink of the simulated outline.
        simulate(&face_->glyph->outline);
        FT_BBox box;
        FT_Outline_Get_CBox(&face_->glyph->outline, &box);
        xMin = box.xMin;
        xMax = box.xMax;
        yMin = box.yMin;
        topBearing -= box.yMax - yMax;
        yMax = box.yMax;
      }
    } else if (!colorBitmapBox(glyph, xMin, xMax, yMin, yMax)) {
      return DWRITE_E_FILEFORMAT;
    }
    out.advanceWidth = static_cast<std::uint32_t>(std::max<FT_Fixed>(advance + boldStrength(), 0));
    out.leftSideBearing = static_cast<std::int32_t>(xMin);
    out.rightSideBearing = static_cast<std::int32_t>(static_cast<long>(out.advanceWidth) - xMax);
    if (vertical) {
      out.advanceHeight = static_cast<std::uint32_t>(std::max<long>(verticalAdvance, 0));
      out.topSideBearing = static_cast<std::int32_t>(topBearing);
      out.verticalOriginY = static_cast<std::int32_t>(topBearing + yMax);
    } else {
      // Without vertical metrics the advance box spans ascent and descent.
      out.advanceHeight = static_cast<std::uint32_t>(metrics_.ascent) + metrics_.descent;
      out.verticalOriginY = metrics_.ascent;
      out.topSideBearing = static_cast<std::int32_t>(metrics_.ascent - yMax);
    }
    out.bottomSideBearing =
        static_cast<std::int32_t>(static_cast<long>(out.advanceHeight) - out.verticalOriginY + yMin);
    return S_OK;
  }

  // Design units by which a bold simulation widens outlines and advances.
  FT_Pos boldStrength() const {
    return (simulations_ & kSimulationBold) != 0 ? static_cast<FT_Pos>(metrics_.designUnitsPerEm / 24) : 0;
  }

  // Emboldens (keeping the lower left in place) and then slants an outline
  // in design units.
  void simulate(FT_Outline* outline) const {
    if (const FT_Pos strength = boldStrength(); strength > 0) FT_Outline_EmboldenXY(outline, strength, strength);
    if ((simulations_ & kSimulationOblique) != 0) {
      FT_Matrix slant{0x10000, 0x0366A, 0, 0x10000};
      FT_Outline_Transform(outline, &slant);
    }
  }

  // The strike closest to (and preferably above) the size, for bitmap glyphs.
  int chooseStrike(float emSize) const {
    int best = -1;
    for (int i = 0; i < face_->num_fixed_sizes; ++i) {
      const float ppem = static_cast<float>(face_->available_sizes[i].y_ppem) / 64.0f;
      if (best < 0) {
        best = i;
        continue;
      }
      const float current = static_cast<float>(face_->available_sizes[best].y_ppem) / 64.0f;
      const bool better = (current < emSize) ? ppem > current : (ppem >= emSize && ppem < current);
      if (better) best = i;
    }
    return best;
  }

  bool loadColorBitmap(std::uint16_t glyph, float emSize, float& ppem) const {
    const int strike = chooseStrike(emSize);
    if (strike < 0 || FT_Select_Size(face_, strike) != 0) return false;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_COLOR) != 0) return false;
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    if (face_->glyph->format != FT_GLYPH_FORMAT_BITMAP || bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return false;
    ppem = static_cast<float>(face_->size->metrics.y_ppem);
    return ppem > 0.0f;
  }

  bool colorBitmapBox(std::uint16_t glyph, long& xMin, long& xMax, long& yMin, long& yMax) const {
    float ppem = 0.0f;
    if (!FT_HAS_FIXED_SIZES(face_) || !loadColorBitmap(glyph, static_cast<float>(metrics_.designUnitsPerEm), ppem))
      return false;
    const double units = metrics_.designUnitsPerEm / ppem;
    const FT_GlyphSlot slot = face_->glyph;
    xMin = std::lround(slot->bitmap_left * units);
    xMax = std::lround((slot->bitmap_left + static_cast<double>(slot->bitmap.width)) * units);
    yMax = std::lround(slot->bitmap_top * units);
    yMin = std::lround((slot->bitmap_top - static_cast<double>(slot->bitmap.rows)) * units);
    return true;
  }

  bool colorLayers(std::uint16_t glyph, std::uint32_t paletteIndex, std::vector<ColorGlyphRun>& runs) const {
    FT_Color* palette = nullptr;
    if (FT_Palette_Select(face_, static_cast<FT_UShort>(paletteIndex), &palette) != 0) palette = nullptr;
    FT_LayerIterator iterator{};
    FT_UInt layerGlyph = 0, colorIndex = 0;
    while (FT_Get_Color_Glyph_Layer(face_, glyph, &layerGlyph, &colorIndex, &iterator)) {
      ColorGlyphRun run;
      run.format = ColorGlyphRun::Format::Colr;
      run.glyphIndex = static_cast<std::uint16_t>(layerGlyph);
      if (colorIndex == 0xFFFF || palette == nullptr) {
        run.usesTextColor = true;
      } else {
        const FT_Color& c = palette[colorIndex];
        run.red = c.red / 255.0f;
        run.green = c.green / 255.0f;
        run.blue = c.blue / 255.0f;
        run.alpha = c.alpha / 255.0f;
      }
      runs.push_back(std::move(run));
    }
    return !runs.empty();
  }

  bool colorBitmap(float originX, float originY, std::uint16_t glyph, float emSize,
                   std::vector<ColorGlyphRun>& runs) const {
    float ppem = 0.0f;
    if (!FT_HAS_FIXED_SIZES(face_) || !loadColorBitmap(glyph, emSize, ppem)) return false;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return false;
    ColorGlyphRun run;
    run.format = ColorGlyphRun::Format::Bitmap;
    run.glyphIndex = glyph;
    run.width = bitmap.width;
    run.height = bitmap.rows;
    run.pixels.resize(static_cast<std::size_t>(run.width) * run.height * 4);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      std::memcpy(run.pixels.data() + static_cast<std::size_t>(row) * run.width * 4, source, run.width * 4);
    }
    const float scale = emSize / ppem;
    run.left = originX + static_cast<float>(slot->bitmap_left) * scale;
    run.top = originY - static_cast<float>(slot->bitmap_top) * scale;
    run.right = run.left + static_cast<float>(bitmap.width) * scale;
    run.bottom = run.top + static_cast<float>(bitmap.rows) * scale;
    runs.push_back(std::move(run));
    return true;
  }

  // The lookups of the vertical forms ("vrt2", then "vert") of the default
  // language of the first script that has them; every such lookup of the
  // font when none does.
  void loadVerticalLookups() const {
    if (hbFace_ != nullptr) return;
    hb_blob_t* blob = hb_blob_create_from_file(path_.c_str());
    hbFace_ = hb_face_create(blob, static_cast<unsigned int>(face_->face_index & 0xFFFF));
    hb_blob_destroy(blob);
    const hb_tag_t features[] = {HB_TAG('v', 'r', 't', '2'), HB_TAG('v', 'e', 'r', 't'), HB_TAG_NONE};
    for (const hb_tag_t script : {HB_TAG('D', 'F', 'L', 'T'), HB_TAG('h', 'a', 'n', 'i'), HB_TAG('k', 'a', 'n', 'a'),
                                  HB_TAG('l', 'a', 't', 'n')}) {
      unsigned int scriptIndex = 0;
      if (!hb_ot_layout_table_find_script(hbFace_, HB_OT_TAG_GSUB, script, &scriptIndex)) continue;
      for (int f = 0; features[f] != HB_TAG_NONE; ++f) {
        unsigned int featureIndex = 0;
        if (!hb_ot_layout_language_find_feature(hbFace_, HB_OT_TAG_GSUB, scriptIndex,
                                                HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX, features[f], &featureIndex))
          continue;
        unsigned int lookups[32];
        unsigned int count = 32;
        hb_ot_layout_feature_get_lookups(hbFace_, HB_OT_TAG_GSUB, featureIndex, 0, &count, lookups);
        for (unsigned int i = 0; i < count; ++i)
          if (std::find(verticalLookups_.begin(), verticalLookups_.end(), lookups[i]) == verticalLookups_.end())
            verticalLookups_.push_back(lookups[i]);
      }
      if (!verticalLookups_.empty()) return;
    }
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(hbFace_, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);)
      verticalLookups_.push_back(lookup);
    hb_set_destroy(lookups);
  }

  // The first lookup that substitutes the glyph gives its vertical form.
  std::uint16_t verticalVariant(std::uint16_t glyph) const {
    if (const auto found = verticalForms_.find(glyph); found != verticalForms_.end()) return found->second;
    std::uint16_t result = glyph;
    hb_set_t* closure = hb_set_create();
    for (const unsigned int lookup : verticalLookups_) {
      hb_set_clear(closure);
      hb_set_add(closure, glyph);
      hb_ot_layout_lookup_substitute_closure(hbFace_, lookup, closure);
      hb_set_del(closure, glyph);
      hb_codepoint_t substitute = HB_SET_VALUE_INVALID;
      if (hb_set_next(closure, &substitute)) {
        result = static_cast<std::uint16_t>(substitute);
        break;
      }
    }
    hb_set_destroy(closure);
    verticalForms_.emplace(glyph, result);
    return result;
  }

  std::string path_;
  FT_Library library_;
  FT_Face face_;
  std::uint32_t simulations_;
  FontMetrics metrics_;
  // FreeType faces are not safe to share between threads: one call at a time.
  mutable std::mutex mutex_;
  mutable hb_face_t* hbFace_ = nullptr;
  mutable std::vector<unsigned int> verticalLookups_;
  mutable std::map<std::uint16_t, std::uint16_t> verticalForms_;
};

std::mutex g_cacheMutex;
std::map<std::tuple<std::string, std::uint32_t, std::uint32_t>, std::shared_ptr<GlyphFace>> g_cache;

}  // namespace

HRESULT createGlyphFace(const std::string& path, std::uint32_t index, std::shared_ptr<GlyphFace>* face,
                        std::uint32_t simulations) {
  if (face == nullptr) return E_INVALIDARG;
  face->reset();
  if ((simulations & ~std::uint32_t{kSimulationBold | kSimulationOblique}) != 0) return E_INVALIDARG;
  std::lock_guard lock(g_cacheMutex);
  const auto key = std::make_tuple(path, index, simulations);
  if (const auto found = g_cache.find(key); found != g_cache.end()) {
    *face = found->second;
    return S_OK;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return DWRITE_E_FILENOTFOUND;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return E_OUTOFMEMORY;
  FT_Face ftFace = nullptr;
  if (FT_New_Face(library, path.c_str(), static_cast<FT_Long>(index), &ftFace) != 0) {
    FT_Done_FreeType(library);
    return DWRITE_E_FILEFORMAT;
  }
  auto created = std::make_shared<FreeTypeFace>(path, library, ftFace, simulations);
  g_cache.emplace(key, created);
  *face = std::move(created);
  return S_OK;
}

}  // namespace Platform::Glyph
