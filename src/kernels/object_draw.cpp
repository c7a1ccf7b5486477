// Object drawing on the CPU: the plain pipeline's textured and coloured
// triangles ("object_uv_plain", "object_color_plain" with their vertex
// shaders). Vertices go through the object constants' projection and the
// viewport; triangles are rasterised as the device does (pixel centres,
// the top-left rule on a 1/256-pixel grid, culling by winding), their
// attributes interpolated with perspective; textured pixels take the
// footprint sampling, then the blend mode against the frame copy, then the
// output merger. Rows go in bands; within a band the triangles keep their
// order, so overlapping triangles blend as drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernels/bands.h"
#include "kernels/blend_modes.h"
#include "kernels/full_target.h"
#include "kernels/object_draw.h"
#include "kernels/output_merger.h"
#include "kernels/rows.h"
#include "kernels/sampling.h"

namespace Kernels {
namespace {

using Platform::Gpu::HostVertexElement;

// The object constants as both stages read them (object_constant.hlsli).
struct ObjectConstant {
  float projection[4][4];  // transposed: clip = position * M, M[i][j] = projection[j][i]
  float alpha;
  std::int32_t blend;
};

struct Vertex {
  float clip[4];
  float uv[2];
  float alpha;      // the vertex alpha (textured) before the object's
  float colour[4];  // coloured vertices, straight alpha
};

enum class Kind { Textured, Coloured };

struct Element {
  const HostVertexElement* element = nullptr;
  std::uint32_t components = 0;
};

std::uint32_t componentsOf(Platform::Gpu::Format format) {
  switch (format) {
    case 2: return 4;   // R32G32B32A32_FLOAT
    case 6: return 3;   // R32G32B32_FLOAT
    case 16: return 2;  // R32G32_FLOAT
    case 41: return 1;  // R32_FLOAT
    default: return 0;
  }
}

Element elementOf(const HostDraw& draw, const char* semantic) {
  for (std::uint32_t i = 0; i < draw.elementCount; ++i) {
    const HostVertexElement& e = draw.elements[i];
    if (std::strcmp(e.semanticName, semantic) == 0 && e.semanticIndex == 0) return {&e, componentsOf(e.format)};
  }
  return {};
}

// Reads n floats of vertex v; what the element lacks reads (0, 0, 0, 1).
bool readElement(const HostDraw& draw, const Element& e, std::uint32_t v, float out[4]) {
  out[0] = out[1] = out[2] = 0, out[3] = 1;
  if (!e.element || e.components == 0) return false;
  const Platform::Gpu::HostBytes& buffer = draw.vertexBuffers[e.element->slot];
  const std::size_t at = draw.vertexOffsets[e.element->slot] + std::size_t{v} * draw.vertexStrides[e.element->slot] +
                         e.element->offset;
  if (!buffer.data || at + 4 * e.components > buffer.size) return false;
  std::memcpy(out, buffer.data + at, 4 * e.components);
  return true;
}

struct Setup {
  Kind kind = Kind::Textured;
  ObjectConstant constant{};
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> triangles;  // three vertex indices each, front-facing, in drawing order
  bool perspective = false;
};

bool readVertices(const HostDraw& draw, Kind kind, Setup& setup) {
  const Element position = elementOf(draw, "POSITION");
  const Element uv = elementOf(draw, "TEXUV");
  const Element colour = elementOf(draw, "COLOR");
  if (!position.element || !colour.element || (kind == Kind::Textured && !uv.element)) return false;
  setup.constant = constantOf<ObjectConstant>(draw.vsConstants[0]);
  const std::uint32_t end = draw.startVertex + draw.vertexCount;
  setup.vertices.resize(draw.vertexCount);
  float firstW = 0;
  for (std::uint32_t v = draw.startVertex; v < end; ++v) {
    Vertex& out = setup.vertices[v - draw.startVertex];
    float p[4], t[4], c[4];
    if (!readElement(draw, position, v, p) || !readElement(draw, colour, v, c)) return false;
    if (kind == Kind::Textured && !readElement(draw, uv, v, t)) return false;
    for (int j = 0; j < 4; ++j) {
      out.clip[j] = 0;
      for (int i = 0; i < 4; ++i) out.clip[j] += p[i] * setup.constant.projection[j][i];
    }
    // Only what needs no clipping: in front of the eye, inside the depth range.
    if (!(out.clip[3] > 1e-6f) || out.clip[2] < 0 || out.clip[2] > out.clip[3]) return false;
    if (v == draw.startVertex) firstW = out.clip[3];
    if (out.clip[3] != firstW) setup.perspective = true;
    out.uv[0] = t[0], out.uv[1] = t[1];
    out.alpha = c[0];
    std::memcpy(out.colour, c, sizeof c);
  }
  return true;
}

// Screen position in 1/256 pixels, as the rasteriser snaps it.
struct Snapped {
  std::int64_t x, y;
};

// The vertex on the target, in pixels.
struct Screen {
  double x, y;
};

Screen screen(const HostDraw& draw, const Vertex& v) {
  const Platform::Gpu::Viewport& vp = draw.viewport;
  return {vp.topLeftX + (static_cast<double>(v.clip[0]) / v.clip[3] + 1) * 0.5 * vp.width,
          vp.topLeftY + (1 - static_cast<double>(v.clip[1]) / v.clip[3]) * 0.5 * vp.height};
}

Snapped snap(const HostDraw& draw, const Vertex& v) {
  const Screen s = screen(draw, v);
  return {std::llround(s.x * 256), std::llround(s.y * 256)};
}

std::int64_t cross(const Snapped& a, const Snapped& b, const Snapped& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The triangles that survive culling, turned clockwise on the target.
bool assemble(const HostDraw& draw, Setup& setup) {
  const std::uint32_t n = draw.vertexCount;
  const bool strip = draw.topology == Platform::Gpu::PrimitiveTopology::TriangleStrip;
  const std::uint32_t count = strip ? (n >= 3 ? n - 2 : 0) : n / 3;
  for (std::uint32_t t = 0; t < count; ++t) {
    std::uint32_t i[3] = {strip ? t : 3 * t, strip ? t + 1 : 3 * t + 1, strip ? t + 2 : 3 * t + 2};
    if (strip && t % 2 == 1) std::swap(i[0], i[1]);  // odd triangles of a strip keep the strip's winding
    const Snapped a = snap(draw, setup.vertices[i[0]]), b = snap(draw, setup.vertices[i[1]]),
                  c = snap(draw, setup.vertices[i[2]]);
    const std::int64_t area = cross(a, b, c);
    if (area == 0) continue;
    const bool clockwise = area > 0;
    const bool front = clockwise != draw.rasterizer.frontCounterClockwise;
    const Platform::Gpu::CullMode cull = draw.rasterizer.cullMode;
    if ((cull == Platform::Gpu::CullMode::Back && !front) || (cull == Platform::Gpu::CullMode::Front && front))
      continue;
    if (!clockwise) std::swap(i[1], i[2]);
    setup.triangles.insert(setup.triangles.end(), i, i + 3);
  }
  return true;
}

// One triangle ready for its rows: snapped corners, edge rules and the
// plane equations of its attributes over the screen.
struct Triangle {
  Snapped p[3];
  bool topLeft[3];        // edge i runs from p[i] to p[(i + 1) % 3]
  // Attributes are interpolated over the corners as placed, before the
  // snap: the plane of their weights.
  Screen at[3];
  double invArea;
  const Vertex* v[3];
  std::int64_t top, bottom, left, right;  // pixel bounds, inclusive-exclusive
  // Texture coordinates that step one texel per pixel, texel centres on
  // pixel centres: pixel (x, y) shows texel (x + shiftX, y + shiftY) as it
  // is, and every pixel the same vertex alpha.
  bool aligned = false;
  std::int64_t shiftX = 0, shiftY = 0;
  // Without perspective the texture coordinates step alike everywhere.
  float stepX[2] = {0, 0}, stepY[2] = {0, 0};

  bool inside(std::int64_t px, std::int64_t py) const {  // pixel centre in 1/256 units
    for (int e = 0; e < 3; ++e) {
      const Snapped& a = p[e];
      const Snapped& b = p[(e + 1) % 3];
      const std::int64_t f = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
      if (f < 0 || (f == 0 && !topLeft[e])) return false;
    }
    return true;
  }

  // Screen-space weights of the corners at the pixel centre (x, y).
  void weights(double x, double y, double w[3]) const {
    for (int e = 0; e < 3; ++e) {
      const Screen& a = at[(e + 1) % 3];
      const Screen& b = at[(e + 2) % 3];
      w[e] = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) * invArea;
    }
  }
};

Triangle makeTriangle(const HostDraw& draw, const Setup& setup, const std::uint32_t* index) {
  Triangle t;
  std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  for (int k = 0; k < 3; ++k) {
    t.v[k] = &setup.vertices[index[k]];
    t.p[k] = snap(draw, *t.v[k]);
    t.at[k] = screen(draw, *t.v[k]);
    minX = std::min(minX, t.p[k].x), maxX = std::max(maxX, t.p[k].x);
    minY = std::min(minY, t.p[k].y), maxY = std::max(maxY, t.p[k].y);
  }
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

// The attributes of one pixel: texture coordinates (or colour) and alpha.
struct Attributes {
  float uv[2];
  float alpha;
  float colour[4];
};

void interpolate(const Triangle& t, double x, double y, bool perspective, Attributes& a) {
  double w[3];
  t.weights(x, y, w);
  double q[3], sum = 0;
  for (int k = 0; k < 3; ++k) {
    q[k] = perspective ? w[k] / t.v[k]->clip[3] : w[k];
    sum += q[k];
  }
  for (int k = 0; k < 3; ++k) q[k] /= sum;
  double uv[2] = {0, 0}, alpha = 0, colour[4] = {0, 0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    uv[0] += q[k] * t.v[k]->uv[0];
    uv[1] += q[k] * t.v[k]->uv[1];
    alpha += q[k] * t.v[k]->alpha;
    for (int c = 0; c < 4; ++c) colour[c] += q[k] * t.v[k]->colour[c];
  }
  a.uv[0] = static_cast<float>(uv[0]), a.uv[1] = static_cast<float>(uv[1]);
  a.alpha = static_cast<float>(alpha);
  for (int c = 0; c < 4; ++c) a.colour[c] = static_cast<float>(colour[c]);
}

// The steps of an affine triangle's texture coordinates, and whether they
// map pixels onto texels one to one (see Triangle).
void affineSteps(Triangle& t, const HostImage& image) {
  const double x = static_cast<double>(t.left) + 0.5, y = static_cast<double>(t.top) + 0.5;
  Attributes here, across, down;
  interpolate(t, x, y, false, here);
  interpolate(t, x + 1, y, false, across);
  interpolate(t, x, y + 1, false, down);
  for (int i = 0; i < 2; ++i) {
    t.stepX[i] = across.uv[i] - here.uv[i];
    t.stepY[i] = down.uv[i] - here.uv[i];
  }
  if (t.v[0]->alpha != t.v[1]->alpha || t.v[0]->alpha != t.v[2]->alpha) return;
  const double w = image.width, h = image.height;
  constexpr double kNear = 1e-4;
  if (std::fabs((across.uv[0] - here.uv[0]) * w - 1) > kNear || std::fabs((across.uv[1] - here.uv[1]) * h) > kNear ||
      std::fabs((down.uv[0] - here.uv[0]) * w) > kNear || std::fabs((down.uv[1] - here.uv[1]) * h - 1) > kNear) {
    return;
  }
  // The texel whose centre lies on this pixel's centre.
  const double tx = here.uv[0] * w - 0.5 - static_cast<double>(t.left);
  const double ty = here.uv[1] * h - 0.5 - static_cast<double>(t.top);
  if (std::fabs(tx - std::round(tx)) > kNear || std::fabs(ty - std::round(ty)) > kNear) return;
  t.aligned = true;
  t.shiftX = std::llround(tx);
  t.shiftY = std::llround(ty);
}

// The pixels of row y inside the triangle: [first, end).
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

class ObjectDraw {
 public:
  ObjectDraw(const HostDraw& draw, Setup setup)
      : draw_(draw), setup_(std::move(setup)), sampler_(Sampler::of(draw.samplers[0])) {
    for (std::size_t i = 0; i < setup_.triangles.size(); i += 3) {
      triangles_.push_back(makeTriangle(draw, setup_, &setup_.triangles[i]));
      if (setup_.kind == Kind::Textured && !setup_.perspective) affineSteps(triangles_.back(), draw.resources[0]);
    }
    const Platform::Gpu::RenderTargetBlendDesc& rt = draw.blend.renderTarget[0];
    using Platform::Gpu::Blend;
    // Plain drawing over a working-format frame: texel rows go straight
    // into the frame's rows.
    plainOver_ = setup_.kind == Kind::Textured && setup_.constant.blend == 0 &&
                 draw.targets[0].format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT &&
                 draw.resources[0].format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT && rt.blendEnable &&
                 rt.srcBlend == Blend::One && rt.destBlend == Blend::InvSrcAlpha && rt.srcBlendAlpha == Blend::One &&
                 rt.destBlendAlpha == Blend::InvSrcAlpha && rt.blendOp == Platform::Gpu::BlendOp::Add &&
                 rt.blendOpAlpha == Platform::Gpu::BlendOp::Add && (rt.renderTargetWriteMask & 15) == 15;
  }

  void run() {
    std::int64_t top = draw_.bottom, bottom = draw_.top;
    for (const Triangle& t : triangles_) top = std::min(top, t.top), bottom = std::max(bottom, t.bottom);
    if (top >= bottom) return;
    forEachBand(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(bottom),
                [&](std::uint32_t first, std::uint32_t end) { band(first, end); });
  }

 private:
  void band(std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour;
    std::vector<std::uint8_t> keep;
    for (const Triangle& t : triangles_) {
      const std::int64_t from = std::max<std::int64_t>(first, t.top), to = std::min<std::int64_t>(end, t.bottom);
      for (std::int64_t y = from; y < to; ++y) {
        std::int64_t x0, x1;
        if (!span(t, y, x0, x1)) continue;
        if (t.aligned && plainOver_ && drawTexelRow(t, y, x0, x1)) continue;
        colour.resize(static_cast<std::size_t>(x1 - x0) * 4);
        keep.resize(static_cast<std::size_t>(x1 - x0));
        const bool discards = shadeSpan(t, y, x0, x1, colour.data(), keep.data());
        mergeRow(draw_, 0, static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x0),
                 static_cast<std::uint32_t>(x1), colour.data(), nullptr, discards ? keep.data() : nullptr);
      }
    }
  }

  // The aligned texels of [x0, x1) of row y over the frame's row, when they
  // all lie inside the image.
  bool drawTexelRow(const Triangle& t, std::int64_t y, std::int64_t x0, std::int64_t x1) const {
    const HostImage& image = draw_.resources[0];
    const std::int64_t ty = y + t.shiftY, tx0 = x0 + t.shiftX, tx1 = x1 + t.shiftX;
    if (ty < 0 || ty >= image.height || tx0 < 0 || tx1 > image.width) return false;
    const auto* texels = reinterpret_cast<const std::uint16_t*>(image.row(static_cast<std::uint32_t>(ty))) + tx0 * 4;
    auto* frame = reinterpret_cast<std::uint16_t*>(draw_.targets[0].row(static_cast<std::uint32_t>(y))) + x0 * 4;
    Rows::overHalfScaled(texels, t.v[0]->alpha * setup_.constant.alpha, frame, static_cast<std::size_t>(x1 - x0));
    return true;
  }

  // The blend mode's pixel from source s at (x, y); false where it discards.
  bool compose(const float s[4], float v, std::int64_t x, std::int64_t y, float* out) const {
    const int mode = setup_.constant.blend;
    float d[4] = {0, 0, 0, 0};
    if (mode != 0 && draw_.resources[1] && x < draw_.resources[1].width && y < draw_.resources[1].height)
      loadTexel(draw_.resources[1], static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), d);
    bool keep;
    blendPixel(mode, s, d, v, keep, out);
    return keep;
  }

  // Shades [x0, x1) of row y; true when some pixel is discarded.
  bool shadeSpan(const Triangle& t, std::int64_t y, std::int64_t x0, std::int64_t x1, float* out,
                 std::uint8_t* keep) const {
    bool discards = false;
    const double cy = static_cast<double>(y) + 0.5;
    for (std::int64_t x = x0; x < x1; ++x) {
      const double cx = static_cast<double>(x) + 0.5;
      Attributes a;
      interpolate(t, cx, cy, setup_.perspective, a);
      float s[4], v;
      if (setup_.kind == Kind::Coloured) {
        for (int c = 0; c < 3; ++c) s[c] = a.colour[c] * a.colour[3];
        s[3] = a.colour[3];
        v = setup_.constant.alpha;
      } else {
        const HostImage& image = draw_.resources[0];
        const std::int64_t tx = x + t.shiftX, ty = y + t.shiftY;
        if (t.aligned && tx >= 0 && ty >= 0 && tx < image.width && ty < image.height) {
          loadTexel(image, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), s);
        } else {
          float dx[2], dy[2];
          derivatives(t, x, y, a, dx, dy);
          sampleFootprint(image, sampler_, a.uv, dx, dy, s);
        }
        v = a.alpha * setup_.constant.alpha;
      }
      const std::size_t i = static_cast<std::size_t>(x - x0);
      keep[i] = compose(s, v, x, y, out + 4 * i) ? 1 : 0;
      discards |= keep[i] == 0;
    }
    return discards;
  }

  // The texture coordinates' differences across the pixel's 2 x 2 quad, as
  // the device takes them for each row and column of the quad.
  void derivatives(const Triangle& t, std::int64_t x, std::int64_t y, const Attributes& here, float dx[2],
                   float dy[2]) const {
    if (!setup_.perspective) {
      for (int i = 0; i < 2; ++i) dx[i] = t.stepX[i], dy[i] = t.stepY[i];
      return;
    }
    const std::int64_t qx = x & ~std::int64_t{1}, qy = y & ~std::int64_t{1};
    const auto at = [&](std::int64_t px, std::int64_t py, Attributes& a) {
      if (px == x && py == y) {
        a = here;
      } else {
        interpolate(t, static_cast<double>(px) + 0.5, static_cast<double>(py) + 0.5, setup_.perspective, a);
      }
    };
    Attributes left, right, upper, lower;
    at(qx, y, left);
    at(qx + 1, y, right);
    at(x, qy, upper);
    at(x, qy + 1, lower);
    for (int i = 0; i < 2; ++i) {
      dx[i] = right.uv[i] - left.uv[i];
      dy[i] = lower.uv[i] - upper.uv[i];
    }
  }

  const HostDraw& draw_;
  Setup setup_;
  Sampler sampler_;
  std::vector<Triangle> triangles_;
  bool plainOver_ = false;
};

bool acceptsObject(const HostDraw& draw, Kind kind, std::string_view vertexShader) {
  if (draw.vertexShader != vertexShader || draw.targetCount != 1 || !knownFormat(draw.targets[0].format))
    return false;
  if (draw.rasterizer.fillMode != Platform::Gpu::FillMode::Solid) return false;
  if (draw.topology != Platform::Gpu::PrimitiveTopology::TriangleList &&
      draw.topology != Platform::Gpu::PrimitiveTopology::TriangleStrip) {
    return false;
  }
  if (usesSecondSource(draw)) return false;
  const ObjectConstant constant = constantOf<ObjectConstant>(draw.vsConstants[0]);
  if (constant.blend != 0 && draw.resources[1] && !knownFormat(draw.resources[1].format)) return false;
  if (kind == Kind::Textured && (!draw.resources[0] || !knownFormat(draw.resources[0].format))) return false;
  Setup setup;
  return readVertices(draw, kind, setup);
}

template <Kind K>
struct ObjectKernel {
  static constexpr std::string_view vertexShader() {
    return K == Kind::Textured ? "object_uv_plain_vertex" : "object_color_plain_vertex";
  }
  static bool accepts(const HostDraw& draw) { return acceptsObject(draw, K, vertexShader()); }
  static void run(const HostDraw& draw) {
    Setup setup;
    setup.kind = K;
    if (!readVertices(draw, K, setup) || !assemble(draw, setup)) return;
    ObjectDraw(draw, std::move(setup)).run();
  }
  static constexpr Platform::Gpu::HostKernel kKernel{&accepts, &run, nullptr, nullptr};
};

}  // namespace

const Platform::Gpu::HostKernel& objectTextured() { return ObjectKernel<Kind::Textured>::kKernel; }
const Platform::Gpu::HostKernel& objectColoured() { return ObjectKernel<Kind::Coloured>::kKernel; }

}  // namespace Kernels
