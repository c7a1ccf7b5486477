#pragma once
// Where the text object's glyphs are drawn: recorded outlines (a geometry
// sink that keeps what it receives) and an antialiased canvas of
// premultiplied pixels that strokes and fills them, draws lines and places
// colour bitmaps. Its pixels are then uploaded into a GPU image.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d2d/glyph_face.h"

namespace Platform::Glyph {

// Straight (not premultiplied) colour, 0 ... 1.
struct Color {
  float r = 0, g = 0, b = 0, a = 0;
};

// Default: flat caps, miter joins (limit 10); Round: round caps and joins.
enum class StrokeStyle { Default, Round };

class GlyphOutline final : public GeometrySink {
 public:
  struct Segment {
    enum class Kind { Begin, Line, Quadratic, Cubic, End };
    Kind kind;
    float points[6];
  };

  void setFillMode(FillMode mode) override { fillMode = mode; }
  void beginFigure(float x, float y, bool filled) override;
  void addLine(float x, float y) override;
  void addQuadraticBezier(float x1, float y1, float x2, float y2) override;
  void addBezier(float x1, float y1, float x2, float y2, float x3, float y3) override;
  void endFigure(bool closed) override;

  bool empty() const { return segments.empty(); }
  // The smallest rectangle holding every point, control points included:
  // left, top, right, bottom; zeros when empty.
  void getBounds(float (&bounds)[4]) const;

  FillMode fillMode = FillMode::Alternate;
  std::vector<Segment> segments;
};

class GlyphCanvas {
 public:
  // The pixel layouts of the GPU images it fills, premultiplied.
  enum class PixelFormat { Rgba16Float, Rgba32Float, Rgba8 };

  // A transparent canvas; sides of 0 give a canvas that draws nothing.
  GlyphCanvas(std::uint32_t width, std::uint32_t height, PixelFormat format);
  ~GlyphCanvas();
  GlyphCanvas(const GlyphCanvas&) = delete;
  GlyphCanvas& operator=(const GlyphCanvas&) = delete;

  // The outline moved by (offsetX, offsetY): its stroke when a stroke colour
  // is given and the width is above 0, then its fill when a fill colour is.
  void drawGeometry(const GlyphOutline& outline, const Color* fill, float offsetX, float offsetY, const Color* stroke,
                    float strokeWidth, StrokeStyle style);
  void drawLine(float x0, float y0, float x1, float y1, const Color& color, float width, StrokeStyle style);
  // A colour bitmap glyph stretched over its rectangle.
  void drawBitmap(const ColorGlyphRun& run);
  // What is drawn from now on lands (x, y) further on.
  void translate(float x, float y);
  // Ends drawing; the pixels are complete afterwards.
  void end();

  std::uint32_t width() const;
  std::uint32_t height() const;
  const std::uint8_t* bits() const;
  std::uint32_t rowPitch() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Platform::Glyph
