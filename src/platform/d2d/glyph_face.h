#pragma once
// Font faces of the text object's glyph engine, in the shape of the font
// face calls the glyph layout makes: face metrics and per-glyph design
// metrics in font design units, glyph indices, vertical glyph variants,
// glyph outlines written into a geometry sink, and colour glyphs (colour
// layers and colour bitmaps). Built on FreeType and HarfBuzz; faces of one
// font file are shared process-wide and safe to use from several threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d2d/font_metrics.h"
#include "platform/os/error.h"

namespace Platform::Glyph {

// Design units; bearings are measured from the advance box to the ink.
struct GlyphMetrics {
  std::int32_t leftSideBearing = 0;
  std::uint32_t advanceWidth = 0;
  std::int32_t rightSideBearing = 0;
  std::int32_t topSideBearing = 0;
  std::uint32_t advanceHeight = 0;
  std::int32_t bottomSideBearing = 0;
  std::int32_t verticalOriginY = 0;  // from the top of the advance box
};

enum class FillMode { Alternate, Winding };

// Receives outlines: figures of lines and Bézier segments, y downward.
class GeometrySink {
 public:
  virtual ~GeometrySink() = default;
  virtual void setFillMode(FillMode mode) = 0;
  virtual void beginFigure(float x, float y, bool filled) = 0;
  virtual void addLine(float x, float y) = 0;
  virtual void addQuadraticBezier(float x1, float y1, float x2, float y2) = 0;
  virtual void addBezier(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
  virtual void endFigure(bool closed) = 0;
};

// One piece of a colour glyph at a drawing origin.
struct ColorGlyphRun {
  enum class Format { Colr, Bitmap };
  Format format = Format::Colr;
  // Colr: one layer, an outline glyph filled with the colour; the text
  // colour when usesTextColor is set.
  std::uint16_t glyphIndex = 0;
  float red = 0, green = 0, blue = 0, alpha = 0;
  bool usesTextColor = false;
  // Bitmap: premultiplied BGRA rows and the rectangle it fills.
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
};

constexpr std::uint32_t kImageFormatColr = 4;
constexpr std::uint32_t kImageFormatSvg = 8;
constexpr std::uint32_t kImageFormatPng = 16;
constexpr std::uint32_t kImageFormatJpeg = 32;
constexpr std::uint32_t kImageFormatTiff = 64;
constexpr std::uint32_t kImageFormatPremultipliedB8G8R8A8 = 128;

constexpr HRESULT DWRITE_E_NOCOLOR = static_cast<HRESULT>(0x8898500Cu);
constexpr HRESULT DWRITE_E_FILENOTFOUND = static_cast<HRESULT>(0x88985003u);
constexpr HRESULT DWRITE_E_FILEFORMAT = static_cast<HRESULT>(0x88985000u);

class GlyphFace {
 public:
  virtual ~GlyphFace() = default;

  virtual void getMetrics(FontMetrics* metrics) const = 0;
  // The names the face's file gives its family and style (UTF-8).
  virtual std::string getFamilyName() const = 0;
  virtual std::string getStyleName() const = 0;
  virtual std::uint16_t getGlyphCount() const = 0;
  // Glyph 0 for code points the face lacks.
  virtual HRESULT getGlyphIndices(const std::uint32_t* codePoints, std::uint32_t count,
                                  std::uint16_t* glyphIndices) const = 0;
  virtual HRESULT getDesignGlyphMetrics(const std::uint16_t* glyphIndices, std::uint32_t count, GlyphMetrics* metrics,
                                        bool isSideways) const = 0;
  // The forms for vertical writing; glyphs without one stay as they are.
  virtual HRESULT getVerticalGlyphVariants(std::uint32_t count, const std::uint16_t* nominal,
                                           std::uint16_t* vertical) const = 0;
  // Outlines of the glyphs at emSize pixels, origin at the baseline, each
  // glyph advanced by advances[i] (null: the glyphs' own advances).
  virtual HRESULT getGlyphRunOutline(float emSize, const std::uint16_t* glyphIndices, const float* advances,
                                     std::uint32_t count, bool isSideways, bool isRightToLeft,
                                     GeometrySink* sink) const = 0;
  // The colour pieces of a glyph drawn at (originX, originY) at emSize;
  // DWRITE_E_NOCOLOR when it has none in the allowed formats.
  virtual HRESULT translateColorGlyph(float originX, float originY, std::uint16_t glyphIndex, float emSize,
                                      std::uint32_t imageFormats, std::uint32_t paletteIndex,
                                      std::vector<ColorGlyphRun>* runs) const = 0;
};

// What a face draws that its file lacks: a family without a bold or an
// italic face gets its regular one emboldened or slanted (the values of the
// font matching's simulation flags).
enum FontSimulations : std::uint32_t {
  kSimulationNone = 0,
  kSimulationBold = 1,     // outlines a 24th of the em wider and taller, advances as much longer
  kSimulationOblique = 2,  // outlines slanted by 0.2126 (about 12 degrees)
};

// The face at index of a font file (a collection holds several) with the
// simulations applied to its outlines and glyph metrics; the file is read
// once per process and simulations.
HRESULT createGlyphFace(const std::string& path, std::uint32_t index, std::shared_ptr<GlyphFace>* face,
                        std::uint32_t simulations = kSimulationNone);

}  // namespace Platform::Glyph
