#include "platform/d2d/gated_painter_impl.h"

#include <QPainterPath>

#include <utility>

namespace Platform::D2d {

GatedPainter::GatedPainter(QPainter& target, std::function<bool()> stop)
    : target_(target), engine_(target, std::move(stop)), device_(*target.device(), engine_) {
  target_.save();
  painter_.begin(&device_);
  painter_.setWorldTransform(target_.worldTransform());
  painter_.setRenderHints(target_.renderHints());
  painter_.setOpacity(target_.opacity());
  painter_.setCompositionMode(target_.compositionMode());
}

GatedPainter::~GatedPainter() { end(); }

void GatedPainter::end() {
  if (!painter_.isActive()) return;
  painter_.end();
  target_.restore();
}

GatedPainter::Engine::Engine(QPainter& target, std::function<bool()> stop)
    : QPaintEngine(AllFeatures), target_(target), stop_(std::move(stop)) {}

bool GatedPainter::Engine::passes() {
  if (!stopped && stop_ && stop_()) stopped = true;
  return !stopped;
}

void GatedPainter::Engine::updateState(const QPaintEngineState& state) {
  const DirtyFlags dirty = state.state();
  if (dirty & DirtyTransform) target_.setWorldTransform(state.transform());
  if (dirty & DirtyPen) target_.setPen(state.pen());
  if (dirty & DirtyBrush) target_.setBrush(state.brush());
  if (dirty & DirtyBrushOrigin) target_.setBrushOrigin(state.brushOrigin());
  if (dirty & DirtyBackground) target_.setBackground(state.backgroundBrush());
  if (dirty & DirtyBackgroundMode) target_.setBackgroundMode(state.backgroundMode());
  if (dirty & DirtyFont) target_.setFont(state.font());
  if (dirty & DirtyHints) {
    target_.setRenderHints(target_.renderHints(), false);
    target_.setRenderHints(state.renderHints(), true);
  }
  if (dirty & DirtyCompositionMode) target_.setCompositionMode(state.compositionMode());
  if (dirty & DirtyOpacity) target_.setOpacity(state.opacity());
  if (dirty & DirtyClipPath) target_.setClipPath(state.clipPath(), state.clipOperation());
  if (dirty & DirtyClipRegion) target_.setClipRegion(state.clipRegion(), state.clipOperation());
  if (dirty & DirtyClipEnabled) target_.setClipping(state.isClipEnabled());
}

void GatedPainter::Engine::drawRects(const QRect* rects, int count) {
  if (passes()) target_.drawRects(rects, count);
}
void GatedPainter::Engine::drawRects(const QRectF* rects, int count) {
  if (passes()) target_.drawRects(rects, count);
}
void GatedPainter::Engine::drawLines(const QLine* lines, int count) {
  if (passes()) target_.drawLines(lines, count);
}
void GatedPainter::Engine::drawLines(const QLineF* lines, int count) {
  if (passes()) target_.drawLines(lines, count);
}
void GatedPainter::Engine::drawEllipse(const QRectF& rect) {
  if (passes()) target_.drawEllipse(rect);
}
void GatedPainter::Engine::drawEllipse(const QRect& rect) {
  if (passes()) target_.drawEllipse(rect);
}
void GatedPainter::Engine::drawPath(const QPainterPath& path) {
  if (passes()) target_.drawPath(path);
}
void GatedPainter::Engine::drawPoints(const QPointF* points, int count) {
  if (passes()) target_.drawPoints(points, count);
}
void GatedPainter::Engine::drawPoints(const QPoint* points, int count) {
  if (passes()) target_.drawPoints(points, count);
}

namespace {

template <typename Point>
void drawPolygonOn(QPainter& target, const Point* points, int count, QPaintEngine::PolygonDrawMode mode) {
  switch (mode) {
    case QPaintEngine::PolylineMode: target.drawPolyline(points, count); break;
    case QPaintEngine::ConvexMode: target.drawConvexPolygon(points, count); break;
    case QPaintEngine::WindingMode: target.drawPolygon(points, count, Qt::WindingFill); break;
    case QPaintEngine::OddEvenMode: target.drawPolygon(points, count, Qt::OddEvenFill); break;
  }
}

}  // namespace

void GatedPainter::Engine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
  if (passes()) drawPolygonOn(target_, points, count, mode);
}
void GatedPainter::Engine::drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) {
  if (passes()) drawPolygonOn(target_, points, count, mode);
}
void GatedPainter::Engine::drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) {
  if (passes()) target_.drawPixmap(rect, pixmap, source);
}
void GatedPainter::Engine::drawTextItem(const QPointF& at, const QTextItem& item) {
  if (passes()) target_.drawTextItem(at, item);
}
void GatedPainter::Engine::drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& at) {
  if (passes()) target_.drawTiledPixmap(rect, pixmap, at);
}
void GatedPainter::Engine::drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                                     Qt::ImageConversionFlags flags) {
  if (passes()) target_.drawImage(rect, image, source, flags);
}

int GatedPainter::Device::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return target_.width();
    case PdmHeight: return target_.height();
    case PdmWidthMM: return target_.widthMM();
    case PdmHeightMM: return target_.heightMM();
    case PdmNumColors: return target_.colorCount();
    case PdmDepth: return target_.depth();
    case PdmDpiX: return target_.logicalDpiX();
    case PdmDpiY: return target_.logicalDpiY();
    case PdmPhysicalDpiX: return target_.physicalDpiX();
    case PdmPhysicalDpiY: return target_.physicalDpiY();
    case PdmDevicePixelRatio: return target_.devicePixelRatio();
    case PdmDevicePixelRatioScaled: return static_cast<int>(target_.devicePixelRatioF() * devicePixelRatioFScale());
  }
  return 0;
}

}  // namespace Platform::D2d
