#include "platform/d2d/d2d.h"

#include <QLinearGradient>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/d2d/d2d_impl.h"

namespace Platform::D2d {
namespace {

// A row of 32-bit pixels with the fourth byte (alpha or unused) set to 255,
// in one pass the compiler vectorises: frames of the preview go through
// here at the frame rate.
void copyOpaque(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
  for (std::uint32_t x = 0; x < count; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, from + std::size_t{x} * 4, 4);
    pixel |= 0xFF000000u;
    std::memcpy(to + std::size_t{x} * 4, &pixel, 4);
  }
}

constexpr double kPi = 3.14159265358979323846;

QPointF qt(Point2F point) { return {point.x, point.y}; }

Qt::PenCapStyle qtCap(CapStyle cap) {
  switch (cap) {
    case CapStyle::Square: return Qt::SquareCap;
    case CapStyle::Round: return Qt::RoundCap;
    default: return Qt::FlatCap;
  }
}

QPen qtPen(const Brush& brush, float width, const StrokeStyle* style) {
  QPen pen(qtBrush(brush), width);
  const StrokeStyleProperties properties = style != nullptr ? style->properties : StrokeStyleProperties{};
  pen.setCapStyle(qtCap(properties.startCap));
  switch (properties.lineJoin) {
    case LineJoin::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case LineJoin::Round: pen.setJoinStyle(Qt::RoundJoin); break;
    case LineJoin::MiterOrBevel: pen.setJoinStyle(Qt::SvgMiterJoin); break;
    case LineJoin::Miter: pen.setJoinStyle(Qt::MiterJoin); break;
  }
  // The limit counts half widths here and whole widths in the pen.
  pen.setMiterLimit(std::max(1.0f, properties.miterLimit) / 2.0);
  QList<qreal> pattern;
  switch (properties.dashStyle) {
    case DashStyle::Dash: pattern = {2, 2}; break;
    case DashStyle::Dot: pattern = {0.01, 2}; break;
    case DashStyle::DashDot: pattern = {2, 2, 0.01, 2}; break;
    case DashStyle::DashDotDot: pattern = {2, 2, 0.01, 2, 0.01, 2}; break;
    case DashStyle::Custom:
      for (float dash : style->dashes) pattern.push_back(std::max(dash, 0.01f));
      if (pattern.size() % 2 == 1) pattern.push_back(pattern.back());
      break;
    case DashStyle::Solid: break;
  }
  if (!pattern.isEmpty()) {
    pen.setDashPattern(pattern);
    pen.setDashOffset(properties.dashOffset);
  }
  return pen;
}

// The point of an ellipse (centre c, radii, rotation phi) at angle t, and
// its derivative.
struct Ellipse {
  double cx, cy, rx, ry, cosPhi, sinPhi;
  QPointF at(double t) const {
    return {cx + rx * cosPhi * std::cos(t) - ry * sinPhi * std::sin(t),
            cy + rx * sinPhi * std::cos(t) + ry * cosPhi * std::sin(t)};
  }
  QPointF slope(double t) const {
    return {-rx * cosPhi * std::sin(t) - ry * sinPhi * std::cos(t),
            -rx * sinPhi * std::sin(t) + ry * cosPhi * std::cos(t)};
  }
};

double angleBetween(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// An endpoint arc as cubic curves (the centre form of the SVG arc rules).
void appendArc(QPainterPath& path, const ArcSegment& arc) {
  const QPointF from = path.currentPosition();
  const double x1 = from.x(), y1 = from.y(), x2 = arc.point.x, y2 = arc.point.y;
  if (x1 == x2 && y1 == y2) return;
  double rx = std::fabs(arc.size.width), ry = std::fabs(arc.size.height);
  if (rx == 0 || ry == 0) {
    path.lineTo(x2, y2);
    return;
  }
  const double phi = arc.rotationAngle * kPi / 180.0;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx2 = (x1 - x2) / 2, dy2 = (y1 - y2) / 2;
  const double x1p = cosPhi * dx2 + sinPhi * dy2, y1p = -sinPhi * dx2 + cosPhi * dy2;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const bool sweep = arc.sweepDirection == SweepDirection::Clockwise;
  const bool large = arc.arcSize == ArcSize::Large;
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  const double coef = (large != sweep ? 1.0 : -1.0) * std::sqrt(std::max(0.0, num / den));
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const Ellipse e{cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2, sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2, rx, ry,
                  cosPhi, sinPhi};
  const double theta1 = angleBetween(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double delta = angleBetween((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  if (!sweep && delta > 0) delta -= 2 * kPi;
  if (sweep && delta < 0) delta += 2 * kPi;
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2) - 1e-9)));
  const double step = delta / segments;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double t = theta1;
  for (int i = 0; i < segments; ++i) {
    const double t2 = t + step;
    const QPointF p1 = e.at(t) + k * e.slope(t);
    const QPointF p2 = e.at(t2) - k * e.slope(t2);
    const QPointF end = i + 1 == segments ? QPointF(x2, y2) : e.at(t2);
    path.cubicTo(p1, p2, end);
    t = t2;
  }
}

}  // namespace

QColor qtColor(const ColorF& color) {
  return QColor::fromRgbF(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f),
                          std::clamp(color.b, 0.0f, 1.0f), std::clamp(color.a, 0.0f, 1.0f));
}

QBrush qtBrush(const Brush& brush) {
  if (const auto* solid = dynamic_cast<const SolidColorBrush*>(&brush)) return QBrush(qtColor(solid->color));
  if (const auto* linear = dynamic_cast<const LinearGradientBrush*>(&brush)) {
    QLinearGradient gradient(qt(linear->start), qt(linear->end));
    if (linear->stops) {
      for (const GradientStop& stop : linear->stops->stops)
        gradient.setColorAt(std::clamp(stop.position, 0.0f, 1.0f), qtColor(stop.color));
      switch (linear->stops->extendMode) {
        case ExtendMode::Wrap: gradient.setSpread(QGradient::RepeatSpread); break;
        case ExtendMode::Mirror: gradient.setSpread(QGradient::ReflectSpread); break;
        case ExtendMode::Clamp: gradient.setSpread(QGradient::PadSpread); break;
      }
    }
    return QBrush(gradient);
  }
  return QBrush();
}

QImage::Format imageFormat(const PixelFormat& format) {
  const bool straight = format.alphaMode == AlphaMode::Straight;
  const bool ignore = format.alphaMode == AlphaMode::Ignore;
  switch (format.format) {
    case FORMAT_R16G16B16A16_FLOAT:
      return straight ? QImage::Format_RGBA16FPx4 : ignore ? QImage::Format_RGBX16FPx4
                                                             : QImage::Format_RGBA16FPx4_Premultiplied;
    case FORMAT_R8G8B8A8_UNORM:
      return straight ? QImage::Format_RGBA8888 : ignore ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888_Premultiplied;
    case FORMAT_B8G8R8A8_UNORM:
      return straight ? QImage::Format_ARGB32 : ignore ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    case FORMAT_B8G8R8X8_UNORM: return QImage::Format_RGB32;
    case FORMAT_A8_UNORM: return QImage::Format_Alpha8;
    default: return QImage::Format_Invalid;
  }
}

QPainterPath painterPath(const Geometry& geometry) { return geometry.path->path; }

QPainter* activePainter(RenderTarget& target, bool draws) {
  RenderTarget::Impl& impl = *target.impl;
  if (impl.depth == 0 || !impl.painter.isActive()) {
    if (impl.depth > 0 && impl.error == S_OK) impl.error = D2DERR_WRONG_STATE;
    return nullptr;
  }
  if (draws) impl.drawn += impl.clips > 0 ? impl.outerClip : impl.target->impl->image.rect();
  return &impl.painter;
}

// Geometries.

Geometry::Geometry() : path(std::make_unique<Path>()) {}
Geometry::~Geometry() = default;

HRESULT Geometry::getBounds(RectF* bounds) const {
  if (bounds == nullptr) return E_POINTER;
  if (path->path.isEmpty()) {
    // An empty geometry has inverted infinite bounds.
    *bounds = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    return S_OK;
  }
  const QRectF rect = path->path.boundingRect();
  *bounds = {static_cast<float>(rect.left()), static_cast<float>(rect.top()), static_cast<float>(rect.right()),
             static_cast<float>(rect.bottom())};
  return S_OK;
}

HRESULT Geometry::fillContainsPoint(Point2F point, bool* contains) const {
  if (contains == nullptr) return E_POINTER;
  *contains = path->path.contains(qt(point));
  return S_OK;
}

struct GeometrySink::State {
  Geometry::Path* target = nullptr;
  QPainterPath path;
  bool inFigure = false;
  bool closed = false;
  HRESULT error = S_OK;
};

GeometrySink::~GeometrySink() = default;

void GeometrySink::setFillMode(FillMode mode) {
  state->path.setFillRule(mode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
}

void GeometrySink::beginFigure(Point2F start, FigureBegin) {
  if (state->inFigure || state->closed) state->error = D2DERR_WRONG_STATE;
  state->inFigure = true;
  state->path.moveTo(qt(start));
}

void GeometrySink::addLine(Point2F point) {
  if (!state->inFigure) state->error = D2DERR_WRONG_STATE;
  else state->path.lineTo(qt(point));
}

void GeometrySink::addArc(const ArcSegment& arc) {
  if (!state->inFigure) state->error = D2DERR_WRONG_STATE;
  else appendArc(state->path, arc);
}

void GeometrySink::addQuadraticBezier(Point2F control, Point2F end) {
  if (!state->inFigure) state->error = D2DERR_WRONG_STATE;
  else state->path.quadTo(qt(control), qt(end));
}

void GeometrySink::endFigure(FigureEnd end) {
  if (!state->inFigure) {
    state->error = D2DERR_WRONG_STATE;
    return;
  }
  if (end == FigureEnd::Closed) state->path.closeSubpath();
  state->inFigure = false;
}

HRESULT GeometrySink::close() {
  if (state->closed || state->inFigure) return D2DERR_WRONG_STATE;
  state->closed = true;
  if (state->error != S_OK) return state->error;
  state->target->path = state->path;
  return S_OK;
}

HRESULT PathGeometry::open(std::shared_ptr<GeometrySink>* sink) {
  if (sink == nullptr) return E_POINTER;
  if (opened_) return D2DERR_WRONG_STATE;
  opened_ = true;
  auto made = std::make_shared<GeometrySink>();
  made->state = std::make_unique<GeometrySink::State>();
  made->state->target = path.get();
  made->state->path.setFillRule(Qt::OddEvenFill);
  *sink = std::move(made);
  return S_OK;
}

// Bitmaps.

Bitmap::Bitmap() : impl(std::make_unique<Impl>()) {}
Bitmap::~Bitmap() = default;

SizeU Bitmap::getPixelSize() const {
  return {static_cast<std::uint32_t>(impl->image.width()), static_cast<std::uint32_t>(impl->image.height())};
}
PixelFormat Bitmap::getPixelFormat() const { return impl->properties.pixelFormat; }
void Bitmap::getDpi(float* dpiX, float* dpiY) const {
  *dpiX = impl->properties.dpiX;
  *dpiY = impl->properties.dpiY;
}
std::uint32_t Bitmap::getOptions() const { return impl->properties.options; }

HRESULT Bitmap::map(MappedRect* mapped) {
  if (mapped == nullptr) return E_POINTER;
  if (impl->image.isNull()) return D2DERR_NOT_INITIALIZED;
  mapped->bits = impl->image.bits();
  mapped->pitch = static_cast<std::uint32_t>(impl->image.bytesPerLine());
  return S_OK;
}

HRESULT Bitmap::copyFromRenderTarget(const Point2U* destination, RenderTarget& target, const RectU* source) {
  const std::shared_ptr<Bitmap> from = target.getTarget();
  if (!from) return D2DERR_NOT_INITIALIZED;
  const QImage& image = from->impl->image;
  const RectU whole{0, 0, static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height())};
  const RectU rect = source != nullptr ? *source : whole;
  const Point2U at = destination != nullptr ? *destination : Point2U{};
  if (rect.left > rect.right || rect.top > rect.bottom || rect.right > whole.right || rect.bottom > whole.bottom ||
      at.x + (rect.right - rect.left) > static_cast<std::uint32_t>(impl->image.width()) ||
      at.y + (rect.bottom - rect.top) > static_cast<std::uint32_t>(impl->image.height())) {
    return E_INVALIDARG;
  }
  const QImage part = image.copy(static_cast<int>(rect.left), static_cast<int>(rect.top),
                                 static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
  QPainter painter(&impl->image);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(static_cast<int>(at.x), static_cast<int>(at.y)), part);
  return S_OK;
}

// Render targets.

RenderTarget::RenderTarget() : impl(std::make_unique<Impl>()) {}
RenderTarget::~RenderTarget() {
  if (impl->painter.isActive()) impl->painter.end();
  if (impl->target) impl->target->impl->boundAsTarget = false;
}

HRESULT RenderTarget::createOnNewBitmap(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                        std::shared_ptr<RenderTarget>* target) {
  if (target == nullptr) return E_POINTER;
  auto made = std::make_shared<RenderTarget>();
  std::shared_ptr<Bitmap> bitmap;
  BitmapProperties properties;
  properties.pixelFormat = format;
  properties.options = BITMAP_OPTIONS_TARGET;
  const HRESULT hr = made->createBitmap({width, height}, nullptr, 0, properties, &bitmap);
  if (failed(hr)) return hr;
  made->setTarget(bitmap);
  *target = std::move(made);
  return S_OK;
}

void RenderTarget::setTarget(const std::shared_ptr<Bitmap>& bitmap) {
  if (impl->depth > 0) {
    if (impl->error == S_OK) impl->error = D2DERR_WRONG_STATE;
    return;
  }
  if (impl->target) impl->target->impl->boundAsTarget = false;
  impl->target = bitmap;
  if (bitmap) bitmap->impl->boundAsTarget = true;
}

std::shared_ptr<Bitmap> RenderTarget::getTarget() const { return impl->target; }

PixelFormat RenderTarget::getPixelFormat() const {
  return impl->target ? impl->target->getPixelFormat() : PixelFormat{FORMAT_B8G8R8A8_UNORM, AlphaMode::Premultiplied};
}

void RenderTarget::getDpi(float* dpiX, float* dpiY) const {
  if (impl->target) {
    impl->target->getDpi(dpiX, dpiY);
  } else {
    *dpiX = 96;
    *dpiY = 96;
  }
}

SizeU RenderTarget::getPixelSize() const { return impl->target ? impl->target->getPixelSize() : SizeU{}; }

void RenderTarget::setAntialiasMode(AntialiasMode mode) {
  impl->antialias = mode;
  if (impl->painter.isActive()) impl->painter.setRenderHint(QPainter::Antialiasing, mode == AntialiasMode::PerPrimitive);
}

void RenderTarget::setTextAntialiasMode(TextAntialiasMode mode) {
  impl->textAntialias = mode;
  if (impl->painter.isActive())
    impl->painter.setRenderHint(QPainter::TextAntialiasing, mode != TextAntialiasMode::Aliased);
}

void RenderTarget::beginDraw() {
  if (impl->depth++ > 0) {
    if (impl->error == S_OK) impl->error = D2DERR_WRONG_STATE;
    return;
  }
  impl->clips = 0;
  impl->drawn = QRegion();
  if (!impl->target) {
    impl->error = D2DERR_NOT_INITIALIZED;
    return;
  }
  Bitmap& bitmap = *impl->target;
  if (bitmap.load) {
    MappedRect mapped;
    HRESULT hr = bitmap.map(&mapped);
    if (succeeded(hr)) hr = bitmap.load(mapped);
    if (failed(hr)) {
      impl->error = hr;
      return;
    }
  }
  if (!impl->painter.begin(&bitmap.impl->image)) {
    impl->error = D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    return;
  }
  impl->painter.setRenderHint(QPainter::Antialiasing, impl->antialias == AntialiasMode::PerPrimitive);
  impl->painter.setRenderHint(QPainter::TextAntialiasing, impl->textAntialias != TextAntialiasMode::Aliased);
}

HRESULT RenderTarget::endDraw() {
  if (impl->depth == 0) return D2DERR_WRONG_STATE;
  if (--impl->depth > 0) return D2DERR_WRONG_STATE;
  HRESULT result = impl->error;
  impl->error = S_OK;
  if (impl->painter.isActive()) {
    while (impl->clips > 0) {
      impl->painter.restore();
      --impl->clips;
      if (result == S_OK) result = D2DERR_PUSH_POP_UNBALANCED;
    }
    impl->painter.end();
    Bitmap& bitmap = *impl->target;
    bitmap.impl->drawn = std::exchange(impl->drawn, QRegion());
    if (bitmap.store) {
      MappedRect mapped;
      HRESULT hr = bitmap.map(&mapped);
      if (succeeded(hr)) hr = bitmap.store(mapped);
      if (failed(hr) && result == S_OK) result = hr;
    }
  }
  impl->clips = 0;
  return result;
}

void RenderTarget::clear(const ColorF& color) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->fillRect(QRect(QPoint(0, 0), impl->target->impl->image.size()), qtColor(color));
  painter->restore();
}

void RenderTarget::pushAxisAlignedClip(const RectF& rect, AntialiasMode mode) {
  QPainter* painter = activePainter(*this, false);
  if (painter == nullptr) return;
  painter->save();
  QRect reach;
  if (mode == AntialiasMode::Aliased) {
    // Pixels whose centres lie inside.
    const int left = static_cast<int>(std::lround(rect.left)), top = static_cast<int>(std::lround(rect.top));
    const int right = static_cast<int>(std::lround(rect.right)), bottom = static_cast<int>(std::lround(rect.bottom));
    reach = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    painter->setClipRect(reach, Qt::IntersectClip);
  } else {
    const QRectF area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    reach = area.toAlignedRect();
    painter->setClipRect(area, Qt::IntersectClip);
  }
  if (impl->clips++ == 0) impl->outerClip = reach;
}

void RenderTarget::popAxisAlignedClip() {
  QPainter* painter = activePainter(*this, false);
  if (painter == nullptr) return;
  if (impl->clips == 0) {
    if (impl->error == S_OK) impl->error = D2DERR_PUSH_POP_UNBALANCED;
    return;
  }
  painter->restore();
  --impl->clips;
}

void RenderTarget::fillRectangle(const RectF& rect, Brush& brush) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return;
  painter->setOpacity(brush.opacity);
  painter->fillRect(QRectF(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), qtBrush(brush));
  painter->setOpacity(1);
}

void RenderTarget::drawRectangle(const RectF& rect, Brush& brush, float strokeWidth, const StrokeStyle* style) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return;
  QPainterPath path;
  path.addRect(QRectF(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
  painter->setOpacity(brush.opacity);
  painter->strokePath(path, qtPen(brush, strokeWidth, style));
  painter->setOpacity(1);
}

void RenderTarget::drawLine(Point2F from, Point2F to, Brush& brush, float strokeWidth, const StrokeStyle* style) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return;
  painter->setOpacity(brush.opacity);
  painter->setPen(qtPen(brush, strokeWidth, style));
  painter->setBrush(Qt::NoBrush);
  painter->drawLine(qt(from), qt(to));
  painter->setOpacity(1);
}

void RenderTarget::drawGeometry(const Geometry& geometry, Brush& brush, float strokeWidth, const StrokeStyle* style) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return;
  painter->setOpacity(brush.opacity);
  painter->strokePath(geometry.path->path, qtPen(brush, strokeWidth, style));
  painter->setOpacity(1);
}

void RenderTarget::fillGeometry(const Geometry& geometry, Brush& brush, Brush*) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return;
  painter->setOpacity(brush.opacity);
  painter->fillPath(geometry.path->path, qtBrush(brush));
  painter->setOpacity(1);
}

void RenderTarget::drawBitmap(Bitmap& bitmap, const RectF* destination, float opacity, InterpolationMode mode,
                              const RectF* source) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return;
  if (&bitmap == impl->target.get() || (bitmap.getOptions() & BITMAP_OPTIONS_CANNOT_DRAW) != 0) {
    if (impl->error == S_OK) impl->error = D2DERR_BITMAP_BOUND_AS_TARGET;
    return;
  }
  const QImage& image = bitmap.impl->image;
  const QRectF to = destination != nullptr ? QRectF(destination->left, destination->top,
                                                    destination->right - destination->left,
                                                    destination->bottom - destination->top)
                                           : QRectF(0, 0, image.width(), image.height());
  const QRectF from = source != nullptr
                          ? QRectF(source->left, source->top, source->right - source->left, source->bottom - source->top)
                          : QRectF(0, 0, image.width(), image.height());
  painter->save();
  painter->setOpacity(opacity);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, mode == InterpolationMode::Linear);
  painter->drawImage(to, image, from);
  painter->restore();
}

HRESULT RenderTarget::createSolidColorBrush(const ColorF& color, std::shared_ptr<SolidColorBrush>* brush) {
  if (brush == nullptr) return E_POINTER;
  auto made = std::make_shared<SolidColorBrush>();
  made->color = color;
  *brush = std::move(made);
  return S_OK;
}

HRESULT RenderTarget::createGradientStopCollection(const GradientStop* stops, std::uint32_t count, Gamma gamma,
                                                   ExtendMode extend,
                                                   std::shared_ptr<GradientStopCollection>* collection) {
  if (collection == nullptr) return E_POINTER;
  if (count == 0 || stops == nullptr) return E_INVALIDARG;
  auto made = std::make_shared<GradientStopCollection>();
  made->stops.assign(stops, stops + count);
  made->gamma = gamma;
  made->extendMode = extend;
  *collection = std::move(made);
  return S_OK;
}

HRESULT RenderTarget::createLinearGradientBrush(Point2F start, Point2F end,
                                                const std::shared_ptr<GradientStopCollection>& stops,
                                                std::shared_ptr<LinearGradientBrush>* brush) {
  if (brush == nullptr) return E_POINTER;
  if (!stops) return E_INVALIDARG;
  auto made = std::make_shared<LinearGradientBrush>();
  made->start = start;
  made->end = end;
  made->stops = stops;
  *brush = std::move(made);
  return S_OK;
}

HRESULT RenderTarget::createBitmap(SizeU size, const void* pixels, std::uint32_t pitch,
                                   const BitmapProperties& properties, std::shared_ptr<Bitmap>* bitmap) {
  if (bitmap == nullptr) return E_POINTER;
  BitmapProperties chosen = properties;
  if (chosen.pixelFormat.format == 0) chosen.pixelFormat.format = getPixelFormat().format;
  if (chosen.pixelFormat.alphaMode == AlphaMode::Unknown) {
    chosen.pixelFormat.alphaMode =
        chosen.pixelFormat.format == FORMAT_B8G8R8X8_UNORM ? AlphaMode::Ignore : AlphaMode::Premultiplied;
  }
  if (chosen.dpiX == 0 || chosen.dpiY == 0) getDpi(&chosen.dpiX, &chosen.dpiY);
  const QImage::Format format = imageFormat(chosen.pixelFormat);
  if (format == QImage::Format_Invalid) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  if (size.width > 16384 || size.height > 16384) return E_INVALIDARG;
  auto made = std::make_shared<Bitmap>();
  made->impl->properties = chosen;
  made->impl->image = QImage(static_cast<int>(size.width), static_cast<int>(size.height), format);
  if (made->impl->image.isNull() && size.width != 0 && size.height != 0) return E_OUTOFMEMORY;
  QImage& image = made->impl->image;
  const std::size_t rowBytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(image.depth() / 8);
  // Qt's formats without alpha expect their unused byte opaque: an ignored
  // alpha of 0 would still let the pixel through transparent.
  const bool opaque = chosen.pixelFormat.alphaMode == AlphaMode::Ignore && image.depth() == 32;
  if (pixels != nullptr) {
    if (pitch < rowBytes) return E_INVALIDARG;
    for (std::uint32_t y = 0; y < size.height; ++y) {
      const auto* from = static_cast<const std::uint8_t*>(pixels) + std::size_t{y} * pitch;
      std::uint8_t* to = image.scanLine(static_cast<int>(y));
      if (opaque) copyOpaque(to, from, size.width);
      else std::memcpy(to, from, rowBytes);
    }
  } else if (!image.isNull()) {
    // Black, opaque where the format has no alpha.
    image.fill(opaque ? 0xFF000000u : 0u);
  }
  *bitmap = std::move(made);
  return S_OK;
}

// Factory.

HRESULT Device::createDeviceContext(std::shared_ptr<DeviceContext>* context) {
  if (context == nullptr) return E_POINTER;
  *context = std::make_shared<DeviceContext>();
  return S_OK;
}

HRESULT Factory::createPathGeometry(std::shared_ptr<PathGeometry>* geometry) {
  if (geometry == nullptr) return E_POINTER;
  *geometry = std::make_shared<PathGeometry>();
  return S_OK;
}

HRESULT Factory::createTransformedGeometry(const std::shared_ptr<Geometry>& source, const Matrix3x2F& transform,
                                           std::shared_ptr<TransformedGeometry>* geometry) {
  if (geometry == nullptr) return E_POINTER;
  if (!source) return E_INVALIDARG;
  auto made = std::make_shared<TransformedGeometry>();
  made->source = source;
  made->transform = transform;
  const QTransform matrix(transform.m11, transform.m12, transform.m21, transform.m22, transform.dx, transform.dy);
  made->path->path = matrix.map(source->path->path);
  *geometry = std::move(made);
  return S_OK;
}

HRESULT Factory::createStrokeStyle(const StrokeStyleProperties& properties, const float* dashes,
                                   std::uint32_t dashCount, std::shared_ptr<StrokeStyle>* style) {
  if (style == nullptr) return E_POINTER;
  if (properties.dashStyle == DashStyle::Custom && (dashes == nullptr || dashCount == 0)) return E_INVALIDARG;
  if (properties.dashStyle != DashStyle::Custom && dashCount != 0) return E_INVALIDARG;
  if (properties.miterLimit < 1.0f) return E_INVALIDARG;
  auto made = std::make_shared<StrokeStyle>();
  made->properties = properties;
  if (dashes != nullptr) made->dashes.assign(dashes, dashes + dashCount);
  *style = std::move(made);
  return S_OK;
}

HRESULT Factory::createDevice(std::shared_ptr<Device>* device) {
  if (device == nullptr) return E_POINTER;
  *device = std::make_shared<Device>();
  return S_OK;
}

void Factory::enter() { mutex_.lock(); }
void Factory::leave() { mutex_.unlock(); }

HRESULT createFactory(std::shared_ptr<Factory>* factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = std::make_shared<Factory>();
  return S_OK;
}

}  // namespace Platform::D2d
