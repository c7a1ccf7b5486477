// Object drawing on the CPU: textured and coloured triangles of the plain
// pipeline ("object_uv_plain", "object_color_plain") and of the camera's
// ("object_*_depth", and "object_*_lighting" that also keeps the normals),
// with their vertex shaders. Vertices go through the object constants'
// projection and the viewport; triangles are rasterised as the device
// does (triangles.h); textured pixels take the footprint sampling, then
// the blend mode against the frame copy, under a camera the depth merge
// (camera_passes.h), then the output merger. Rows go in bands; within a
// band the triangles keep their order, so overlapping triangles blend, and
// merge into the depth images, as drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "kernels/blend_modes.h"
#include "kernels/camera_passes.h"
#include "kernels/footprint_rows.h"
#include "kernels/full_target.h"
#include "kernels/object_draw.h"
#include "kernels/output_merger.h"
#include "kernels/row_draws.h"
#include "kernels/rows.h"
#include "kernels/sampling.h"
#include "kernels/triangles.h"

namespace Kernels {
namespace {

// The object constants as both stages read them (object_constant.hlsli).
struct ObjectConstant {
  float projection[4][4];  // transposed: clip = position * M, M[i][j] = projection[j][i]
  float alpha;
  std::int32_t blend;
  float depthScale;
  float padding0;
  float normalWorld[4][4];  // untransposed: the normal's row times it
  float shine;
};

enum class Kind { Textured, Coloured };

// The pipelines: plain, under a camera (the depth merge), under a lit
// camera (the merge that keeps the normals).
enum class Stage { Plain, Depth, Lighting };

// v times the matrix as the shaders' mul(float4, float4x4) reads it.
void transform(const float v[4], const float m[4][4], float out[4]) {
  for (int j = 0; j < 4; ++j) {
    out[j] = 0;
    for (int i = 0; i < 4; ++i) out[j] += v[i] * m[j][i];
  }
}

// worldNormal of object_normal.hlsli.
void worldNormal(const float normal[4], const ObjectConstant& constant, float out[3]) {
  float n[4] = {normal[0], normal[1], normal[2], 0};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0)
    for (int i = 0; i < 3; ++i) n[i] /= length;
  float r[4];
  transform(n, constant.normalWorld, r);
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

struct Setup {
  Kind kind = Kind::Textured;
  Stage stage = Stage::Plain;
  ObjectConstant constant{};
  Mesh mesh;
};

// The vertex shader over the draw's vertices, then the triangles.
bool prepare(const HostDraw& draw, Setup& setup) {
  const VertexInput position = vertexInput(draw, "POSITION");
  const VertexInput uv = vertexInput(draw, "TEXUV");
  const VertexInput colour = vertexInput(draw, "COLOR");
  const VertexInput normal = vertexInput(draw, "NORMAL");
  const bool textured = setup.kind == Kind::Textured, lit = setup.stage == Stage::Lighting;
  if (!position.element || !colour.element || (textured && !uv.element) || (lit && !normal.element)) return false;
  setup.constant = constantOf<ObjectConstant>(draw.vsConstants[0]);
  std::vector<ShadedVertex> vertices(draw.vertexCount);
  for (std::uint32_t v = 0; v < draw.vertexCount; ++v) {
    ShadedVertex& out = vertices[v];
    const std::uint32_t at = draw.startVertex + v;
    float p[4], t[4], c[4], n[4];
    if (!readInput(draw, position, at, p) || !readInput(draw, colour, at, c)) return false;
    if (textured && !readInput(draw, uv, at, t)) return false;
    if (lit && !readInput(draw, normal, at, n)) return false;
    transform(p, setup.constant.projection, out.clip);
    out.uv[0] = textured ? t[0] : 0, out.uv[1] = textured ? t[1] : 0;
    out.alpha = c[0];
    std::memcpy(out.colour, c, sizeof c);
    out.normal[0] = out.normal[1] = out.normal[2] = 0;
    if (lit) worldNormal(n, setup.constant, out.normal);
  }
  return assemble(draw, std::move(vertices), setup.mesh);
}

// The aligned case of a triangle (see Triangle): the steps of an affine
// triangle's texture coordinates, and whether they map pixels onto texels
// one to one, texel centres on pixel centres as the device places its
// samples (within half its sub-texel step) at the box's four corners.
void affineSteps(Triangle& t, const HostImage& image) {
  const double x = static_cast<double>(t.left) + 0.5, y = static_cast<double>(t.top) + 0.5;
  double here[2], across[2], down[2];
  textureAt(t, x, y, here);
  textureAt(t, x + 1, y, across);
  textureAt(t, x, y + 1, down);
  for (int i = 0; i < 2; ++i) {
    t.stepX[i] = static_cast<float>(across[i] - here[i]);
    t.stepY[i] = static_cast<float>(down[i] - here[i]);
  }
  if (t.v[0]->alpha != t.v[1]->alpha || t.v[0]->alpha != t.v[2]->alpha) return;
  const double size[2] = {static_cast<double>(image.width), static_cast<double>(image.height)};
  // The texel under a pixel's centre, less the pixel: the shift.
  const auto shift = [&](double px, double py, int i) {
    double uv[2];
    textureAt(t, px, py, uv);
    return uv[i] * size[i] - 0.5 - (i == 0 ? px - 0.5 : py - 0.5);
  };
  const double last[2] = {static_cast<double>(std::max(t.left, t.right - 1)) + 0.5,
                          static_cast<double>(std::max(t.top, t.bottom - 1)) + 0.5};
  std::int64_t shifts[2];
  for (int i = 0; i < 2; ++i) {
    const double first = shift(x, y, i);
    shifts[i] = std::llround(first);
    for (const double at : {first, shift(last[0], y, i), shift(x, last[1], i), shift(last[0], last[1], i)})
      if (std::fabs(at - static_cast<double>(shifts[i])) >= kSubTexel / 2) return;
  }
  t.aligned = true;
  t.shiftX = shifts[0];
  t.shiftY = shifts[1];
}

class ObjectDraw {
 public:
  ObjectDraw(const HostDraw& draw, Setup setup)
      : draw_(draw), setup_(std::move(setup)), sampler_(Sampler::of(draw.samplers[0])) {
    const bool perspective = setup_.mesh.perspective;
    for (std::size_t i = 0; i < setup_.mesh.front.size(); ++i) {
      triangles_.push_back(makeTriangle(draw, setup_.mesh, i));
      if (setup_.kind == Kind::Textured && !perspective) affineSteps(triangles_.back(), draw.resources[0]);
    }
    // Scaled and moved pictures sample their footprints row by row.
    footprints_.resize(triangles_.size());
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
      if (setup_.kind != Kind::Textured || triangles_[i].aligned) continue;
      auto rows = std::make_unique<FootprintRows>(draw.resources[0], sampler_, triangles_[i], perspective);
      if (rows->ready()) footprints_[i] = std::move(rows);
    }
    // Plain drawing over a working-format frame: texel rows go straight
    // into the frame's rows.
    plainOver_ = setup_.stage == Stage::Plain && setup_.kind == Kind::Textured && setup_.constant.blend == 0 &&
                 draw.targets[0].format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT &&
                 draw.resources[0].format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT && blendsOver(draw, 0);
  }

  // The plain drawing of an aligned picture, to wait with the others on
  // its frame: every triangle maps pixels onto texels one to one by the
  // same shift, inside the picture; null when the draw is not such a one.
  std::unique_ptr<Platform::Gpu::HostDeferredDraw> deferRows() const {
    if (!plainOver_ || triangles_.empty()) return nullptr;
    const Triangle& first = triangles_.front();
    for (const Triangle& t : triangles_) {
      if (!t.aligned || t.shiftX != first.shiftX || t.shiftY != first.shiftY || t.v[0]->alpha != first.v[0]->alpha)
        return nullptr;
    }
    const HostImage& image = draw_.resources[0];
    PlainRows rows;
    rows.shiftX = first.shiftX, rows.shiftY = first.shiftY;
    rows.opacity = first.v[0]->alpha * setup_.constant.alpha;
    // The spans of the frame rows, by row and within a row in drawing order.
    struct RowSpan {
      std::int64_t y;
      PlainRows::Span span;
    };
    std::vector<RowSpan> spans;
    bool outside = false;
    forEachSpan(
        draw_, triangles_,
        [&](const Triangle&, std::int64_t y, std::int64_t x0, std::int64_t x1) {
          outside = outside || y + rows.shiftY < 0 || y + rows.shiftY >= image.height || x0 + rows.shiftX < 0 ||
                    x1 + rows.shiftX > image.width;
          spans.push_back({y, {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1)}});
        },
        false);
    if (outside || spans.empty()) return nullptr;
    std::stable_sort(spans.begin(), spans.end(), [](const RowSpan& a, const RowSpan& b) { return a.y < b.y; });
    rows.top = static_cast<std::uint32_t>(spans.front().y);
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const std::int64_t y = spans[k].y;
      // Rows without spans between the first and the last start where the next does.
      while (static_cast<std::int64_t>(rows.top + rows.starts.size()) <= y) {
        rows.starts.push_back(static_cast<std::uint32_t>(rows.spans.size()));
      }
      const PlainRows::Span& span = spans[k].span;
      // The triangles of a quad meet without overlapping: one span.
      if (k > 0 && spans[k - 1].y == y && rows.spans.back().x1 == span.x0) {
        rows.spans.back().x1 = span.x1;
      } else {
        rows.spans.push_back(span);
      }
    }
    rows.starts.push_back(static_cast<std::uint32_t>(rows.spans.size()));
    return deferPlainRows(std::move(rows));
  }

  void run() const {
    forEachSpan(draw_, triangles_, [&](const Triangle& t, std::int64_t y, std::int64_t x0, std::int64_t x1) {
      if (t.aligned && plainOver_ && drawTexelRow(t, y, x0, x1)) return;
      thread_local std::vector<float> colour, sampled;
      thread_local std::vector<std::uint8_t> keep;
      const auto count = static_cast<std::size_t>(x1 - x0);
      colour.resize(count * 4);
      keep.resize(count);
      const FootprintRows* rows = footprints_[static_cast<std::size_t>(&t - triangles_.data())].get();
      if (rows) {
        sampled.resize(count * 4);
        rows->row(y, x0, x1, sampled.data());
        if (drawSampledRow(t, y, x0, x1, sampled.data())) return;
      }
      const bool discards = shadeSpan(t, y, x0, x1, rows ? sampled.data() : nullptr, colour.data(), keep.data());
      mergeRow(draw_, 0, static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1),
               colour.data(), nullptr, discards ? keep.data() : nullptr);
    });
  }

 private:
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

  // Plain drawing of sampled pixels at one opacity over a working-format
  // frame.
  bool drawSampledRow(const Triangle& t, std::int64_t y, std::int64_t x0, std::int64_t x1, float* sampled) const {
    if (!plainOver_ || t.v[0]->alpha != t.v[1]->alpha || t.v[0]->alpha != t.v[2]->alpha) return false;
    const float opacity = t.v[0]->alpha * setup_.constant.alpha;
    const auto count = static_cast<std::size_t>(x1 - x0);
    for (std::size_t i = 0; i < count * 4; ++i) sampled[i] *= opacity;
    auto* frame = reinterpret_cast<std::uint16_t*>(draw_.targets[0].row(static_cast<std::uint32_t>(y))) + x0 * 4;
    Rows::overHalf(sampled, frame, count);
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

  // Under a camera: the composed pixel through the depth merge.
  bool mergeDepth(const Triangle& t, const Attributes& a, std::int64_t x, std::int64_t y, float* out) const {
    float normal[4] = {0, 0, 0, -1};
    const bool lit = setup_.stage == Stage::Lighting;
    if (lit) {
      for (int c = 0; c < 3; ++c) normal[c] = t.front ? a.normal[c] : -a.normal[c];
      normal[3] = setup_.constant.shine;
    }
    const float colour[4] = {out[0], out[1], out[2], out[3]};
    return Kernels::mergeDepth(draw_, lit, setup_.constant.depthScale, static_cast<std::uint32_t>(x),
                               static_cast<std::uint32_t>(y), a.depth, colour, normal, out);
  }

  // Shades [x0, x1) of row y; true when some pixel is discarded.
  bool shadeSpan(const Triangle& t, std::int64_t y, std::int64_t x0, std::int64_t x1, const float* sampled, float* out,
                 std::uint8_t* keep) const {
    bool discards = false;
    const double cy = static_cast<double>(y) + 0.5;
    const bool perspective = setup_.mesh.perspective;
    for (std::int64_t x = x0; x < x1; ++x) {
      const double cx = static_cast<double>(x) + 0.5;
      Attributes a;
      interpolate(t, cx, cy, perspective, a);
      float s[4], v;
      if (setup_.kind == Kind::Coloured) {
        for (int c = 0; c < 3; ++c) s[c] = a.colour[c] * a.colour[3];
        s[3] = a.colour[3];
        v = setup_.constant.alpha;
      } else {
        const HostImage& image = draw_.resources[0];
        const std::int64_t tx = x + t.shiftX, ty = y + t.shiftY;
        if (sampled) {
          std::copy(sampled + (x - x0) * 4, sampled + (x - x0) * 4 + 4, s);
        } else if (t.aligned && tx >= 0 && ty >= 0 && tx < image.width && ty < image.height) {
          loadTexel(image, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), s);
        } else {
          float dx[2], dy[2];
          derivatives(t, x, y, a, dx, dy);
          sampleFootprint(image, sampler_, a.uv, dx, dy, s);
        }
        v = a.alpha * setup_.constant.alpha;
      }
      const std::size_t i = static_cast<std::size_t>(x - x0);
      float* pixel = out + 4 * i;
      bool kept = compose(s, v, x, y, pixel);
      if (kept && setup_.stage != Stage::Plain) kept = mergeDepth(t, a, x, y, pixel);
      keep[i] = kept ? 1 : 0;
      discards |= !kept;
    }
    return discards;
  }

  // The texture coordinates' differences across the pixel's 2 x 2 quad, as
  // the device takes them for each row and column of the quad.
  void derivatives(const Triangle& t, std::int64_t x, std::int64_t y, const Attributes& here, float dx[2],
                   float dy[2]) const {
    const bool perspective = setup_.mesh.perspective;
    if (!perspective) {
      for (int i = 0; i < 2; ++i) dx[i] = t.stepX[i], dy[i] = t.stepY[i];
      return;
    }
    const std::int64_t qx = x & ~std::int64_t{1}, qy = y & ~std::int64_t{1};
    const auto at = [&](std::int64_t px, std::int64_t py, Attributes& a) {
      if (px == x && py == y) {
        a = here;
      } else {
        interpolate(t, static_cast<double>(px) + 0.5, static_cast<double>(py) + 0.5, perspective, a);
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
  std::vector<std::unique_ptr<FootprintRows>> footprints_;  // per triangle, where it separates
  bool plainOver_ = false;
};

bool acceptsObject(const HostDraw& draw, Kind kind, Stage stage, std::string_view vertexShader) {
  if (draw.vertexShader != vertexShader || draw.targetCount != 1 || !knownFormat(draw.targets[0].format))
    return false;
  if (draw.rasterizer.fillMode != Platform::Gpu::FillMode::Solid) return false;
  if (draw.topology != Platform::Gpu::PrimitiveTopology::TriangleList &&
      draw.topology != Platform::Gpu::PrimitiveTopology::TriangleStrip) {
    return false;
  }
  if (usesSecondSource(draw)) return false;
  if (stage != Stage::Plain && !acceptsDepthImages(draw, stage == Stage::Lighting)) return false;
  const ObjectConstant constant = constantOf<ObjectConstant>(draw.vsConstants[0]);
  if (constant.blend != 0 && draw.resources[1] && !knownFormat(draw.resources[1].format)) return false;
  if (kind == Kind::Textured && (!draw.resources[0] || !knownFormat(draw.resources[0].format))) return false;
  Setup setup;
  setup.kind = kind, setup.stage = stage;
  return prepare(draw, setup);
}

constexpr std::string_view kVertexShaders[2][3] = {
    {"object_uv_plain_vertex", "object_uv_depth_vertex", "object_uv_lighting_vertex"},
    {"object_color_plain_vertex", "object_color_depth_vertex", "object_color_lighting_vertex"}};

template <Kind K, Stage S>
struct ObjectKernel {
  static constexpr std::string_view kVertexShader = kVertexShaders[static_cast<int>(K)][static_cast<int>(S)];
  static bool accepts(const HostDraw& draw) { return acceptsObject(draw, K, S, kVertexShader); }
  static void run(const HostDraw& draw) {
    Setup setup;
    setup.kind = K, setup.stage = S;
    if (!prepare(draw, setup)) return;
    ObjectDraw(draw, std::move(setup)).run();
  }
  static std::unique_ptr<Platform::Gpu::HostDeferredDraw> deferRows(const HostDraw& draw) {
    Setup setup;
    setup.kind = K, setup.stage = S;
    return prepare(draw, setup) ? ObjectDraw(draw, std::move(setup)).deferRows() : nullptr;
  }
  static constexpr Platform::Gpu::HostKernel kKernel{
      &accepts, &run, nullptr, nullptr, nullptr, nullptr,
      K == Kind::Textured && S == Stage::Plain ? &deferRows : nullptr};
};

}  // namespace

const Platform::Gpu::HostKernel& objectTextured() { return ObjectKernel<Kind::Textured, Stage::Plain>::kKernel; }
const Platform::Gpu::HostKernel& objectColoured() { return ObjectKernel<Kind::Coloured, Stage::Plain>::kKernel; }
const Platform::Gpu::HostKernel& objectTexturedDepth() {
  return ObjectKernel<Kind::Textured, Stage::Depth>::kKernel;
}
const Platform::Gpu::HostKernel& objectColouredDepth() {
  return ObjectKernel<Kind::Coloured, Stage::Depth>::kKernel;
}
const Platform::Gpu::HostKernel& objectTexturedLighting() {
  return ObjectKernel<Kind::Textured, Stage::Lighting>::kKernel;
}
const Platform::Gpu::HostKernel& objectColouredLighting() {
  return ObjectKernel<Kind::Coloured, Stage::Lighting>::kKernel;
}

}  // namespace Kernels
