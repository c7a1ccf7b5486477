#include "effect/anchor_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Anchor {

Vector4 transform(const Vector4& point, const Effect::Matrix4& matrix) {
  Vector4 out;
  matrix.transform(point.data(), out.data());
  return out;
}

Vector4 difference(const Vector4& a, const Vector4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }

Effect::Matrix4 inverse(const Effect::Matrix4& matrix) {
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = matrix.m[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int column = 0; column < 4; ++column) {
    int pivot = column;
    for (int row = column + 1; row < 4; ++row)
      if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) pivot = row;
    if (a[pivot][column] == 0.0) return {};
    std::swap(a[pivot], a[column]);
    const double scale = 1.0 / a[column][column];
    for (double& value : a[column]) value *= scale;
    for (int row = 0; row < 4; ++row) {
      if (row == column || a[row][column] == 0.0) continue;
      const double factor = a[row][column];
      for (int j = 0; j < 8; ++j) a[row][j] -= factor * a[column][j];
    }
  }
  Effect::Matrix4 result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) result.m[i][j] = static_cast<float>(a[i][j + 4]);
  return result;
}

namespace {

// How far a projected point lies in front of the near limit; above 0 is
// usable. At depth 0 the ratio is unbounded: a point with positive w lies
// far in front (kept finite, so that clipping against a point behind the
// viewer still finds a crossing), any other is unusable.
constexpr float kFarMargin = 1.0e30f;
float margin(const Vector4& p) {
  if (p[2] == 0) return p[3] > 0 ? kFarMargin : -1.0f;
  return std::min(p[3] / p[2] - 1.0f, kFarMargin);
}
bool usable(const Vector4& p) { return margin(p) > 0; }
Point2 normalised(const Vector4& p) { return {p[0] / p[3], p[1] / p[3]}; }

constexpr std::uint32_t kEdgeFlags[4] = {0x2080A0, 0x2080C0, 0x208120, 0x208140};

}  // namespace

AnchorItem::AnchorItem(AnchorShape shape, std::uint32_t flags, std::shared_ptr<Edit::Object> object,
                       std::shared_ptr<Effect::EffectBase> effect, std::int32_t id)
    : shape(shape), object(std::move(object)), effect(std::move(effect)), id(id), flags(flags) {
  effectKey = this->effect.get();
}

AnchorItem& AnchorList::add(std::unique_ptr<AnchorItem> item) {
  items.push_back(std::move(item));
  return *items.back();
}

AnchorItem& AnchorList::scratch() {
  scratch_ = AnchorItem();
  return scratch_;
}

AnchorItem& AnchorList::addRectangleAnchor(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                           float width, float height, const Effect::Matrix4& matrix,
                                           std::uint32_t flags) {
  const float w = width / 2, h = height / 2;
  const Vector4 corners[4] = {transform({-w, h, 0, 1}, matrix), transform({-w, -h, 0, 1}, matrix),
                              transform({w, -h, 0, 1}, matrix), transform({w, h, 0, 1}, matrix)};
  // Clipped at the near limit edge by edge, so a corner behind the viewer
  // gives way to the crossings of its two edges.
  std::vector<Point2> points;
  for (int i = 0; i < 4; ++i) {
    const Vector4& p = corners[i];
    const Vector4& q = corners[(i + 1) % 4];
    const float mp = margin(p), mq = margin(q);
    if (mp > 0) points.push_back(normalised(p));
    if ((mp > 0) != (mq > 0)) {
      // In double: a far corner's margin would overflow the difference.
      const float t = static_cast<float>(double{mp} / (double{mp} - double{mq}));
      Vector4 crossing;
      for (int k = 0; k < 4; ++k) crossing[k] = p[k] - (p[k] - q[k]) * t;
      points.push_back(normalised(crossing));
    }
  }
  if (points.size() < 3) return scratch();
  auto item = std::make_unique<AnchorItem>(AnchorShape::Outline, flags | Flag::kTooltip, object, effect, id);
  item->points = std::move(points);
  if ((flags & (Flag::kSnap | Flag::kSnapTarget)) != 0) {
    const float originZ = matrix.m[3][2];
    for (const Vector4& corner : corners)
      if (corner[2] == originZ) item->snapPoints.push_back(normalised(corner));
  }
  return add(std::move(item));
}

AnchorItem& AnchorList::addCircle(AnchorShape shape, const ObjectPtr& object, const EffectPtr& effect,
                                  std::int32_t id, const Vector4& point, const Effect::Matrix4& matrix,
                                  std::uint32_t flags) {
  const Vector4 p = transform({point[0], point[1], point[2], 1}, matrix);
  if (!usable(p)) return scratch();
  auto item = std::make_unique<AnchorItem>(shape, flags | Flag::kTooltip, object, effect, id);
  item->points.push_back(normalised(p));
  return add(std::move(item));
}

AnchorItem& AnchorList::addCircleAnchorLarge(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                             const Vector4& point, const Effect::Matrix4& matrix,
                                             std::uint32_t flags) {
  return addCircle(AnchorShape::CircleLarge, object, effect, id, point, matrix, flags);
}

AnchorItem& AnchorList::addCircleAnchorMedium(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                              const Vector4& point, const Effect::Matrix4& matrix,
                                              std::uint32_t flags) {
  return addCircle(AnchorShape::CircleMedium, object, effect, id, point, matrix, flags);
}

AnchorItem& AnchorList::addCircleAnchorSmall(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                             const Vector4& point, const Effect::Matrix4& matrix,
                                             std::uint32_t flags) {
  return addCircle(AnchorShape::CircleSmall, object, effect, id, point, matrix, flags);
}

AnchorItem& AnchorList::addLineAnchor(const Vector4& start, const Vector4& end, const ObjectPtr& object,
                                      const EffectPtr& effect, std::int32_t id, const Vector4& point,
                                      const Effect::Matrix4& matrix, std::uint32_t flags) {
  // Ends that meet on screen make no handle; their clip coordinates alone
  // may differ only in depth.
  if (!usable(start) || !usable(end) || normalised(start) == normalised(end)) return scratch();
  auto item = std::make_unique<AnchorItem>(AnchorShape::Line, flags, object, effect, id);
  const Point2 origin = normalised(start);
  item->points = {origin, normalised(end), {origin[0] + 1 / start[3], origin[1]}};
  item->matrix = matrix;
  item->position = item->startPosition = {point[0], point[1], point[2], 1};
  return add(std::move(item));
}

AnchorItem& AnchorList::addPolygonAnchor(const Vector4& corner, const Vector4& neighbour1,
                                         const Vector4& neighbour2, const ObjectPtr& object,
                                         const EffectPtr& effect, std::int32_t id, const Vector4& a,
                                         const Vector4& b, const Vector4& c, const Vector4& d,
                                         const Effect::Matrix4& matrix, std::uint32_t flags) {
  const auto same = [](const Vector4& p, const Vector4& q) { return normalised(p) == normalised(q); };
  if (!usable(corner) || !usable(neighbour1) || !usable(neighbour2) || same(corner, neighbour1) ||
      same(corner, neighbour2))
    return scratch();
  auto item = std::make_unique<AnchorItem>(AnchorShape::Corner, flags, object, effect, id);
  item->points = {normalised(corner), normalised(neighbour1), normalised(neighbour2)};
  item->matrix = matrix;
  item->position = item->startPosition = a;
  item->param0 = b;
  item->param1 = d;
  item->param2 = {c[0], c[1], c[2], 1};
  return add(std::move(item));
}

void AnchorList::addEdgeAnchors(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id, float width,
                                float height, const Vector4& c, const Vector4& d, const Effect::Matrix4& local,
                                const Effect::Matrix4& projection, const Effect::Matrix4& matrix,
                                std::uint32_t flags) {
  const float w = width / 2, h = height / 2;
  const Vector4 corners[4] = {{-w, -h, 0, 1}, {w, -h, 0, 1}, {w, h, 0, 1}, {-w, h, 0, 1}};
  Vector4 screen[4], values[4];
  for (int i = 0; i < 4; ++i) {
    screen[i] = transform(corners[i], projection);
    values[i] = transform(corners[i], local);
  }
  for (int i = 0; i < 4; ++i) {
    addPolygonAnchor(screen[i], screen[(i + 3) % 4], screen[(i + 1) % 4], object, effect, id, values[i],
                     values[(i + 2) % 4], c, d, matrix, flags | kEdgeFlags[i]);
  }
}

void AnchorList::addPolylineAnchor(const EffectPtr& effect, const Vector4* points, std::size_t count,
                                   const Color& color) {
  std::vector<Point2> run;
  const auto flush = [&] {
    if (run.size() >= 2) {
      auto item = std::make_unique<AnchorItem>(color ? AnchorShape::ColorPath : AnchorShape::Path, 0, nullptr,
                                               nullptr, 0);
      item->effectKey = effect.get();
      if (color) item->color = *color;
      item->points = std::move(run);
      add(std::move(item));
    }
    run.clear();
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (usable(points[i])) {
      run.push_back(normalised(points[i]));
    } else {
      flush();
    }
  }
  flush();
}

void AnchorList::addPointAnchor(const EffectPtr& effect, const Vector4& point, const Color& color) {
  if (!usable(point)) return;
  auto item =
      std::make_unique<AnchorItem>(color ? AnchorShape::ColorPoint : AnchorShape::Point, 0, nullptr, nullptr, 0);
  item->effectKey = effect.get();
  if (color) item->color = *color;
  item->points.push_back(normalised(point));
  add(std::move(item));
}

void AnchorList::addDotAnchor(const EffectPtr& effect, const Vector4& point) {
  if (!usable(point)) return;
  auto item = std::make_unique<AnchorItem>(AnchorShape::Dot, 0, nullptr, nullptr, 0);
  item->effectKey = effect.get();
  item->points.push_back(normalised(point));
  add(std::move(item));
}

AnchorItem& AnchorList::addAreaAnchor(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                      const AnchorIcon* icon) {
  auto item = std::make_unique<AnchorItem>(AnchorShape::Icon,
                                           Flag::kClickOnly | Flag::kScreenFixed | Flag::kTooltip, object, effect, id);
  item->icon = icon;
  item->points = {{0, 0}, {32, 32}};
  return add(std::move(item));
}

AnchorItem& AnchorList::addCanvasAnchor(const ObjectPtr& object, const EffectPtr& effect, std::int32_t id,
                                        const Vector4& point, std::uint32_t flags) {
  auto item = std::make_unique<AnchorItem>(AnchorShape::Canvas, flags, object, effect, id);
  item->points = {usable(point) ? normalised(point) : Point2{0, 0}};
  return add(std::move(item));
}

void AnchorCanvas::collectSnapPoints() {
  snapPoints.clear();
  for (const auto& item : anchors.items) {
    if ((item->flags & Flag::kSnapTarget) == 0) continue;
    for (const Point2& p : item->snapPoints) snapPoints.push_back({item->object.get(), p[0], p[1]});
  }
  snapPoints.push_back({nullptr, 1, 1});
  snapPoints.push_back({nullptr, -1, -1});
}

AnchorEvent::AnchorEvent(const AnchorItem& item, AnchorEventKind kind, AnchorCanvas* control)
    : AnchorPayload(item),
      control(control),
      object(item.object),
      effect(item.effect),
      id(item.id),
      flags(item.flags),
      kind(kind) {}

Vector4 AnchorEvent::getDraggedPoint(const Vector4& point, const Effect::Matrix4& m, std::int32_t moveX,
                                     std::int32_t moveY) const {
  Vector4 q = transform(point, m);
  const float w = std::max(std::fabs(q[3]), 1.0f);
  const AnchorCanvas::Rect frame = control != nullptr ? control->frame : AnchorCanvas::Rect{};
  const float width = std::max(1.0f, frame.right - frame.left);
  const float height = std::max(1.0f, frame.bottom - frame.top);
  q[0] += 2 * static_cast<float>(moveX) * w / width;
  q[1] -= 2 * static_cast<float>(moveY) * w / height;
  return transform(q, inverse(m));
}

}  // namespace Anchor
