#include "media/render_target.h"

#include "media/neighbours.h"
#include "media/stroke_styles.h"
#include "system/exception.h"
#include "system/log.h"

namespace Media {
namespace {

using Platform::HRESULT;

float f(std::int32_t value) { return static_cast<float>(value); }

// D2DERR_RECREATE_TARGET
constexpr HRESULT kSurfaceLost = static_cast<HRESULT>(0x8899000Cu);

}  // namespace

RenderTarget::DrawScope::DrawScope(RenderTarget& target, std::int32_t left, std::int32_t top, std::int32_t right,
                                   std::int32_t bottom, bool absolute)
    : target_(target), savedRect_(target.rect), savedOrigin_(target.origin) {
  DrawState& state = *target.drawState;
  if (state.count == 0) state.target->beginDraw();
  ++state.count;
  if (absolute) {
    target.rect = {left, top, right - left, bottom - top};
    target.origin = {left, top};
    if (target.rect == savedRect_) return;
  } else {
    target.rect.x += left;
    target.rect.y += top;
    target.rect.width = right - left;
    target.rect.height = bottom - top;
    target.origin = {target.rect.x, target.rect.y};
  }
  try {
    const Rect& r = target.rect;
    state.target->pushAxisAlignedClip({f(r.x), f(r.y), f(r.x + r.width), f(r.y + r.height)},
                                      D2d::AntialiasMode::Aliased);
  } catch (...) {
    target.rect = savedRect_;
    target.origin = savedOrigin_;
    target.endDraw();
    throw;
  }
  clipped_ = true;
}

RenderTarget::DrawScope::~DrawScope() noexcept(false) {
  if (clipped_) target_.drawState->target->popAxisAlignedClip();
  target_.rect = savedRect_;
  target_.origin = savedOrigin_;
  target_.endDraw();
}

void RenderTarget::endDraw() {
  DrawState& state = *drawState;
  if (--state.count != 0) return;
  const HRESULT hr = state.target->endDraw();
  if (hr == kSurfaceLost && state.onSurfaceLost) {
    System::Log::warn("Media::RenderTarget::endDraw", "drawing surface lost; recreating it.");
    state.onSurfaceLost();
    return;
  }
  // A failure here is thrown from a scope's destructor: only when no other
  // exception is already on its way.
  if (Platform::failed(hr) && std::uncaught_exceptions() == 0)
    throw System::makeHresultException("target->EndDraw", "Media::RenderTarget::endDraw", hr);
}

void RenderTarget::fill(D2d::Brush& brush) {
  target->fillRectangle({f(rect.x), f(rect.y), f(rect.x + rect.width), f(rect.y + rect.height)}, brush);
}

void RenderTarget::fillRectangle(float left, float top, float right, float bottom, D2d::Brush& brush) {
  const float ox = f(origin.x), oy = f(origin.y);
  target->fillRectangle({left + ox, top + oy, right + ox, bottom + oy}, brush);
}

void RenderTarget::drawRectangle(float left, float top, float right, float bottom, D2d::Brush& brush,
                                 float strokeWidth, const D2d::StrokeStyle* strokeStyle) {
  const float ox = f(origin.x), oy = f(origin.y);
  target->drawRectangle({left + ox + 0.5f, top + oy + 0.5f, right + ox - 0.5f, bottom + oy - 0.5f}, brush, strokeWidth,
                        strokeStyle);
}

std::shared_ptr<D2d::PathGeometry> RenderTarget::buildPolygon(const D2d::Point2F* points, std::uint32_t count,
                                                              const char* place) {
  std::shared_ptr<D2d::PathGeometry> path;
  System::checkHresult(service->factory->createPathGeometry(&path), "Direct2D.factory->CreatePathGeometry", place);
  std::shared_ptr<D2d::GeometrySink> sink;
  System::checkHresult(path->open(&sink), "path->Open", place);
  const float ox = f(origin.x), oy = f(origin.y);
  if (count > 0) {
    sink->beginFigure({points[0].x + ox, points[0].y + oy}, D2d::FigureBegin::Filled);
    for (std::uint32_t i = 1; i < count; ++i) sink->addLine({points[i].x + ox, points[i].y + oy});
    sink->endFigure(D2d::FigureEnd::Closed);
  }
  System::checkHresult(sink->close(), "slink->Close", place);
  return path;
}

void RenderTarget::drawPath(const D2d::Point2F* points, std::uint32_t count, D2d::Brush& brush, float strokeWidth,
                            const D2d::StrokeStyle* strokeStyle) {
  const auto path = buildPolygon(points, count, "Media::RenderTarget::drawPath");
  target->drawGeometry(*path, brush, strokeWidth, strokeStyle);
}

void RenderTarget::fillPath(const D2d::Point2F points[3], D2d::Brush& brush) {
  const auto path = buildPolygon(points, 3, "Media::RenderTarget::fillPath");
  target->fillGeometry(*path, brush, nullptr);
}

void RenderTarget::fillCircle(float centreX, float centreY, float radius, D2d::Brush& brush) {
  constexpr const char* place = "Media::RenderTarget::fillCircle";
  std::shared_ptr<D2d::PathGeometry> path;
  System::checkHresult(service->factory->createPathGeometry(&path), "Direct2D.factory->CreatePathGeometry", place);
  std::shared_ptr<D2d::GeometrySink> sink;
  System::checkHresult(path->open(&sink), "path->Open", place);
  const float x = centreX + f(origin.x), y = centreY + f(origin.y);
  sink->beginFigure({x - radius, y}, D2d::FigureBegin::Filled);
  for (const float end : {x + radius, x - radius})
    sink->addArc({{end, y}, {radius, radius}, 0, D2d::SweepDirection::Clockwise, D2d::ArcSize::Small});
  sink->endFigure(D2d::FigureEnd::Closed);
  System::checkHresult(sink->close(), "slink->Close", place);
  target->fillGeometry(*path, brush, nullptr);
}

void RenderTarget::drawShape(const Shape& shape, float x, float y, float scaleX, float scaleY, D2d::Brush& brush) {
  if (shape.triangle != nullptr) {
    D2d::Point2F points[3];
    for (int i = 0; i < 3; ++i) points[i] = {scaleX * shape.triangle[i].x + x, scaleY * shape.triangle[i].y + y};
    fillPath(points, brush);
  }
  const float ox = f(origin.x), oy = f(origin.y);
  if (shape.rectangle != nullptr) {
    const D2d::RectF& r = *shape.rectangle;
    target->fillRectangle({scaleX * r.left + x + ox, scaleY * r.top + y + oy, scaleX * r.right + x + ox,
                           scaleY * r.bottom + y + oy},
                          brush);
  }
  if (shape.lines != nullptr && !shape.lines->empty()) {
    Resource::StrokeStyleList* styles = neighbours().drawing.strokeStyles;
    if (styles == nullptr) throw System::makeException("Media::RenderTarget::drawShape", "stroke styles not ready.");
    const D2d::StrokeStyle* round = styles->get(2);
    for (const ShapeLine& line : *shape.lines) {
      target->drawLine({scaleX * line.x0 + x + ox, scaleY * line.y0 + y + oy},
                       {scaleX * line.x1 + x + ox, scaleY * line.y1 + y + oy}, brush, scaleY * line.width, round);
    }
  }
}

void RenderTargetDirect3D::drawGeometry(const std::shared_ptr<D2d::Geometry>& geometry, D2d::Brush* fillBrush,
                                        float offsetX, float offsetY, D2d::Brush* strokeBrush, float strokeWidth,
                                        const D2d::StrokeStyle* strokeStyle) {
  ComResource<D2d::TransformedGeometry> moved;
  std::shared_ptr<D2d::TransformedGeometry> made;
  System::checkHresult(service->factory->createTransformedGeometry(geometry, {1, 0, 0, 1, offsetX, offsetY}, &made),
                       "Direct2DService::Get().factory->CreateTransformedGeometry",
                       "Media::RenderTargetDirect3D::drawGeometry");
  moved.reset(std::move(made));
  const auto& shape =
      moved.createResource("Media::ComResource<struct ID2D1TransformedGeometry>::createResource");
  if (strokeBrush != nullptr && strokeWidth > 0) context->drawGeometry(*shape, *strokeBrush, strokeWidth, strokeStyle);
  if (fillBrush != nullptr) context->fillGeometry(*shape, *fillBrush, nullptr);
}

void WindowTemporaryImage::pushImage(RenderTarget& owner, std::int32_t newX, std::int32_t newWidth,
                                     std::int32_t newHeight) {
  constexpr const char* kPlace = "Media::WindowTemporaryImage::pushImage";
  origin = &owner.origin;
  render = &owner;
  D2d::RenderTarget& target = *owner.target;
  if (!bitmap.get() || newWidth != width || newHeight != height) {
    D2d::BitmapProperties properties;
    properties.pixelFormat = target.getPixelFormat();
    target.getDpi(&properties.dpiX, &properties.dpiY);
    bitmap.reset();
    std::shared_ptr<D2d::Bitmap> made;
    System::checkHresult(target.createBitmap({static_cast<std::uint32_t>(std::max(0, newWidth)),
                                              static_cast<std::uint32_t>(std::max(0, newHeight))},
                                             nullptr, 0, properties, &made),
                         "render->target->CreateBitmap", kPlace);
    bitmap.reset(std::move(made));
  }
  x = newX;
  y = 0;
  width = newWidth;
  height = newHeight;
  // Only the part inside the target can be saved.
  const D2d::SizeU size = target.getPixelSize();
  const auto clampX = [&](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp<std::int32_t>(v, 0, static_cast<std::int32_t>(size.width))); };
  const auto clampY = [&](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp<std::int32_t>(v, 0, static_cast<std::int32_t>(size.height))); };
  const std::int32_t left = origin->x + x, top = origin->y;
  const D2d::RectU source{clampX(left), clampY(top), clampX(left + width), clampY(top + height)};
  const D2d::Point2U to{static_cast<std::uint32_t>(std::max(0, static_cast<std::int32_t>(source.left) - left)),
                        static_cast<std::uint32_t>(std::max(0, static_cast<std::int32_t>(source.top) - top))};
  System::checkHresult(bitmap.get()->copyFromRenderTarget(&to, target, &source), "image->CopyFromRenderTarget", kPlace);
}

void WindowTemporaryImage::popImage() {
  if (render == nullptr || !bitmap.get()) return;
  DrawState& state = *render->drawState;
  if (state.count == 0) state.target->beginDraw();
  ++state.count;
  const D2d::RectF destination{static_cast<float>(origin->x + x), static_cast<float>(origin->y + y),
                               static_cast<float>(origin->x + x + width), static_cast<float>(origin->y + y + height)};
  state.target->drawBitmap(*bitmap.get(), &destination, 1.0f, D2d::InterpolationMode::NearestNeighbor, nullptr);
  render->endDraw();
}

}  // namespace Media
