// The anchors drawn over the frame: every visible item in its shape, with a
// dark edge under a coloured stroke, then the hovered one on top.
#include <algorithm>
#include <cmath>
#include <memory>

#include "component/anchor_control.h"
#include "component/anchor_layout.h"
#include "edit/edit_service.h"
#include "media/stroke_styles.h"
#include "resource/resource_service.h"
#include "system/exception.h"
#include "window/window_service.h"

static_assert(Anchor::kClippingShownIcon.bitmap == Window::WindowBitmapSet::ClippingWhite &&
              Anchor::kClippingHiddenIcon.bitmap == Window::WindowBitmapSet::ClippingGrey);

namespace Anchor {

namespace D2d = Platform::D2d;
using Brushes = Window::WindowBrushSet;

namespace {

float circleRadius(AnchorShape shape) {
  switch (shape) {
    case AnchorShape::CircleMedium:
      return 20;
    case AnchorShape::CircleSmall:
      return 10;
    default:
      return 36;
  }
}

D2d::Brush& brushAt(std::size_t index) { return Window::WindowService::Get()->brushSet[index]; }

// The hovered colour: the axis colours, the selection, else the hover.
std::size_t hoverBrush(const AnchorItem& item, bool selected) {
  if (item.shape == AnchorShape::Line) {
    if ((item.flags & Flag::kAxisX) != 0) return Brushes::HandleXHover;
    if ((item.flags & Flag::kAxisY) != 0) return Brushes::HandleYHover;
    if ((item.flags & Flag::kAxisZ) != 0) return Brushes::HandleZHover;
  }
  return selected ? Brushes::AnchorSelect : Brushes::AnchorHover;
}

}  // namespace

std::size_t AnchorControl::getAnchorBrush(const AnchorItem& item) const {
  if ((item.shape == AnchorShape::CircleLarge || item.shape == AnchorShape::Outline) && item.id < kWholeObjectId) {
    const SectionView view = sectionView ? sectionView() : SectionView{};
    if (item.id == view.index) return Brushes::AnchorIn;
    if (view.viewMode == 2 && item.id == view.index + 1) return Brushes::AnchorOut;
  }
  if (item.shape == AnchorShape::Line) {
    if ((item.flags & Flag::kAxisX) != 0) return Brushes::HandleX;
    if ((item.flags & Flag::kAxisY) != 0) return Brushes::HandleY;
    if ((item.flags & Flag::kAxisZ) != 0) return Brushes::HandleZ;
  }
  return Brushes::Anchor;
}

void AnchorControl::drawAnchors() {
  if (anchors.items.empty()) return;
  DrawScope scope = visibleScope();
  origin = {fullRect.x, fullRect.y};
  // Where the hand is ahead of the frame, the items it drags are drawn
  // where it has them; a drag let go ends here once a frame of its last
  // step has come.
  if (ahead_ && ahead_ != drag_ && !ahead_->isAhead(anchors)) ahead_.reset();
  const std::vector<AnchorDrag::Shift> shifts = ahead_ ? ahead_->shifts(anchors, mapFrame(frame)) : std::vector<AnchorDrag::Shift>{};
  const auto place = [&](const AnchorItem& item) {
    const Point2 shift = AnchorDrag::shiftOf(shifts, item);
    origin = {fullRect.x + static_cast<std::int32_t>(std::lround(shift[0])),
              fullRect.y + static_cast<std::int32_t>(std::lround(shift[1]))};
  };
  std::vector<const AnchorItem*> order;
  for (const auto& item : anchors.items)
    if ((item->flags & Flag::kHidden) == 0) order.push_back(item.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const AnchorItem* a, const AnchorItem* b) { return a->shape > b->shape; });
  const bool hideOthers = editService != nullptr && editService->mouseHoverHideOtherAnchor != 0 && hovered_ != nullptr;
  for (const AnchorItem* item : order) {
    place(*item);
    const bool whole = item->id == kWholeObjectId;
    if (whole && (item->flags & Flag::kObject) != 0 && isSelectedObjectAnchor(*item)) {
      drawItem(*item, Brushes::AnchorSelect, 2.2f, false, false);
      continue;
    }
    if ((item->flags & Flag::kHoverOnly) != 0) continue;
    if (hideOthers && item->effectKey != hovered_->effectKey && (item->flags & Flag::kScreenFixed) == 0) continue;
    drawItem(*item, getAnchorBrush(*item), 1.2f, !whole, false);
  }
  if (hovered_ != nullptr) {
    place(*hovered_);
    const bool selected = hovered_->id == kWholeObjectId && isSelectedObjectAnchor(*hovered_);
    drawItem(*hovered_, hoverBrush(*hovered_, selected), 2.2f, false, true);
  }
  origin = {fullRect.x, fullRect.y};
}

void AnchorControl::drawItem(const AnchorItem& item, std::size_t brush, float width, bool dashed, bool hovered) {
  const D2d::StrokeStyle* stroke = nullptr;
  if (dashed) {
    Resource::ResourceService* resources = Resource::ResourceService::Get();
    if (resources != nullptr) stroke = resources->strokeStyles.get(0);
  }
  drawAnchorShape(item, brushAt(brush), width, stroke, hovered);
}

void AnchorControl::drawAnchorShape(const AnchorItem& item, D2d::Brush& brush, float w, const D2d::StrokeStyle* stroke,
                                    bool hovered) {
  const std::vector<Point2>& s = item.screenPoints;
  if (s.empty()) return;
  D2d::Brush& edge = brushAt(Brushes::AnchorEdge);
  const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
  const auto at = [&](const Point2& p) { return D2d::Point2F{p[0] + ox, p[1] + oy}; };
  const auto line = [&](Point2 a, Point2 b, D2d::Brush& paint, float width, const D2d::StrokeStyle* style) {
    target->drawLine(at(a), at(b), paint, width, style);
  };
  const auto circle = [&](const Point2& c, float r) {
    std::shared_ptr<D2d::PathGeometry> path;
    service->factory->createPathGeometry(&path);
    std::shared_ptr<D2d::GeometrySink> sink;
    path->open(&sink);
    const D2d::Point2F centre = at(c);
    sink->beginFigure({centre.x - r, centre.y}, D2d::FigureBegin::Filled);
    sink->addArc({{centre.x + r, centre.y}, {r, r}, 0, D2d::SweepDirection::Clockwise, D2d::ArcSize::Small});
    sink->addArc({{centre.x - r, centre.y}, {r, r}, 0, D2d::SweepDirection::Clockwise, D2d::ArcSize::Small});
    sink->endFigure(D2d::FigureEnd::Closed);
    sink->close();
    return path;
  };
  const auto ring = [&](const Point2& c, float r, D2d::Brush& paint, float width, const D2d::StrokeStyle* style) {
    target->drawGeometry(*circle(c, r), paint, width, style);
  };
  const auto disc = [&](const Point2& c, float r, D2d::Brush& paint) {
    target->fillGeometry(*circle(c, r), paint, nullptr);
  };
  const auto segments = [&](D2d::Brush& paint, float width, const D2d::StrokeStyle* style) {
    for (std::size_t i = 1; i < s.size(); ++i) line(s[i - 1], s[i], paint, width, style);
  };
  std::shared_ptr<D2d::SolidColorBrush> own;
  const auto itemColor = [&]() -> D2d::Brush& {
    own = Resource::ColorBrush::create(*target, item.color);
    return *own;
  };
  const float x = s[0][0], y = s[0][1];
  switch (item.shape) {
    case AnchorShape::Icon:
      if (s.size() < 2) return;
      if (hovered) {
        drawRectangle(s[0][0], s[0][1], s[1][0], s[1][1], edge, 2.8f);
        drawRectangle(s[0][0], s[0][1], s[1][0], s[1][1], brush, 2.2f);
      } else if (item.icon != nullptr) {
        const D2d::RectF box{s[0][0] + ox, s[0][1] + oy, s[1][0] + ox, s[1][1] + oy};
        target->drawBitmap(Window::WindowService::Get()->bitmapSet[item.icon->bitmap], &box, 1,
                           D2d::InterpolationMode::Linear, nullptr);
      } else if (item.color.a > 0) {
        // A switch without a picture shows its state's colour.
        const D2d::RectF box{s[0][0] + ox + 8, s[0][1] + oy + 8, s[1][0] + ox - 8, s[1][1] + oy - 8};
        target->fillRectangle(box, itemColor());
        target->drawRectangle(box, edge, 1.5f, nullptr);
      }
      return;
    case AnchorShape::Point:
      for (const auto& [paint, width] : {std::pair<D2d::Brush*, float>{&edge, 2.8f}, {&brush, 2.2f}}) {
        line({x - 8, y}, {x + 8, y}, *paint, width, nullptr);
        line({x, y - 8}, {x, y + 8}, *paint, width, nullptr);
        ring(s[0], 4, *paint, width, nullptr);
      }
      return;
    case AnchorShape::ColorPoint:
      ring(s[0], 4, edge, 2.8f, nullptr);
      ring(s[0], 4, itemColor(), 2.2f, nullptr);
      return;
    case AnchorShape::Line:
      if (s.size() < 2) return;
      line(s[0], s[1], edge, 2.8f, nullptr);
      disc(s[1], 5.3f, edge);
      line(s[0], s[1], brush, 2.2f, nullptr);
      disc(s[1], 5, brush);
      return;
    case AnchorShape::Corner:
      if (hovered) {
        fillRectangle(x - 6, y - 6, x + 6, y + 6, brush);
      } else {
        drawRectangle(x - 6, y - 6, x + 6, y + 6, edge, w + 0.6f);
        drawRectangle(x - 6, y - 6, x + 6, y + 6, brush, w);
      }
      return;
    case AnchorShape::CircleMedium:
    case AnchorShape::CircleSmall:
    case AnchorShape::CircleLarge:
      ring(s[0], circleRadius(item.shape), edge, w + 0.6f, nullptr);
      ring(s[0], circleRadius(item.shape), brush, w, stroke);
      return;
    case AnchorShape::Outline: {
      std::vector<D2d::Point2F> points;
      for (const Point2& p : s) points.push_back({p[0], p[1]});
      const auto count = static_cast<std::uint32_t>(points.size());
      drawPath(points.data(), count, edge, w + 0.6f, nullptr);
      drawPath(points.data(), count, brush, w, stroke);
      return;
    }
    case AnchorShape::ColorPath:
      segments(edge, w + 0.6f, nullptr);
      segments(itemColor(), w, stroke);
      return;
    case AnchorShape::Path:
      segments(edge, 2.8f, nullptr);
      segments(brushAt(Brushes::AnchorLine), 2.2f, nullptr);
      return;
    case AnchorShape::Dot:
      disc(s[0], 3.3f, edge);
      disc(s[0], 3, brush);
      return;
    case AnchorShape::GridLine:
      if (s.size() >= 2) line(s[0], s[1], brushAt(Brushes::GridLine), 1, nullptr);
      return;
    case AnchorShape::Canvas:
      return;
  }
}

}  // namespace Anchor
