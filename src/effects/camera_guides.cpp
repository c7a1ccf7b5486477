#include "effects/camera_guides.h"

#include <cmath>

#include "effects/filter_passes.h"
#include "effects/object_drawing.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/ordered_batches.h"
#include "media/state_list.h"
#include "media/vertex_buffer.h"
#include "platform/gpu/context.h"

namespace Effect {

namespace {

using Clip = std::array<float, 4>;

// As the vertex shader of the shared quad takes them: position after the
// divide, then u, v.
struct Vertex {
  float x, y, z, u, v, alpha, unused;
};

struct GuideConstant {
  float color[4];  // premultiplied
  float depthScale;
  float unused[3];
};

Clip toClip(const GuidePoint& p, const Matrix4& m) {
  const float in[4] = {p[0], p[1], p[2], 1};
  Clip out;
  m.transform(in, out.data());
  return out;
}

Clip lerp(const Clip& a, const Clip& b, float t) {
  Clip r;
  for (int k = 0; k < 4; ++k) r[k] = a[k] + (b[k] - a[k]) * t;
  return r;
}

// How far in front of the near plane: the clip z is the constant f / 20,
// the clip w the distance.
float inFront(const Clip& c) { return c[3] - c[2]; }

// The part of a segment in front of the near plane; false when none is.
bool cut(Clip& a, Clip& b) {
  const float da = inFront(a), db = inFront(b);
  if (da < 0 && db < 0) return false;
  if (da < 0) a = lerp(a, b, da / (da - db));
  if (db < 0) b = lerp(b, a, db / (db - da));
  return true;
}

// The part of a triangle in front of the near plane, as a fan.
std::vector<Clip> cut(const std::array<Clip, 3>& corners) {
  std::vector<Clip> kept;
  for (int i = 0; i < 3; ++i) {
    const Clip& a = corners[i];
    const Clip& b = corners[(i + 1) % 3];
    const float da = inFront(a), db = inFront(b);
    if (da >= 0) kept.push_back(a);
    if ((da < 0) != (db < 0)) kept.push_back(lerp(a, b, da / (da - db)));
  }
  return kept;
}

Vertex vertexAt(const Clip& c, float dx, float dy, float v) {
  return {c[0] / c[3] + dx, c[1] / c[3] + dy, c[2] / c[3], 0, v, 1, 0};
}

// Two triangles along the segment, half the width and half a pixel of edge
// to each side.
void addLine(std::vector<Vertex>& out, const GuideSegment& segment, const Matrix4& m, float width, float frameWidth,
             float frameHeight) {
  Clip a = toClip(segment.from, m), b = toClip(segment.to, m);
  if (!cut(a, b)) return;
  // On the screen in pixels, y down.
  const float sx = (b[0] / b[3] - a[0] / a[3]) * frameWidth / 2;
  const float sy = (a[1] / a[3] - b[1] / b[3]) * frameHeight / 2;
  const float length = std::sqrt(sx * sx + sy * sy);
  if (!(length > 1e-6f)) return;
  const float h = width / 2 + 0.5f;
  const float dx = -sy / length * h * 2 / frameWidth, dy = -(sx / length) * h * 2 / frameHeight;
  const Vertex corners[4] = {vertexAt(a, dx, dy, 1), vertexAt(a, -dx, -dy, -1), vertexAt(b, dx, dy, 1),
                             vertexAt(b, -dx, -dy, -1)};
  for (const int i : {0, 1, 2, 2, 1, 3}) out.push_back(corners[i]);
}

void addFace(std::vector<Vertex>& out, const GuideFace& face, const Matrix4& m) {
  const std::vector<Clip> kept = cut({toClip(face.a, m), toClip(face.b, m), toClip(face.c, m)});
  for (std::size_t i = 1; i + 1 < kept.size(); ++i)
    for (const Clip* c : {&kept[0], &kept[i], &kept[i + 1]}) out.push_back(vertexAt(*c, 0, 0, 0));
}

}  // namespace

GuideBatch floorGrid(float step, float range) {
  GuideBatch grid{{0.4f, 0.4f, 0.4f, 0.8f}, 1.0f, {}, {}};
  if (!(step > 0) || !(range >= 0) || !std::isfinite(range)) return grid;
  if (range * 2 / step > kMaxGridLines - 1) range = static_cast<float>(kMaxGridLines / 2) * step;
  const auto count = static_cast<int>(std::floor(range * 2 / step + 1e-4f));
  for (int i = 0; i <= count; ++i) {
    const float u = -range + static_cast<float>(i) * step;
    grid.segments.push_back({{u, 0, -range}, {u, 0, range}});
    grid.segments.push_back({{-range, 0, u}, {range, 0, u}});
  }
  return grid;
}

std::vector<GuideBatch> targetAxes(const GuidePoint& t) {
  constexpr float kFar = 1000000;
  return {{{0.4f, 0.15f, 0.15f, 0.4f}, 1.5f, {{{t[0] - kFar, t[1], t[2]}, {t[0] + kFar, t[1], t[2]}}}, {}},
          {{0.15f, 0.15f, 0.4f, 0.4f}, 1.5f, {{{t[0], t[1], t[2] - kFar}, {t[0], t[1], t[2] + kFar}}}, {}},
          {{0.1f, 0.2f, 0.1f, 0.4f}, 1.5f, {{{t[0], t[1] - kFar, t[2]}, {t[0], t[1] + kFar, t[2]}}}, {}}};
}

std::vector<GuideBatch> frustumGuides(const GuidePoint& eye, const GuidePoint& target,
                                      const std::array<GuidePoint, 4>& corners) {
  GuideBatch thick{{1, 1, 1, 0.8f}, 1.5f, {{eye, target}}, {}};
  GuideBatch thin{{1, 1, 1, 0.8f}, 1.0f, {}, {}};
  GuideBatch dark{{0, 0, 0, 0.3f}, 1.0f, {}, {}};
  GuideBatch light{{1, 1, 1, 0.3f}, 1.0f, {}, {}};
  for (int i = 0; i < 4; ++i) {
    const GuidePoint& next = corners[(i + 1) % 4];
    thin.segments.push_back({corners[i], next});
    thick.segments.push_back({eye, corners[i]});
    // Corner 2 to 3 is the lower edge.
    (i == 2 ? light : dark).faces.push_back({eye, corners[i], next});
  }
  return {std::move(thick), std::move(thin), std::move(dark), std::move(light)};
}

void drawGuides(Media::RenderBuffer& frame, Media::PixelShader& shader,
                const std::shared_ptr<Platform::Gpu::Buffer>& constantBuffer, const Matrix4& viewProjection,
                float focal, const std::vector<GuideBatch>& guides) {
  if (!frame.texture) return;
  Media::Direct3DService& service = *Media::Direct3DService::Get();
  Resource::ShaderList& list = Passes::shaders();
  const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
  const auto lock = Passes::lock();
  for (const GuideBatch& guide : guides) {
    std::vector<Vertex> vertices;
    for (const GuideSegment& s : guide.segments) addLine(vertices, s, viewProjection, guide.width, w, h);
    for (const GuideFace& face : guide.faces) addFace(vertices, face, viewProjection);
    if (vertices.empty()) continue;
    const float a = guide.color[3];
    const GuideConstant constant{
        {guide.color[0] * a, guide.color[1] * a, guide.color[2] * a, a}, focal / 1024, {}};
    Passes::upload(constantBuffer, constant);
    std::vector<std::array<float, 4>> clip;
    clip.reserve(vertices.size());
    for (const Vertex& v : vertices) clip.push_back({v.x, v.y, v.z, 1});
    const std::vector<std::uint32_t> starts = Media::orderedBatchStarts(clip, w, h);
    Media::VertexBufferCommon buffer;
    Media::VertexBufferCommon::create(buffer, vertices.data(), static_cast<std::uint32_t>(vertices.size()),
                                      sizeof(Vertex));
    buffer.topology = Platform::Gpu::PrimitiveTopology::TriangleList;
    bindDepthTargets(frame, false);
    service.bindVertexShader(list.quadPosUvVertexShader);
    service.bindPixelShader(shader);
    service.context->psSetConstantBuffers(0, 1, &constantBuffer);
    service.bindBlendState(Passes::blend(0));
    service.bindRasterizerState(Media::neighbours().shared.rasterizerStates->get(0));
    service.context->setOrderedBatches(starts.data(), static_cast<std::uint32_t>(starts.size()));
    service.drawVertexBuffer(buffer);
    service.context->omSetRenderTargets(0, nullptr);
  }
}

}  // namespace Effect
