#include "component/anchor_layout.h"

#include <algorithm>
#include <cmath>

namespace Anchor {

namespace {

constexpr float kMinimumHalf = 8;

float distanceSquared(const Point2& a, const Point2& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1];
  return dx * dx + dy * dy;
}

Point2 meanOf(const std::vector<Point2>& points) {
  Point2 sum{0, 0};
  for (const Point2& p : points) {
    sum[0] += p[0];
    sum[1] += p[1];
  }
  const float n = static_cast<float>(std::max<std::size_t>(points.size(), 1));
  return {sum[0] / n, sum[1] / n};
}

// Distance from c to the infinite line through q and p.
float lineDistance(const Point2& c, const Point2& q, const Point2& p) {
  const float dx = p[0] - q[0], dy = p[1] - q[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return std::sqrt(distanceSquared(c, p));
  return std::fabs(dx * (c[1] - q[1]) - dy * (c[0] - q[0])) / length;
}

void layoutOutline(AnchorItem& item) {
  std::vector<Point2>& s = item.screenPoints;
  const Point2 c = item.center;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Point2& p = s[i];
    const Point2& q = s[(i + s.size() - 1) % s.size()];
    if (distanceSquared(p, c) < 1 || lineDistance(c, q, p) < kMinimumHalf) {
      expandToMinimumBox(item);
      break;
    }
  }
  float radius = 0;
  for (const Point2& p : s) radius = std::max(radius, std::sqrt(distanceSquared(p, c)));
  item.radius = radius;
}

// Moves the corner away from a neighbour closer than 16 pixels, by half the
// shortfall; the direction comes from the unmoved corner.
void layoutCorner(AnchorItem& item) {
  std::vector<Point2>& s = item.screenPoints;
  if (s.size() < 3) return;
  const Point2 s0 = s[0];
  for (int k = 1; k <= 2; ++k) {
    const float d = std::sqrt(distanceSquared(s0, s[static_cast<std::size_t>(k)]));
    if (d >= 16 || d == 0) continue;
    const float move = (16 - d) * 0.5f / d;
    s[0][0] += (s0[0] - s[static_cast<std::size_t>(k)][0]) * move;
    s[0][1] += (s0[1] - s[static_cast<std::size_t>(k)][1]) * move;
  }
}

void layoutAxis(AnchorItem& item) {
  std::vector<Point2>& s = item.screenPoints;
  if (s.size() < 3) return;
  const float unit = std::sqrt(distanceSquared(s[2], s[0]));
  if (unit == 0) {
    s[1] = s[0];
  } else {
    s[1] = {s[0][0] + (s[1][0] - s[0][0]) / unit, s[0][1] + (s[1][1] - s[0][1]) / unit};
  }
  const float length = std::sqrt(distanceSquared(s[0], s[1]));
  item.param0 = {length > 0 ? 40 / length : 0, 0, 0, 0};
}

float circleRadius(AnchorShape shape) {
  switch (shape) {
    case AnchorShape::CircleMedium:
      return 20;
    case AnchorShape::CircleSmall:
      return 10;
    case AnchorShape::CircleLarge:
      return 36;
    default:
      return 0;
  }
}

// Non-zero winding of the closed path around the pixel.
bool insideOutline(const std::vector<Point2>& s, float x, float y) {
  int winding = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Point2& p = s[i];
    const Point2& q = s[(i + s.size() - 1) % s.size()];
    const auto crossesRight = [&] {
      const float t = (y - q[1]) / (p[1] - q[1]);
      return q[0] + (p[0] - q[0]) * t > x;
    };
    if (q[1] <= y && y < p[1] && crossesRight()) ++winding;
    else if (p[1] <= y && y < q[1] && crossesRight()) --winding;
  }
  return winding != 0;
}

}  // namespace

FrameMapping mapFrame(const AnchorCanvas::Rect& frame) {
  const float l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
  return {(l + r) / 2, (t + b) / 2, std::max(1.0f, r - l) / 2, -std::max(1.0f, b - t) / 2};
}

void layoutScreenPoints(AnchorItem& item, const FrameMapping& m) {
  item.screenPoints.clear();
  for (const Point2& p : item.points)
    item.screenPoints.push_back({m.centerX + p[0] * m.halfWidth, m.centerY + p[1] * m.halfHeight});
  item.center = meanOf(item.screenPoints);
  item.radius = 0;
  switch (item.shape) {
    case AnchorShape::Outline:
      layoutOutline(item);
      break;
    case AnchorShape::Corner:
      layoutCorner(item);
      break;
    case AnchorShape::Line:
      layoutAxis(item);
      break;
    default:
      break;
  }
}

void expandToMinimumBox(AnchorItem& item) {
  std::vector<Point2>& s = item.screenPoints;
  if (s.empty()) return;
  const Point2 c = item.center;
  // Direction of the longest edge, closing edge included.
  float longest = 0;
  Point2 direction{1, 0};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Point2& a = s[i];
    const Point2& b = s[(i + 1) % s.size()];
    const float d = distanceSquared(a, b);
    if (d > longest) {
      longest = d;
      direction = {b[0] - a[0], b[1] - a[1]};
    }
  }
  if (longest < 1) {
    s = {{c[0] - kMinimumHalf, c[1] - kMinimumHalf},
         {c[0] + kMinimumHalf, c[1] - kMinimumHalf},
         {c[0] + kMinimumHalf, c[1] + kMinimumHalf},
         {c[0] - kMinimumHalf, c[1] + kMinimumHalf}};
    return;
  }
  const float length = std::sqrt(longest);
  const float ux = direction[0] / length, uy = direction[1] / length;
  // Along (u) and across (v = u turned by 90 degrees), relative to the centre.
  float minU = 0, maxU = 0, minV = 0, maxV = 0;
  bool first = true;
  for (const Point2& p : s) {
    const float dx = p[0] - c[0], dy = p[1] - c[1];
    const float u = dx * ux + dy * uy, v = -dx * uy + dy * ux;
    if (first) {
      minU = maxU = u;
      minV = maxV = v;
      first = false;
    }
    minU = std::min(minU, u);
    maxU = std::max(maxU, u);
    minV = std::min(minV, v);
    maxV = std::max(maxV, v);
  }
  const auto widen = [](float& low, float& high) {
    const float middle = (low + high) / 2;
    const float half = std::max((high - low) / 2, kMinimumHalf);
    low = middle - half;
    high = middle + half;
  };
  widen(minU, maxU);
  widen(minV, maxV);
  const auto back = [&](float u, float v) -> Point2 { return {c[0] + u * ux - v * uy, c[1] + u * uy + v * ux}; };
  s = {back(minU, minV), back(maxU, minV), back(maxU, maxV), back(minU, maxV)};
}

bool hitTest(const AnchorItem& item, float x, float y) {
  const std::vector<Point2>& s = item.screenPoints;
  if (s.empty()) return false;
  const Point2 at{x, y};
  switch (item.shape) {
    case AnchorShape::Icon:
      return s.size() >= 2 && s[0][0] <= x && x <= s[1][0] && s[0][1] <= y && y <= s[1][1];
    case AnchorShape::Line:
      return s.size() >= 2 && distanceSquared(s[1], at) <= 25;
    case AnchorShape::Corner:
      return std::fabs(x - s[0][0]) <= 6 && std::fabs(y - s[0][1]) <= 6;
    case AnchorShape::CircleMedium:
    case AnchorShape::CircleSmall:
    case AnchorShape::CircleLarge: {
      const float r = circleRadius(item.shape);
      return distanceSquared(s[0], at) <= r * r;
    }
    case AnchorShape::Outline:
      return insideOutline(s, x, y);
    default:
      return false;
  }
}

bool isBetterHit(const AnchorItem& a, const AnchorItem& b, float x, float y, const Edit::Object* focus) {
  if (a.shape != b.shape) return a.shape < b.shape;
  const Point2 at{x, y};
  const float da = distanceSquared(a.center, at) + 2 * a.radius;
  const float db = distanceSquared(b.center, at) + 2 * b.radius;
  if (da != db) return da < db;
  const bool aFocus = focus != nullptr && a.object.get() == focus;
  const bool bFocus = focus != nullptr && b.object.get() == focus;
  if (aFocus != bFocus) return aFocus;
  return a.id < b.id;
}

}  // namespace Anchor
