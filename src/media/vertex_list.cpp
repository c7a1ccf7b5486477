#include "media/vertex_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

#include "media/neighbours.h"
#include "media/ordered_batches.h"
#include "media/shader_list.h"

namespace Media {
namespace {

using Vec3 = std::array<float, 3>;

template <typename Vertex>
constexpr bool kHasNormal = sizeof(Vertex) == 40;
template <typename Vertex>
constexpr bool kTextured = std::is_same_v<Vertex, XYZ_UV> || std::is_same_v<Vertex, XYZ_UV_NORM>;

// A record as floats: position, the normal when it has one, then four
// floats of texture coordinates and alpha, or colour.
template <typename Vertex>
const float* floatsOf(const Vertex& v) {
  return reinterpret_cast<const float*>(&v);
}
template <typename Vertex>
float* floatsOf(Vertex& v) {
  return reinterpret_cast<float*>(&v);
}
template <typename Vertex>
constexpr int kPayload = kHasNormal<Vertex> ? 6 : 3;
// Where the alpha sits among the record's floats.
template <typename Vertex>
constexpr int kAlpha = kPayload<Vertex> + (kTextured<Vertex> ? 2 : 3);

Vec3 positionOf(const float* f) { return {f[0], f[1], f[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector stays zero; an infinite one gives NaN components.
Vec3 normalize(const Vec3& v) {
  const float length2 = dot(v, v);
  if (length2 == 0) return v;
  const float length = std::sqrt(length2);
  return {v[0] / length, v[1] / length, v[2] / length};
}

// One output vertex: position, then the normal (40-byte form only), then
// the four payload floats.
template <typename Vertex>
void write(float* out, const Vertex& v, bool withNormal, const Vec3* normal) {
  const float* f = floatsOf(v);
  std::memcpy(out, f, 12);
  if (withNormal) {
    if (normal) {
      std::memcpy(out + 3, normal->data(), 12);
    } else {
      std::memcpy(out + 3, f + 3, 12);
    }
  }
  std::memcpy(out + (withNormal ? 6 : 3), f + kPayload<Vertex>, 16);
}

// Draws count vertices of a temporary list buffer.
void drawTemporary(const std::vector<float>& data, std::uint32_t count, std::uint32_t stride) {
  // Leftover vertices of an unfinished primitive are not a primitive: with
  // none whole there is nothing to draw (and an empty buffer is refused).
  if (count == 0) return;
  VertexBufferCommon temporary;
  VertexBufferCommon::create(temporary, count ? data.data() : nullptr, count, stride);
  temporary.topology = Gpu::PrimitiveTopology::TriangleList;
  Direct3DService::Get()->drawVertexBuffer(temporary);
}

// Clip positions of drawn vertices (position first in each record of
// `floats` floats), three per triangle, for ordered batches: the batch
// starts are set for the next draw.
void setOrderedBatches(const VertexList::OrderTransform& order, const float* data, std::size_t vertexCount,
                       std::size_t floats, bool strip) {
  if (vertexCount < 3) return;  // nothing is drawn to take them
  std::vector<std::array<float, 4>> clip;
  const auto at = [&](std::size_t v) {
    const float* f = data + v * floats;
    std::array<float, 4> c{};
    for (int j = 0; j < 4; ++j)
      c[j] = f[0] * order.toClip[0][j] + f[1] * order.toClip[1][j] + f[2] * order.toClip[2][j] + order.toClip[3][j];
    return c;
  };
  if (strip) {
    for (std::size_t t = 0; t + 2 < vertexCount; ++t)
      for (std::size_t k = 0; k < 3; ++k) clip.push_back(at(t + k));
  } else {
    for (std::size_t v = 0; v < vertexCount; ++v) clip.push_back(at(v));
  }
  const std::vector<std::uint32_t> starts = orderedBatchStarts(clip, order.width, order.height);
  Direct3DService::Get()->context->setOrderedBatches(starts.data(), static_cast<std::uint32_t>(starts.size()));
}

// Quads: one through the shared strip buffer (corners 0, 1, 3, 2), more as
// triangles 0-1-3 and 3-1-2. Face normals of lists without normals: one per
// quad; a folded quad is split along its other diagonal.
template <typename Vertex>
void drawQuads(const std::vector<Vertex>& vertices, bool withNormal, const std::optional<VertexList::OrderTransform>& order) {
  const std::uint32_t stride = withNormal ? 40 : 28;
  const std::size_t floats = stride / 4;
  const std::size_t quads = vertices.size() / 4;
  const bool single = vertices.size() == 4;
  static constexpr int kStrip[4] = {0, 1, 3, 2};
  static constexpr int kList[6] = {0, 1, 3, 3, 1, 2};
  Resource::ShaderList& list = *neighbours().shared.shaderList;
  VertexBufferCommon& shared = withNormal ? list.quadUvNormal : list.quadUv;
  std::vector<float> data(single ? 0 : quads * 6 * floats);
  for (std::size_t q = 0; q < quads; ++q) {
    const Vertex* corner = &vertices[q * 4];
    int first = 0;
    Vec3 normal{};
    const bool computed = withNormal && !kHasNormal<Vertex>;
    if (computed) {
      const Vec3 p0 = positionOf(floatsOf(corner[0])), p1 = positionOf(floatsOf(corner[1]));
      const Vec3 p2 = positionOf(floatsOf(corner[2])), p3 = positionOf(floatsOf(corner[3]));
      const Vec3 n1 = cross(sub(p3, p0), sub(p1, p0));
      const Vec3 n2 = cross(sub(p2, p3), sub(p1, p3));
      normal = normalize(add(n1, n2));
      if (dot(n1, n2) < 0) first = 1;
    }
    auto put = [&](float* out, int k) { write(out, corner[(first + k) % 4], withNormal, computed ? &normal : nullptr); };
    if (single) {
      auto* out = reinterpret_cast<float*>(shared.cpuCopy.data());
      for (int i = 0; i < 4; ++i) put(out + i * floats, kStrip[i]);
    } else {
      for (int i = 0; i < 6; ++i) put(&data[(q * 6 + i) * floats], kList[i]);
    }
  }
  if (single) {
    if (order) setOrderedBatches(*order, reinterpret_cast<const float*>(shared.cpuCopy.data()), 4, floats, true);
    shared.upload();
    Direct3DService::Get()->drawVertexBuffer(shared);
  } else {
    if (order) setOrderedBatches(*order, data.data(), quads * 6, floats, false);
    drawTemporary(data, static_cast<std::uint32_t>(quads * 6), stride);
  }
}

template <typename Vertex>
void drawTriangles(const std::vector<Vertex>& vertices, bool withNormal,
                   const std::optional<VertexList::OrderTransform>& order) {
  const std::uint32_t stride = withNormal ? 40 : 28;
  const std::size_t floats = stride / 4;
  const std::size_t triangles = vertices.size() / 3;
  std::vector<float> data(triangles * 3 * floats);
  for (std::size_t t = 0; t < triangles; ++t) {
    const Vertex* corner = &vertices[t * 3];
    Vec3 normal{};
    const bool computed = withNormal && !kHasNormal<Vertex>;
    if (computed) {
      const Vec3 p0 = positionOf(floatsOf(corner[0]));
      normal = normalize(cross(sub(positionOf(floatsOf(corner[2])), p0), sub(positionOf(floatsOf(corner[1])), p0)));
    }
    for (int i = 0; i < 3; ++i) write(&data[(t * 3 + i) * floats], corner[i], withNormal, computed ? &normal : nullptr);
  }
  if (order) setOrderedBatches(*order, data.data(), triangles * 3, floats, false);
  drawTemporary(data, static_cast<std::uint32_t>(triangles * 3), stride);
}

// (x, y, z, 1) times the matrix, divided by its w.
Vec3 transform(const Vec3& p, const Matrix4& m) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
  return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

struct Pipeline {
  VertexShader* vertex;
  PixelShader* pixel;
};

void bind(const Pipeline& pipeline) {
  Direct3DService& service = *Direct3DService::Get();
  service.bindVertexShader(*pipeline.vertex);
  service.bindPixelShader(*pipeline.pixel);
}

}  // namespace

template <typename Vertex>
void VertexListTemplate<Vertex>::bindPlainPipeline() {
  Resource::ShaderList& l = *neighbours().shared.shaderList;
  bind(kTextured<Vertex> ? Pipeline{&l.objectUvPlainVertex, &l.objectUvPlain}
                         : Pipeline{&l.objectColorPlainVertex, &l.objectColorPlain});
}

template <typename Vertex>
void VertexListTemplate<Vertex>::bindDepthPipeline() {
  Resource::ShaderList& l = *neighbours().shared.shaderList;
  bind(kTextured<Vertex> ? Pipeline{&l.objectUvDepthVertex, &l.objectUvDepth}
                         : Pipeline{&l.objectColorDepthVertex, &l.objectColorDepth});
}

template <typename Vertex>
void VertexListTemplate<Vertex>::bindLightingPipeline() {
  Resource::ShaderList& l = *neighbours().shared.shaderList;
  bind(kTextured<Vertex> ? Pipeline{&l.objectUvLightingVertex, &l.objectUvLighting}
                         : Pipeline{&l.objectColorLightingVertex, &l.objectColorLighting});
}

template <typename Vertex>
void VertexListTemplate<Vertex>::append(const VertexList& other, const Matrix4& matrix, float alphaFactor) {
  const auto* source = dynamic_cast<const VertexListTemplate<Vertex>*>(&other);
  if (!source) return;
  // The count first: the list may be appended to itself.
  const std::size_t count = source->vertices.size();
  // Grown geometrically: an exact reserve would copy the whole list on
  // every append of a long run of appends (particles, glyphs).
  if (vertices.capacity() < vertices.size() + count)
    vertices.reserve(std::max(vertices.size() + count, 2 * vertices.capacity()));
  for (std::size_t i = 0; i < count; ++i) {
    Vertex v = source->vertices[i];
    float* f = floatsOf(v);
    const Vec3 p = positionOf(f);
    const Vec3 moved = transform(p, matrix);
    if constexpr (kHasNormal<Vertex>) {
      const Vec3 n = sub(transform(add(p, {f[3], f[4], f[5]}), matrix), moved);
      std::memcpy(f + 3, n.data(), 12);
    }
    std::memcpy(f, moved.data(), 12);
    f[kAlpha<Vertex>] *= alphaFactor;
    vertices.push_back(v);
  }
}

void VertexList::setOrderTransform(const Matrix4& toClip, float width, float height) {
  OrderTransform order;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) order.toClip[i][j] = toClip[i][j];
  order.width = width;
  order.height = height;
  order_ = order;
}

std::optional<VertexList::OrderTransform> VertexList::takeOrderTransform() {
  std::optional<OrderTransform> order;
  order.swap(order_);
  return order;
}

template <typename Vertex, Primitive kind>
void VertexListOf<Vertex, kind>::draw() {
  if constexpr (kind == Primitive::Quad) {
    drawQuads(this->vertices, false, this->takeOrderTransform());
  } else {
    drawTriangles(this->vertices, false, this->takeOrderTransform());
  }
}

template <typename Vertex, Primitive kind>
void VertexListOf<Vertex, kind>::drawWithNormal() {
  if constexpr (kind == Primitive::Quad) {
    drawQuads(this->vertices, true, this->takeOrderTransform());
  } else {
    drawTriangles(this->vertices, true, this->takeOrderTransform());
  }
}

VertexListQuadPosUvCommon& VertexListQuadPosUvCommon::get(float width, float height) {
  static VertexListQuadPosUvCommon quad;
  const float w = width / 2, h = height / 2;
  quad.vertices = {{-w, -h, 0, 0, 0, 1, 0}, {w, -h, 0, 1, 0, 1, 0}, {w, h, 0, 1, 1, 1, 0}, {-w, h, 0, 0, 1, 1, 0}};
  return quad;
}

template class VertexListTemplate<XYZ_UV>;
template class VertexListTemplate<XYZ_COL>;
template class VertexListTemplate<XYZ_UV_NORM>;
template class VertexListTemplate<XYZ_COL_NORM>;
template class VertexListOf<XYZ_UV, Primitive::Quad>;
template class VertexListOf<XYZ_COL, Primitive::Quad>;
template class VertexListOf<XYZ_UV_NORM, Primitive::Quad>;
template class VertexListOf<XYZ_COL_NORM, Primitive::Quad>;
template class VertexListOf<XYZ_UV, Primitive::Triangle>;
template class VertexListOf<XYZ_COL, Primitive::Triangle>;
template class VertexListOf<XYZ_UV_NORM, Primitive::Triangle>;
template class VertexListOf<XYZ_COL_NORM, Primitive::Triangle>;

}  // namespace Media
