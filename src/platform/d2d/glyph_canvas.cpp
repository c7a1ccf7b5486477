#include "platform/d2d/glyph_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Platform::Glyph {

void GlyphOutline::beginFigure(float x, float y, bool) { segments.push_back({Segment::Kind::Begin, {x, y}}); }
void GlyphOutline::addLine(float x, float y) { segments.push_back({Segment::Kind::Line, {x, y}}); }
void GlyphOutline::addQuadraticBezier(float x1, float y1, float x2, float y2) {
  segments.push_back({Segment::Kind::Quadratic, {x1, y1, x2, y2}});
}
void GlyphOutline::addBezier(float x1, float y1, float x2, float y2, float x3, float y3) {
  segments.push_back({Segment::Kind::Cubic, {x1, y1, x2, y2, x3, y3}});
}
void GlyphOutline::endFigure(bool closed) { segments.push_back({Segment::Kind::End, {closed ? 1.0f : 0.0f}}); }

void GlyphOutline::getBounds(float (&bounds)[4]) const {
  bool any = false;
  const auto add = [&](float x, float y) {
    if (!any) {
      bounds[0] = bounds[2] = x;
      bounds[1] = bounds[3] = y;
      any = true;
    }
    bounds[0] = std::min(bounds[0], x);
    bounds[1] = std::min(bounds[1], y);
    bounds[2] = std::max(bounds[2], x);
    bounds[3] = std::max(bounds[3], y);
  };
  for (const Segment& s : segments) {
    const int points = s.kind == Segment::Kind::Cubic ? 3 : s.kind == Segment::Kind::Quadratic ? 2
                       : s.kind == Segment::Kind::End                                          ? 0
                                                                                               : 1;
    for (int i = 0; i < points; ++i) add(s.points[i * 2], s.points[i * 2 + 1]);
  }
  if (!any) std::fill(std::begin(bounds), std::end(bounds), 0.0f);
}

namespace {

QPainterPath toPath(const GlyphOutline& outline) {
  QPainterPath path;
  path.setFillRule(outline.fillMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
  using Kind = GlyphOutline::Segment::Kind;
  for (const GlyphOutline::Segment& s : outline.segments) {
    const float* p = s.points;
    switch (s.kind) {
      case Kind::Begin: path.moveTo(p[0], p[1]); break;
      case Kind::Line: path.lineTo(p[0], p[1]); break;
      case Kind::Quadratic: path.quadTo(p[0], p[1], p[2], p[3]); break;
      case Kind::Cubic: path.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]); break;
      case Kind::End:
        if (p[0] != 0.0f) path.closeSubpath();
        break;
    }
  }
  return path;
}

QColor toQColor(const Color& c) {
  return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                          std::clamp(c.a, 0.0f, 1.0f));
}

QPen toPen(const Color& color, float width, StrokeStyle style) {
  QPen pen(toQColor(color), width);
  if (style == StrokeStyle::Round) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  } else {
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(5.0);  // Qt counts in stroke widths, a limit of 10 in half widths
  }
  return pen;
}

QImage::Format toQtFormat(GlyphCanvas::PixelFormat format) {
  switch (format) {
    case GlyphCanvas::PixelFormat::Rgba16Float: return QImage::Format_RGBA16FPx4_Premultiplied;
    case GlyphCanvas::PixelFormat::Rgba32Float: return QImage::Format_RGBA32FPx4_Premultiplied;
    case GlyphCanvas::PixelFormat::Rgba8: break;
  }
  return QImage::Format_RGBA8888_Premultiplied;
}

}  // namespace

struct GlyphCanvas::Impl {
  QImage image;
  QPainter painter;
};

GlyphCanvas::GlyphCanvas(std::uint32_t width, std::uint32_t height, PixelFormat format)
    : impl_(std::make_unique<Impl>()) {
  if (width == 0 || height == 0) return;
  impl_->image = QImage(static_cast<int>(width), static_cast<int>(height), toQtFormat(format));
  impl_->image.fill(Qt::transparent);
  impl_->painter.begin(&impl_->image);
  impl_->painter.setRenderHint(QPainter::Antialiasing, true);
  impl_->painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

GlyphCanvas::~GlyphCanvas() { end(); }

void GlyphCanvas::drawGeometry(const GlyphOutline& outline, const Color* fill, float offsetX, float offsetY,
                               const Color* stroke, float strokeWidth, StrokeStyle style) {
  QPainter& painter = impl_->painter;
  if (!painter.isActive()) return;
  const QPainterPath path = toPath(outline).translated(offsetX, offsetY);
  if (stroke != nullptr && strokeWidth > 0.0f) painter.strokePath(path, toPen(*stroke, strokeWidth, style));
  if (fill != nullptr) painter.fillPath(path, toQColor(*fill));
}

void GlyphCanvas::drawLine(float x0, float y0, float x1, float y1, const Color& color, float width,
                           StrokeStyle style) {
  QPainter& painter = impl_->painter;
  if (!painter.isActive() || !(width > 0.0f)) return;
  painter.setPen(toPen(color, width, style));
  painter.drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

void GlyphCanvas::drawBitmap(const ColorGlyphRun& run) {
  QPainter& painter = impl_->painter;
  if (!painter.isActive() || run.width == 0 || run.height == 0 ||
      run.pixels.size() < static_cast<std::size_t>(run.width) * run.height * 4) {
    return;
  }
  // Premultiplied BGRA bytes are Qt's premultiplied ARGB words.
  const QImage bitmap(run.pixels.data(), static_cast<int>(run.width), static_cast<int>(run.height),
                      static_cast<qsizetype>(run.width) * 4, QImage::Format_ARGB32_Premultiplied);
  painter.drawImage(QRectF(run.left, run.top, run.right - run.left, run.bottom - run.top), bitmap);
}

void GlyphCanvas::translate(float x, float y) {
  if (impl_->painter.isActive()) impl_->painter.translate(x, y);
}

void GlyphCanvas::end() {
  if (impl_->painter.isActive()) impl_->painter.end();
}

std::uint32_t GlyphCanvas::width() const { return static_cast<std::uint32_t>(impl_->image.width()); }
std::uint32_t GlyphCanvas::height() const { return static_cast<std::uint32_t>(impl_->image.height()); }
const std::uint8_t* GlyphCanvas::bits() const { return impl_->image.constBits(); }
std::uint32_t GlyphCanvas::rowPitch() const { return static_cast<std::uint32_t>(impl_->image.bytesPerLine()); }

}  // namespace Platform::Glyph
