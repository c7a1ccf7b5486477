#include "kernels/camera_passes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernels/full_target.h"
#include "kernels/output_merger.h"
#include "kernels/texels.h"
#include "kernels/triangles.h"

namespace Kernels {
namespace {

using Platform::Gpu::Format;

// The merge's images by slot.
enum Slot : std::uint32_t { kDepth = 1, kTransparent = 2, kTransparentDepth = 3, kNormal = 4, kNormalTransparent = 5 };

bool storesFloats(Format format, bool single) {
  if (single) return format == Platform::Gpu::FORMAT_R32_FLOAT;
  return format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT || format == Platform::Gpu::FORMAT_R32G32B32A32_FLOAT;
}

float loadSingle(const HostImage& image, std::uint32_t x, std::uint32_t y) {
  float v[4];
  loadTexel(image, x, y, v);
  return v[0];
}

void storeSingle(const HostImage& image, std::uint32_t x, std::uint32_t y, float value) {
  const float v[4] = {value, 0, 0, 1};
  storeTexel(image, x, y, v);
}

// The images of `slots` are bound as the merge stores them, cover the area
// and lie apart from one another and from the draw's other images.
bool imagesApart(const HostDraw& draw, const std::uint32_t* slots, std::size_t count) {
  std::vector<const std::uint8_t*> seen;
  for (std::uint32_t i = 0; i < draw.targetCount; ++i) seen.push_back(draw.targets[i].data);
  for (const HostImage& r : draw.resources)
    if (r) seen.push_back(r.data);
  for (std::size_t k = 0; k < count; ++k) {
    const HostImage& image = draw.uavs[slots[k]];
    const bool single = slots[k] == kDepth || slots[k] == kTransparentDepth;
    if (!image || !storesFloats(image.format, single) || image.width < draw.right || image.height < draw.bottom)
      return false;
    if (std::find(seen.begin(), seen.end(), image.data) != seen.end()) return false;
    seen.push_back(image.data);
  }
  return true;
}

// safeNormalize of the lighting pass.
void safeNormalize(const float v[3], float out[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) out[i] = l > 0 ? v[i] / l : v[i];
}

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The lights as the lighting pass reads them (its cbuffer).
struct LightBlock {
  struct Source {
    std::int32_t type;
    float pos[3];
    float col[4];
  } source[8];
  std::int32_t lightNum;
  float ambient[3];
};

constexpr std::int32_t kMaxLights = 8;

// The lighting pass's factor for a pixel whose stored normal and shine are
// `stored`, seen along `view`.
void lightPixel(const LightBlock& lights, const float stored[4], const float view[3], float out[4]) {
  float n[3], v[3];
  safeNormalize(stored, n);
  safeNormalize(view, v);
  for (float& c : v) c = -c;
  const float roughness = (1 - stored[3]) * (1 - stored[3]);
  const float a2 = roughness * roughness;
  const float nDotV = saturate(dot3(n, v));
  float colour[3] = {lights.ambient[0], lights.ambient[1], lights.ambient[2]};
  for (std::int32_t i = 0; i < lights.lightNum; ++i) {
    const LightBlock::Source& s = lights.source[i];
    if (s.type != 1) continue;
    const float* l = s.pos;
    const float sum[3] = {v[0] + l[0], v[1] + l[1], v[2] + l[2]};
    float h[3];
    safeNormalize(sum, h);
    const float nDotL = saturate(dot3(n, l));
    const float nDotH = saturate(dot3(n, h));
    const float lDotH = saturate(dot3(l, h));
    const float f = 0.04f + 0.96f * std::pow(1 - lDotH, 5.0f);
    const float k = nDotH * nDotH * (a2 - 1) + 1;
    const float d = k * k > 0 ? a2 / (k * k) : 0;
    const float vis = 0.5f / (nDotL * std::sqrt(nDotV * nDotV * (1 - a2) + a2) +
                              nDotV * std::sqrt(nDotL * nDotL * (1 - a2) + a2) + 0.00001f);
    for (int c = 0; c < 3; ++c) colour[c] += s.col[c] * nDotL * (f * d * vis + (1 - f));
  }
  out[0] = colour[0], out[1] = colour[1], out[2] = colour[2], out[3] = 1;
}

// The full-frame strip of the lighting pass, its corners' view rays in the
// normals.
bool lightingMesh(const HostDraw& draw, Mesh& mesh) {
  const VertexInput position = vertexInput(draw, "POSITION");
  const VertexInput normal = vertexInput(draw, "NORMAL");
  std::vector<ShadedVertex> vertices(draw.vertexCount);
  for (std::uint32_t v = 0; v < draw.vertexCount; ++v) {
    ShadedVertex& out = vertices[v];
    float p[4], n[4];
    if (!readInput(draw, position, draw.startVertex + v, p) || !readInput(draw, normal, draw.startVertex + v, n))
      return false;
    out = {};
    out.clip[0] = p[0], out.clip[1] = p[1], out.clip[2] = p[2], out.clip[3] = 1;
    out.normal[0] = n[0], out.normal[1] = n[1], out.normal[2] = n[2];
  }
  return assemble(draw, std::move(vertices), mesh);
}

bool acceptsLighting(const HostDraw& draw) {
  if (draw.vertexShader != "lighting_pass_vertex" || draw.targetCount != 1 || !knownFormat(draw.targets[0].format))
    return false;
  if (draw.rasterizer.fillMode != Platform::Gpu::FillMode::Solid || usesSecondSource(draw)) return false;
  if (draw.topology != Platform::Gpu::PrimitiveTopology::TriangleList &&
      draw.topology != Platform::Gpu::PrimitiveTopology::TriangleStrip) {
    return false;
  }
  if (!draw.resources[0] || !knownFormat(draw.resources[0].format)) return false;
  const LightBlock lights = constantOf<LightBlock>(draw.psConstants[0]);
  // More lights than the block holds would read past it.
  if (lights.lightNum > kMaxLights) return false;
  Mesh mesh;
  return lightingMesh(draw, mesh);
}

void runLighting(const HostDraw& draw) {
  Mesh mesh;
  if (!lightingMesh(draw, mesh)) return;
  std::vector<Triangle> triangles;
  for (std::size_t i = 0; i < mesh.front.size(); ++i) triangles.push_back(makeTriangle(draw, mesh, i));
  const LightBlock lights = constantOf<LightBlock>(draw.psConstants[0]);
  const HostImage& normals = draw.resources[0];
  forEachSpan(draw, triangles, [&](const Triangle& t, std::int64_t y, std::int64_t x0, std::int64_t x1) {
    thread_local std::vector<float> colour;
    thread_local std::vector<std::uint8_t> keep;
    const auto n = static_cast<std::size_t>(x1 - x0);
    colour.resize(n * 4);
    keep.resize(n);
    bool discards = false;
    for (std::int64_t x = x0; x < x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(x - x0);
      float stored[4] = {0, 0, 0, 0};
      if (x < normals.width && y < normals.height)
        loadTexel(normals, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), stored);
      keep[i] = stored[3] < 0 ? 0 : 1;
      discards |= keep[i] == 0;
      if (!keep[i]) continue;
      Attributes a;
      interpolate(t, static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5, mesh.perspective, a);
      lightPixel(lights, stored, a.normal, &colour[4 * i]);
    }
    mergeRow(draw, 0, static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1),
             colour.data(), nullptr, discards ? keep.data() : nullptr);
  });
}

}  // namespace

bool acceptsDepthImages(const HostDraw& draw, bool lighting) {
  static constexpr std::uint32_t kSlots[] = {kDepth, kTransparent, kTransparentDepth, kNormal, kNormalTransparent};
  return imagesApart(draw, kSlots, lighting ? 5 : 3);
}

bool mergeDepth(const HostDraw& draw, bool lighting, float depthScale, std::uint32_t x, std::uint32_t y, float z,
                const float colour[4], const float normal[4], float result[4]) {
  const HostImage& depth = draw.uavs[kDepth];
  const HostImage& transparent = draw.uavs[kTransparent];
  const HostImage& transparentDepth = draw.uavs[kTransparentDepth];
  const float d = 51.2f / z;
  // Within half a pixel of distance of what is stored the two surfaces mix,
  // at every focal length.
  const float w = (loadSingle(depth, x, y) - d) * depthScale + 0.5f;
  for (int c = 0; c < 4; ++c) result[c] = colour[c];
  if (w <= 0) return false;
  if (w < 1) {
    for (int c = 0; c < 4; ++c) result[c] = colour[c] * w;
    return true;
  }
  const float a = colour[3];
  if (a < 0.99f) {
    if (a < 0.001f) return false;
    float t[4], mixed[4];
    loadTexel(transparent, x, y, t);
    if (loadSingle(transparentDepth, x, y) >= d) {
      storeSingle(transparentDepth, x, y, d);
      for (int c = 0; c < 4; ++c) mixed[c] = t[c] * (1 - a) + colour[c];
      storeTexel(transparent, x, y, mixed);
      if (lighting && a >= (1 - a) * t[3]) storeTexel(draw.uavs[kNormalTransparent], x, y, normal);
    } else {
      for (int c = 0; c < 4; ++c) mixed[c] = colour[c] * (1 - t[3]) + t[c];
      storeTexel(transparent, x, y, mixed);
      if (lighting && t[3] < (1 - t[3]) * a) storeTexel(draw.uavs[kNormalTransparent], x, y, normal);
    }
    return false;
  }
  if (d < loadSingle(transparentDepth, x, y)) {
    storeSingle(transparentDepth, x, y, d);
    static constexpr float kClear[4] = {0, 0, 0, 0}, kNoNormal[4] = {0, 0, 0, -1};
    storeTexel(transparent, x, y, kClear);
    if (lighting) storeTexel(draw.uavs[kNormalTransparent], x, y, kNoNormal);
  }
  storeSingle(depth, x, y, d);
  if (lighting) storeTexel(draw.uavs[kNormal], x, y, normal);
  return true;
}

const Platform::Gpu::HostKernel& lightingPass() {
  static constexpr Platform::Gpu::HostKernel kKernel{&acceptsLighting, &runLighting, nullptr, nullptr};
  return kKernel;
}

}  // namespace Kernels
