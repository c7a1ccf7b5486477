#include "kernels/triangles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernels/bands.h"

namespace Kernels {
namespace {

using Platform::Gpu::HostVertexElement;

constexpr int kFloats = sizeof(ShadedVertex) / sizeof(float);
static_assert(sizeof(ShadedVertex) == kFloats * sizeof(float));

std::uint32_t componentsOf(Platform::Gpu::Format format) {
  switch (format) {
    case 2: return 4;   // R32G32B32A32_FLOAT
    case 6: return 3;   // R32G32B32_FLOAT
    case 16: return 2;  // R32G32_FLOAT
    case 41: return 1;  // R32_FLOAT
    default: return 0;
  }
}

Screen screen(const HostDraw& draw, const ShadedVertex& v) {
  const Platform::Gpu::Viewport& vp = draw.viewport;
  return {vp.topLeftX + (static_cast<double>(v.clip[0]) / v.clip[3] + 1) * 0.5 * vp.width,
          vp.topLeftY + (1 - static_cast<double>(v.clip[1]) / v.clip[3]) * 0.5 * vp.height};
}

// Corners within this many pixels of the origin keep the grid's products
// inside 64 bits.
constexpr double kReach = 1 << 21;

bool withinReach(const Screen& s) { return std::fabs(s.x) < kReach && std::fabs(s.y) < kReach; }

Snapped snap(const HostDraw& draw, const ShadedVertex& v) {
  const Screen s = screen(draw, v);
  return {std::llround(s.x * 256), std::llround(s.y * 256)};
}

std::int64_t cross(const Snapped& a, const Snapped& b, const Snapped& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Signed distance of a vertex to a depth plane: z >= 0 (plane 0), z <= w.
float planeDistance(const ShadedVertex& v, int plane) { return plane == 0 ? v.clip[2] : v.clip[3] - v.clip[2]; }

// Where edge in-out crosses the plane: every attribute linear in clip
// space, from the outer vertex as the device's clipper takes it.
ShadedVertex crossing(const ShadedVertex& in, const ShadedVertex& out, int plane) {
  const float dIn = planeDistance(in, plane), dOut = planeDistance(out, plane);
  const float t = dOut / (dOut - dIn);
  ShadedVertex v;
  const auto* a = reinterpret_cast<const float*>(&out);
  const auto* b = reinterpret_cast<const float*>(&in);
  auto* r = reinterpret_cast<float*>(&v);
  for (int i = 0; i < kFloats; ++i) r[i] = a[i] + t * (b[i] - a[i]);
  return v;
}

// The part of a polygon on the inner side of a plane.
std::vector<ShadedVertex> cut(const std::vector<ShadedVertex>& polygon, int plane) {
  std::vector<ShadedVertex> kept;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const ShadedVertex& a = polygon[i];
    const ShadedVertex& b = polygon[(i + 1) % polygon.size()];
    const bool aIn = planeDistance(a, plane) >= 0, bIn = planeDistance(b, plane) >= 0;
    if (aIn) kept.push_back(a);
    if (aIn != bIn) kept.push_back(aIn ? crossing(a, b, plane) : crossing(b, a, plane));
  }
  return kept;
}

bool finite(const ShadedVertex& v) {
  for (float c : v.clip)
    if (!std::isfinite(c)) return false;
  return true;
}

// Adds triangle (a, b, c) of the mesh's vertices when culling keeps it.
bool addTriangle(const HostDraw& draw, Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t i[3] = {a, b, c};
  Snapped s[3];
  for (int k = 0; k < 3; ++k) {
    const ShadedVertex& v = mesh.vertices[i[k]];
    if (!withinReach(screen(draw, v))) return false;
    s[k] = snap(draw, v);
  }
  const std::int64_t area = cross(s[0], s[1], s[2]);
  if (area == 0) return true;
  const bool clockwise = area > 0;
  const bool front = clockwise != draw.rasterizer.frontCounterClockwise;
  const Platform::Gpu::CullMode cull = draw.rasterizer.cullMode;
  if ((cull == Platform::Gpu::CullMode::Back && !front) || (cull == Platform::Gpu::CullMode::Front && front))
    return true;
  if (!clockwise) std::swap(i[1], i[2]);
  mesh.indices.insert(mesh.indices.end(), i, i + 3);
  mesh.front.push_back(front ? 1 : 0);
  return true;
}

}  // namespace

VertexInput vertexInput(const HostDraw& draw, const char* semantic) {
  for (std::uint32_t i = 0; i < draw.elementCount; ++i) {
    const HostVertexElement& e = draw.elements[i];
    if (std::strcmp(e.semanticName, semantic) == 0 && e.semanticIndex == 0) return {&e, componentsOf(e.format)};
  }
  return {};
}

bool readInput(const HostDraw& draw, const VertexInput& input, std::uint32_t v, float out[4]) {
  out[0] = out[1] = out[2] = 0, out[3] = 1;
  if (!input.element || input.components == 0) return false;
  const Platform::Gpu::HostBytes& buffer = draw.vertexBuffers[input.element->slot];
  const std::size_t at = draw.vertexOffsets[input.element->slot] +
                         std::size_t{v} * draw.vertexStrides[input.element->slot] + input.element->offset;
  if (!buffer.data || at + 4 * input.components > buffer.size) return false;
  std::memcpy(out, buffer.data + at, 4 * input.components);
  return true;
}

bool assemble(const HostDraw& draw, std::vector<ShadedVertex> vertices, Mesh& mesh) {
  mesh.vertices = std::move(vertices);
  mesh.indices.clear();
  mesh.front.clear();
  mesh.perspective = false;
  for (const ShadedVertex& v : mesh.vertices) {
    if (!finite(v)) return false;
    if (v.clip[3] != mesh.vertices.front().clip[3]) mesh.perspective = true;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(mesh.vertices.size());
  const bool strip = draw.topology == Platform::Gpu::PrimitiveTopology::TriangleStrip;
  const std::uint32_t count = strip ? (n >= 3 ? n - 2 : 0) : n / 3;
  for (std::uint32_t t = 0; t < count; ++t) {
    std::uint32_t i[3] = {strip ? t : 3 * t, strip ? t + 1 : 3 * t + 1, strip ? t + 2 : 3 * t + 2};
    if (strip && t % 2 == 1) std::swap(i[0], i[1]);  // odd triangles of a strip keep the strip's winding
    bool whole = true;
    for (std::uint32_t k : i)
      for (int plane = 0; plane < 2; ++plane) whole = whole && planeDistance(mesh.vertices[k], plane) >= 0;
    if (whole) {
      if (!addTriangle(draw, mesh, i[0], i[1], i[2])) return false;
      continue;
    }
    // Cut at the depth planes: what is left is a convex polygon of the
    // same winding, drawn as a fan.
    std::vector<ShadedVertex> polygon = {mesh.vertices[i[0]], mesh.vertices[i[1]], mesh.vertices[i[2]]};
    for (int plane = 0; plane < 2 && !polygon.empty(); ++plane) polygon = cut(polygon, plane);
    if (polygon.size() < 3) continue;
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), polygon.begin(), polygon.end());
    for (std::uint32_t k = 1; k + 1 < polygon.size(); ++k)
      if (!addTriangle(draw, mesh, first, first + k, first + k + 1)) return false;
  }
  return true;
}

bool Triangle::inside(std::int64_t px, std::int64_t py) const {
  for (int e = 0; e < 3; ++e) {
    const Snapped& a = p[e];
    const Snapped& b = p[(e + 1) % 3];
    const std::int64_t f = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    if (f < 0 || (f == 0 && !topLeft[e])) return false;
  }
  return true;
}

void Triangle::weights(double x, double y, double w[3]) const {
  for (int e = 0; e < 3; ++e) {
    const Screen& a = at[(e + 1) % 3];
    const Screen& b = at[(e + 2) % 3];
    w[e] = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) * invArea;
  }
}

Triangle makeTriangle(const HostDraw& draw, const Mesh& mesh, std::size_t index) {
  Triangle t;
  std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  const Platform::Gpu::Viewport& vp = draw.viewport;
  for (int k = 0; k < 3; ++k) {
    t.v[k] = &mesh.vertices[mesh.indices[3 * index + k]];
    t.p[k] = snap(draw, *t.v[k]);
    t.at[k] = screen(draw, *t.v[k]);
    t.depth[k] = vp.minDepth + t.v[k]->clip[2] / t.v[k]->clip[3] * (vp.maxDepth - vp.minDepth);
    minX = std::min(minX, t.p[k].x), maxX = std::max(maxX, t.p[k].x);
    minY = std::min(minY, t.p[k].y), maxY = std::max(maxY, t.p[k].y);
  }
  t.front = mesh.front[index] != 0;
  for (int e = 0; e < 3; ++e) {
    const Snapped& a = t.p[e];
    const Snapped& b = t.p[(e + 1) % 3];
    // Clockwise on a target whose y grows downward: a top edge runs to the
    // right, a left edge runs up.
    t.topLeft[e] = (a.y == b.y && b.x > a.x) || b.y < a.y;
  }
  const Screen* a = t.at;
  const double area = (a[1].x - a[0].x) * (a[2].y - a[0].y) - (a[1].y - a[0].y) * (a[2].x - a[0].x);
  if (area == 0) {  // flat until snapped: weigh over the snapped corners
    for (int k = 0; k < 3; ++k) t.at[k] = {t.p[k].x / 256.0, t.p[k].y / 256.0};
    t.invArea = 65536.0 / static_cast<double>(cross(t.p[0], t.p[1], t.p[2]));
  } else {
    t.invArea = 1.0 / area;
  }
  // Pixels whose centre (256 x + 128) can lie inside.
  const auto firstPixel = [](std::int64_t v) { return (v - 128 + 255) >> 8; };
  const auto endPixel = [](std::int64_t v) { return ((v - 128) >> 8) + 1; };
  t.left = std::max<std::int64_t>(firstPixel(minX), draw.left);
  t.right = std::min<std::int64_t>(endPixel(maxX), draw.right);
  t.top = std::max<std::int64_t>(firstPixel(minY), draw.top);
  t.bottom = std::min<std::int64_t>(endPixel(maxY), draw.bottom);
  return t;
}

void interpolate(const Triangle& t, double x, double y, bool perspective, Attributes& a) {
  double w[3];
  t.weights(x, y, w);
  double q[3], sum = 0, depth = 0;
  for (int k = 0; k < 3; ++k) {
    depth += w[k] * t.depth[k];
    q[k] = perspective ? w[k] / t.v[k]->clip[3] : w[k];
    sum += q[k];
  }
  for (int k = 0; k < 3; ++k) q[k] /= sum;
  double uv[2] = {0, 0}, alpha = 0, colour[4] = {0, 0, 0, 0}, normal[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const ShadedVertex& v = *t.v[k];
    uv[0] += q[k] * v.uv[0];
    uv[1] += q[k] * v.uv[1];
    alpha += q[k] * v.alpha;
    for (int c = 0; c < 4; ++c) colour[c] += q[k] * v.colour[c];
    for (int c = 0; c < 3; ++c) normal[c] += q[k] * v.normal[c];
  }
  a.uv[0] = static_cast<float>(uv[0]), a.uv[1] = static_cast<float>(uv[1]);
  a.alpha = static_cast<float>(alpha);
  for (int c = 0; c < 4; ++c) a.colour[c] = static_cast<float>(colour[c]);
  for (int c = 0; c < 3; ++c) a.normal[c] = static_cast<float>(normal[c]);
  a.depth = static_cast<float>(depth);
}

void textureAt(const Triangle& t, double x, double y, double uv[2]) {
  double w[3];
  t.weights(x, y, w);
  const double sum = w[0] + w[1] + w[2];
  for (int i = 0; i < 2; ++i) uv[i] = (w[0] * t.v[0]->uv[i] + w[1] * t.v[1]->uv[i] + w[2] * t.v[2]->uv[i]) / sum;
}

bool span(const Triangle& t, std::int64_t y, std::int64_t& first, std::int64_t& end) {
  const std::int64_t py = 256 * y + 128;
  double lo = static_cast<double>(t.left), hi = static_cast<double>(t.right) - 1;
  for (int e = 0; e < 3; ++e) {
    const Snapped& a = t.p[e];
    const Snapped& b = t.p[(e + 1) % 3];
    // f(px) = (b.x - a.x)(py - a.y) - (b.y - a.y)(px - a.x) >= 0
    const double dy = static_cast<double>(b.y - a.y);
    const double base = static_cast<double>(b.x - a.x) * static_cast<double>(py - a.y);
    if (dy == 0) {
      if (base < 0) return false;
      continue;
    }
    const double px = base / dy + static_cast<double>(a.x);  // where f = 0
    const double pixel = (px - 128) / 256;
    if (dy > 0) {
      hi = std::min(hi, std::floor(pixel) + 1);
    } else {
      lo = std::max(lo, std::ceil(pixel) - 1);
    }
  }
  first = std::max<std::int64_t>(static_cast<std::int64_t>(lo), t.left);
  std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(hi), t.right - 1);
  while (first <= last && !t.inside(256 * first + 128, py)) ++first;
  while (last >= first && !t.inside(256 * last + 128, py)) --last;
  end = last + 1;
  return first < end;
}

void forEachSpan(const HostDraw& draw, const std::vector<Triangle>& triangles, const SpanFn& fn, bool spread) {
  std::int64_t top = draw.bottom, bottom = draw.top;
  for (const Triangle& t : triangles) top = std::min(top, t.top), bottom = std::max(bottom, t.bottom);
  if (top >= bottom) return;
  const auto band = [&](std::uint32_t first, std::uint32_t end) {
    for (const Triangle& t : triangles) {
      const std::int64_t from = std::max<std::int64_t>(first, t.top);
      const std::int64_t to = std::min<std::int64_t>(end, t.bottom);
      for (std::int64_t y = from; y < to; ++y) {
        std::int64_t x0, x1;
        if (span(t, y, x0, x1)) fn(t, y, x0, x1);
      }
    }
  };
  if (spread) {
    forEachBand(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(bottom), band);
  } else {
    band(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(bottom));
  }
}

}  // namespace Kernels
