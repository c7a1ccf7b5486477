#include "media/ordered_batches.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Media {

namespace {

using Point = std::array<float, 2>;

// Farther than the rasterizer's snapping (1/256 pixel) can move a vertex.
constexpr float kMargin = 1.0f / 64;
constexpr float kCell = 16;  // pixels per side of the lookup cells

struct Triangle {
  Point p[3];
  float left, top, right, bottom;
};

bool same(const Point& a, const Point& b) { return a[0] == b[0] && a[1] == b[1]; }
bool sharedWith(const Point& v, const Triangle& other) {
  return same(v, other.p[0]) || same(v, other.p[1]) || same(v, other.p[2]);
}
float along(const Point& v, const Point& axis) { return v[0] * axis[0] + v[1] * axis[1]; }

// The axis puts `low` below `high`. Where they come within the margin of
// the gap, they may only meet in vertices they share: a shared edge, or a
// point where the parts of both that lie on the gap end.
bool separates(const Triangle& low, const Triangle& high, const Point& axis) {
  float top = -std::numeric_limits<float>::infinity(), bottom = std::numeric_limits<float>::infinity();
  for (const Point& v : low.p) top = std::max(top, along(v, axis));
  for (const Point& v : high.p) bottom = std::min(bottom, along(v, axis));
  if (bottom - top > kMargin) return true;
  if (bottom < top) return false;
  // The vertices on the gap, with their places along it.
  const Point across{-axis[1], axis[0]};
  struct Near {
    float s;
    bool shared;
  };
  std::vector<Near> lows, highs;
  for (const Point& v : low.p)
    if (along(v, axis) > bottom - kMargin) lows.push_back({along(v, across), sharedWith(v, high)});
  for (const Point& v : high.p)
    if (along(v, axis) < top + kMargin) highs.push_back({along(v, across), sharedWith(v, low)});
  const auto allShared = [](const std::vector<Near>& list) {
    return std::all_of(list.begin(), list.end(), [](const Near& n) { return n.shared; });
  };
  if (allShared(lows) && allShared(highs)) return true;
  const auto range = [](const std::vector<Near>& list) {
    float a = std::numeric_limits<float>::infinity(), b = -a;
    for (const Near& n : list) a = std::min(a, n.s), b = std::max(b, n.s);
    return std::pair{a, b};
  };
  const auto [lowFirst, lowLast] = range(lows);
  const auto [highFirst, highLast] = range(highs);
  if (highFirst - lowLast > kMargin || lowFirst - highLast > kMargin) return true;
  // Touching end to end: only the shared vertex may be there.
  const auto endShared = [](const std::vector<Near>& list, float end) {
    return std::all_of(list.begin(), list.end(),
                       [&](const Near& n) { return std::fabs(n.s - end) > kMargin || n.shared; });
  };
  if (std::fabs(highFirst - lowLast) <= kMargin && highFirst >= lowLast - kMargin && lowFirst < highFirst - kMargin &&
      endShared(lows, lowLast) && endShared(highs, highFirst))
    return true;
  if (std::fabs(lowFirst - highLast) <= kMargin && highFirst < lowFirst - kMargin && endShared(lows, lowFirst) &&
      endShared(highs, highLast))
    return true;
  return false;
}

bool disjoint(const Triangle& a, const Triangle& b) {
  for (const Triangle* t : {&a, &b}) {
    for (int e = 0; e < 3; ++e) {
      const Point& from = t->p[e];
      const Point& to = t->p[(e + 1) % 3];
      Point axis{from[1] - to[1], to[0] - from[0]};
      const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
      if (length == 0) continue;
      axis = {axis[0] / length, axis[1] / length};
      if (separates(a, b, axis) || separates(b, a, axis)) return true;
    }
  }
  return false;
}

bool overlapsBox(const Triangle& a, const Triangle& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

std::vector<std::uint32_t> orderedBatchStarts(const std::vector<std::array<float, 4>>& clip, float width,
                                              float height) {
  std::vector<std::uint32_t> starts;
  const std::size_t count = clip.size() / 3;
  const auto columns = static_cast<std::size_t>(std::ceil(width / kCell)) + 1;
  const auto rows = static_cast<std::size_t>(std::ceil(height / kCell)) + 1;
  std::vector<std::vector<std::uint32_t>> cells(columns * rows);
  std::vector<std::size_t> used;
  std::vector<Triangle> triangles(count);
  bool batchEmpty = true;
  bool batchUnbounded = false;
  const auto startBatch = [&](std::uint32_t first) {
    if (!batchEmpty) starts.push_back(first);
    for (std::size_t c : used) cells[c].clear();
    used.clear();
    batchEmpty = true;
    batchUnbounded = false;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    Triangle& t = triangles[i];
    bool bounded = true;
    for (int k = 0; k < 3; ++k) {
      const auto& c = clip[i * 3 + k];
      // Clipped at the near plane or behind the eye: where it lands is not known here.
      if (!(c[3] > 0 && c[2] >= 0 && c[2] <= c[3])) bounded = false;
      t.p[k] = {(c[0] / c[3] + 1) * 0.5f * width, (1 - c[1] / c[3]) * 0.5f * height};
    }
    if (batchUnbounded) startBatch(i);
    if (!bounded) {
      startBatch(i);
      batchEmpty = false;
      batchUnbounded = true;
      continue;
    }
    t.left = std::min({t.p[0][0], t.p[1][0], t.p[2][0]}) - kMargin;
    t.right = std::max({t.p[0][0], t.p[1][0], t.p[2][0]}) + kMargin;
    t.top = std::min({t.p[0][1], t.p[1][1], t.p[2][1]}) - kMargin;
    t.bottom = std::max({t.p[0][1], t.p[1][1], t.p[2][1]}) + kMargin;
    // Only pixels of the target are drawn.
    if (!(t.right > 0 && t.left < width && t.bottom > 0 && t.top < height)) continue;
    const auto cellOf = [](float v, std::size_t n) {
      return std::min(n - 1, static_cast<std::size_t>(std::max(0.0f, v) / kCell));
    };
    const std::size_t x0 = cellOf(t.left, columns), x1 = cellOf(t.right, columns);
    const std::size_t y0 = cellOf(t.top, rows), y1 = cellOf(t.bottom, rows);
    bool conflict = false;
    for (std::size_t y = y0; y <= y1 && !conflict; ++y)
      for (std::size_t x = x0; x <= x1 && !conflict; ++x)
        for (std::uint32_t j : cells[y * columns + x])
          if (overlapsBox(t, triangles[j]) && !disjoint(t, triangles[j])) {
            conflict = true;
            break;
          }
    if (conflict) startBatch(i);
    for (std::size_t y = y0; y <= y1; ++y)
      for (std::size_t x = x0; x <= x1; ++x) {
        const std::size_t c = y * columns + x;
        if (cells[c].empty()) used.push_back(c);
        cells[c].push_back(i);
      }
    batchEmpty = false;
  }
  return starts;
}

}  // namespace Media
