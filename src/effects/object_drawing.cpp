#include "effects/object_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "edit/object.h"
#include "effects/camera_control.h"
#include "effects/group_control.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media/vertex_list.h"

namespace Effect {

namespace {

namespace Gpu = Platform::Gpu;

constexpr std::size_t kSamplerBorder = 0;
constexpr std::size_t kSamplerClamp = 1;
constexpr std::size_t kBlendOver = 0;
constexpr std::size_t kBlendReplace = 3;
constexpr std::size_t kBlendMultiply = 10;
constexpr std::size_t kRasterizerSolid = 0;
constexpr std::size_t kRasterizerCullBack = 1;

// The device and the shared lists, as installed for every draw.
struct Pipeline {
  Media::Direct3DService& service;
  const Media::SharedResources& shared;
  Gpu::Context& context() const { return *service.context; }
  Resource::ShaderList& shaders() const { return *shared.shaderList; }
};

Pipeline pipeline() { return {*Media::Direct3DService::Get(), Media::neighbours().shared}; }

float round(float v) { return std::round(v); }  // halves away from zero

void transposeInto(float out[4][4], const Matrix4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = m.m[j][i];
}

// What a draw puts into the object constants.
struct DrawConstants {
  DrawConstants(const Matrix4& projection, float alpha, std::int32_t blend)
      : projection(projection), alpha(alpha), blend(blend) {}
  Matrix4 projection;
  float alpha;
  std::int32_t blend;
  float depthScale = 1;
  Matrix4 normalWorld;  // lit camera only
  float shine = 0;
};

// Fills and binds the object constants at b0 of both stages.
void updateDrawConstants(const Pipeline& p, const DrawConstants& c) {
  Resource::ObjectConstant constant{};
  transposeInto(constant.projection, c.projection);
  constant.alpha = c.alpha;
  constant.blend = c.blend;
  constant.depthScale = c.depthScale;
  // Untransposed: the shaders take it as the normal matrix.
  std::memcpy(constant.normalWorld, c.normalWorld.m, sizeof constant.normalWorld);
  constant.shine = c.shine;
  Resource::ShaderList& list = p.shaders();
  p.context().updateSubresource(*list.objectConstant, nullptr, &constant, 0, 0);
  p.context().vsSetConstantBuffers(0, 1, &list.objectConstant);
  p.context().psSetConstantBuffers(0, 1, &list.objectConstant);
}

// The shared sampler that a context's override points at; scripts choose
// among the list's entries.
std::shared_ptr<Gpu::SamplerState> samplerOf(const Pipeline& p, Gpu::SamplerState* override, std::size_t entry) {
  Shader::SamplerStateList& samplers = *p.shared.samplerStates;
  if (override != nullptr) {
    for (std::size_t i = 0; i < Shader::SamplerStateList::kCount; ++i)
      if (samplers.created(i) && samplers.get(i).get() == override) return samplers.get(i);
  }
  return samplers.get(entry);
}

void bindDrawStates(const Pipeline& p, Gpu::SamplerState* sampler, std::size_t rasterizer, std::size_t samplerEntry) {
  p.service.bindPixelSampler(samplerOf(p, sampler, samplerEntry));
  p.service.bindBlendState(p.shared.blendStates->get(kBlendOver));
  p.service.bindRasterizerState(p.shared.rasterizerStates->get(rasterizer));
}

// The target as it is before a draw, in its own format (masks included),
// for the blend modes that read the destination.
std::unique_ptr<Media::ResourceBuffer> copyOf(const Pipeline& p, Gpu::Texture2D& texture, std::uint32_t width,
                                              std::uint32_t height, Gpu::Format format) {
  auto copy = std::make_unique<Media::ResourceBuffer>(width, height, format);
  p.context().copyResource(*copy->texture, texture);
  copy->createShaderResourceView();
  return copy;
}

void bindFrameCopy(const Pipeline& p, Media::ResourceBuffer& copy) {
  p.context().psSetShaderResources(1, 1, &copy.shaderResourceView);
}

// Image at t0, draw, then neither input nor the target stays bound.
void drawVertexList(const Pipeline& p, Media::ResourceBuffer* image, Media::VertexList& vertices,
                    bool withNormal = false) {
  if (image != nullptr && image->texture) {
    if (!image->shaderResourceView) image->createShaderResourceView();
    p.context().psSetShaderResources(0, 1, &image->shaderResourceView);
  }
  if (withNormal) {
    vertices.drawWithNormal();
  } else {
    vertices.draw();
  }
  p.context().psSetShaderResources(0, 2, nullptr);
  p.context().omSetRenderTargets(0, nullptr);
}

// The first 8 lights; the ambient term is the ambient lights' colours plus
// the product of every light's factor.
Resource::LightConstant lightConstantOf(const std::vector<Media::RenderBuffer::Light>& lights) {
  Resource::LightConstant block{};
  const std::size_t count = std::min<std::size_t>(lights.size(), 8);
  float factor = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const Media::RenderBuffer::Light& light = lights[i];
    auto& source = block.source[i];
    source.type = light.type;
    std::memcpy(source.pos, light.pos, sizeof source.pos);
    std::memcpy(source.col, light.col, sizeof source.col);
    factor *= light.col[3];
    if (light.type == 0)
      for (int k = 0; k < 3; ++k) block.ambient[k] += light.col[k];
  }
  for (float& a : block.ambient) a += factor;
  block.lightNum = static_cast<std::int32_t>(count);
  return block;
}

bool isEmpty(const Media::ResourceBuffer& image) { return image.width == 0 || image.height == 0 || !image.texture; }

Media::VertexList& quadOf(const Media::ResourceBuffer& image) {
  return Media::VertexListQuadPosUvCommon::get(static_cast<float>(image.width), static_cast<float>(image.height));
}

}  // namespace

void bindDepthTargets(Media::RenderBuffer& target, bool withNormals) {
  Media::ResourceBuffer* images[5] = {&target.getDepthBuffer(), &target.getTransparentBuffer(),
                                      &target.getTransparentDepthBuffer(), nullptr, nullptr};
  if (withNormals) images[3] = &target.getNormalBuffer(), images[4] = &target.getNormalTransparentBuffer();
  std::shared_ptr<Gpu::UnorderedAccessView> views[5];
  const std::uint32_t count = withNormals ? 5 : 3;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!images[i]->unorderedAccessView) images[i]->createUnorderedAccessView();
    views[i] = images[i]->unorderedAccessView;
  }
  Media::Direct3DService::Get()->setRenderTargetAndUnorderedAccessView(target, count, views);
}

// Placement.

const CameraControl* cameraControlOf(const OutputView& view) {
  if (view.camera) return view.camera.get();
  if (!view.cameraObject || view.cameraObject->effects.empty()) return nullptr;
  return dynamic_cast<const CameraControl*>(view.cameraObject->effects.front().get());
}

const GroupControl* groupControlOf(const OutputView& view) {
  if (view.group) return view.group.get();
  if (!view.groupObject || view.groupObject->effects.empty()) return nullptr;
  return dynamic_cast<const GroupControl*>(view.groupObject->effects.front().get());
}

Matrix4 getWorldMatrix(const OutputView& view) {
  const Matrix4 local = view.getLocalMatrix();
  const GroupControl* group = groupControlOf(view);
  return group != nullptr ? local * group->world : local;
}

Matrix4 getViewProjectionMatrix(const OutputView& view, float frameWidth, float frameHeight) {
  if (const CameraControl* camera = cameraControlOf(view)) return camera->viewProjection;
  if (const GroupControl* group = groupControlOf(view)) return group->viewProjection;
  return view.getScreenMatrix(frameWidth, frameHeight);
}

Matrix4 lookToMatrix(const float eye[3], const float direction[3], const float up[3]) {
  auto normalize = [](float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0) v[0] /= length, v[1] /= length, v[2] /= length;
  };
  auto cross = [](const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  float d[3] = {direction[0], direction[1], direction[2]};
  normalize(d);
  float right[3], upward[3];
  cross(up, d, right);
  normalize(right);
  cross(d, right, upward);
  // The axes are the columns: a point times the matrix gives its camera
  // coordinates.
  Matrix4 m;
  const float* axes[3] = {right, upward, d};
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) m.m[r][c] = axes[c][r];
    m.m[3][c] = -dot(axes[c], eye);
  }
  return m;
}

Matrix4 inverse(const Matrix4& a) {
  // Gauss-Jordan with partial pivoting; a singular matrix gives identity.
  float m[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) m[i][j] = j < 4 ? a.m[i][j] : (j - 4 == i ? 1.0f : 0.0f);
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    if (m[pivot][c] == 0) return Matrix4{};
    if (pivot != c)
      for (int j = 0; j < 8; ++j) std::swap(m[c][j], m[pivot][j]);
    const float scale = 1 / m[c][c];
    for (int j = 0; j < 8; ++j) m[c][j] *= scale;
    for (int r = 0; r < 4; ++r) {
      if (r == c || m[r][c] == 0) continue;
      const float f = m[r][c];
      for (int j = 0; j < 8; ++j) m[r][j] -= f * m[c][j];
    }
  }
  Matrix4 result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) result.m[i][j] = m[i][j + 4];
  return result;
}

std::shared_ptr<EffectItemSelect::SharedList> blendSelectList() {
  static const std::shared_ptr<EffectItemSelect::SharedList> list = [] {
    auto made = EffectItemSelect::SharedList::create();
    for (const Resource::BlendModeName& mode : Resource::kBlendModes)
      if (mode.selectName != nullptr) made->insertName(mode.mode, mode.selectName);
    return made;
  }();
  return list;
}

std::int32_t frameBlendMode(std::int32_t mode) { return mode >= 1 && mode <= 12 ? mode : 0; }

// Drawing.

void OutputShaderEffect::drawObject(Render::RenderObject& context, Media::RenderBuffer& target,
                                    Media::ResourceBuffer& image, const OutputView& view) {
  if (!target.texture || (isEmpty(image) && !context.vertexList)) return;
  const Pipeline p = pipeline();
  Matrix4 world = getWorldMatrix(view);
  const CameraControl* camera = cameraControlOf(view);
  const bool lit = camera != nullptr && !target.lights.empty();
  if (camera != nullptr && context.billboard != 0) {
    if (context.billboard == kOrientationFaceCamera) {
      const float eye[3] = {0, 0, 0}, up[3] = {0, 1, 0};
      world = inverse(lookToMatrix(eye, camera->look.data(), up)) * world;
    }
    context.cameraPlaced = true;
  }
  const Matrix4 projection =
      world * getViewProjectionMatrix(view, static_cast<float>(target.width), static_cast<float>(target.height));
  const std::int32_t blend = frameBlendMode(view.blend);
  DrawConstants constants(projection, view.alpha, blend);
  if (camera != nullptr) constants.depthScale = camera->focal / 1024;
  if (lit) {
    constants.normalWorld = inverse(world);
    constants.shine = context.materialValue;
  }
  updateDrawConstants(p, constants);
  bindDrawStates(p, context.sampler, context.culling != 0 ? kRasterizerCullBack : kRasterizerSolid,
                 context.vertexList ? kSamplerClamp : kSamplerBorder);
  std::unique_ptr<Media::ResourceBuffer> copy;
  if (blend != 0) {
    copy = copyOf(p, *target.texture, target.width, target.height, target.format);
    bindFrameCopy(p, *copy);
  }
  Media::VertexList& vertices = context.vertexList ? *context.vertexList : quadOf(image);
  if (camera != nullptr)
    vertices.setOrderTransform(projection.m, static_cast<float>(target.width), static_cast<float>(target.height));
  if (camera == nullptr) {
    p.service.setRenderTarget(target);
    vertices.bindPlainPipeline();
    drawVertexList(p, &image, vertices);
  } else if (!lit) {
    bindDepthTargets(target, false);
    vertices.bindDepthPipeline();
    drawVertexList(p, &image, vertices);
  } else {
    bindDepthTargets(target, true);
    vertices.bindLightingPipeline();
    drawVertexList(p, &image, vertices, true);
  }
}

void OutputShaderEffect::applyCameraLights(Media::RenderBuffer& target,
                                           const std::array<std::array<float, 3>, 4>& rays) {
  if (!target.texture || !target.normalBuffer) return;
  const Pipeline p = pipeline();
  Resource::ShaderList& list = p.shaders();
  // Strip order (-1, 1), (1, 1), (-1, -1), (1, -1): top-left, top-right,
  // bottom-left, bottom-right, each with its corner's ray as the normal.
  static constexpr float kCorners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  static constexpr int kRay[4] = {0, 1, 3, 2};
  auto* quad = reinterpret_cast<Media::XYZ_UV_NORM*>(list.quadUvNormal.cpuCopy.data());
  for (int i = 0; i < 4; ++i) {
    const auto& ray = rays[kRay[i]];
    quad[i] = {kCorners[i][0], kCorners[i][1], 0, ray[0], ray[1], ray[2], 0, 0, 1, 0};
  }
  list.quadUvNormal.topology = Gpu::PrimitiveTopology::TriangleStrip;
  list.quadUvNormal.upload();
  const Resource::LightConstant lights = lightConstantOf(target.lights);
  p.context().updateSubresource(*list.lightConstant, nullptr, &lights, 0, 0);
  p.context().psSetConstantBuffers(0, 1, &list.lightConstant);
  p.service.bindVertexShader(list.lightingPassVertex);
  p.service.bindPixelShader(list.lightingPass);
  p.service.bindBlendState(p.shared.blendStates->get(kBlendMultiply));
  p.service.bindRasterizerState(p.shared.rasterizerStates->get(kRasterizerSolid));
  const auto pass = [&](Media::ResourceBuffer& normals) {
    if (!normals.shaderResourceView) normals.createShaderResourceView();
    p.context().psSetShaderResources(0, 1, &normals.shaderResourceView);
    p.service.drawVertexBuffer(list.quadUvNormal);
    p.context().psSetShaderResources(0, 1, nullptr);
    p.context().omSetRenderTargets(0, nullptr);
  };
  p.service.setRenderTarget(target);
  pass(*target.normalBuffer);
  if (target.transparentBuffer && target.normalTransparentBuffer) {
    p.service.setResourceRenderTarget(*target.transparentBuffer);
    pass(*target.normalTransparentBuffer);
  }
}

void OutputShaderEffect::compositeTransparentLayer(Media::RenderBuffer& target) {
  // Without a transparent layer nothing lies in front.
  if (!target.texture || !target.transparentBuffer) return;
  const Pipeline p = pipeline();
  Resource::ShaderList& list = p.shaders();
  bindDepthTargets(target, false);
  p.service.bindVertexShader(list.quadPosVertexShader);
  p.service.bindPixelShader(list.transparentComposite);
  p.service.bindBlendState(p.shared.blendStates->get(kBlendOver));
  p.service.bindRasterizerState(p.shared.rasterizerStates->get(kRasterizerSolid));
  p.service.drawVertexBuffer(list.quadPos);
  p.context().omSetRenderTargets(0, nullptr);
}

void OutputShaderEffect::drawObjectPlain(Render::RenderObject& context, Media::RenderBuffer& target,
                                         Media::ResourceBuffer& image, const OutputView& view) {
  if (!target.texture || isEmpty(image)) return;
  const Pipeline p = pipeline();
  const float w = static_cast<float>(image.width) - static_cast<float>(target.width);
  const float h = static_cast<float>(image.height) - static_cast<float>(target.height);
  const std::int32_t offset[2] = {static_cast<std::int32_t>(round(w * 0.5f + (context.cx - context.ox))),
                                  static_cast<std::int32_t>(round(h * 0.5f + (context.cy - context.oy)))};
  Resource::ShaderList::Constant16& constant = p.shaders().constant16;
  if (view.blend == 0) {
    struct {
      float alpha;
      std::int32_t offset[2];
    } block{view.alpha, {offset[0], offset[1]}};
    constant.set(block);
    p.shaders().copyOffsetAlpha.drawInputConstantToRender(target, image, &constant.upload(),
                                                          p.shared.blendStates->get(kBlendOver));
    return;
  }
  struct {
    std::int32_t blend;
    float alpha;
    std::int32_t offset[2];
  } block{view.blend, view.alpha, {offset[0], offset[1]}};
  constant.set(block);
  const auto copy = copyOf(p, *target.texture, target.width, target.height, target.format);
  p.context().psSetConstantBuffers(0, 1, &constant.upload());
  // The alpha modes give the finished pixel, destination included.
  const std::size_t state = view.blend >= 20 && view.blend <= 23 ? kBlendReplace : kBlendOver;
  p.shaders().blendComposeOffset.drawTwoInputsToRender(target, image, *copy, p.shared.blendStates->get(state));
}

void OutputShaderEffect::drawToBuffer(const OutputView& state, Media::ResourceBuffer& target,
                                      Media::ResourceBuffer& image, Media::VertexList* vertices) {
  if (!target.texture || (isEmpty(image) && vertices == nullptr)) return;
  const Pipeline p = pipeline();
  const Matrix4 projection =
      state.getLocalMatrix() * state.getScreenMatrix(static_cast<float>(target.width), static_cast<float>(target.height));
  updateDrawConstants(p, DrawConstants(projection, state.alpha, state.blend));
  bindDrawStates(p, state.sampler, state.culling != 0 ? kRasterizerCullBack : kRasterizerSolid,
                 vertices != nullptr ? kSamplerClamp : kSamplerBorder);
  std::unique_ptr<Media::ResourceBuffer> copy;
  if (state.blend != 0) {
    copy = copyOf(p, *target.texture, target.width, target.height, target.format);
    bindFrameCopy(p, *copy);
    if (state.blend >= 20) p.service.bindBlendState(p.shared.blendStates->get(kBlendReplace));
  }
  Media::VertexList& list = vertices != nullptr ? *vertices : quadOf(image);
  p.service.setResourceRenderTarget(target);
  list.bindPlainPipeline();
  drawVertexList(p, &image, list);
}

void OutputShaderEffect::drawObjectToImage(Render::RenderObject& context, Media::ResourceBuffer& target,
                                           Media::ResourceBuffer& image, const OutputView& view) {
  if (!target.texture) return;
  const float clear[4] = {0, 0, 0, 0};
  target.clear(clear);
  if (isEmpty(image) && !context.vertexList) return;
  const Pipeline p = pipeline();
  const Matrix4 projection =
      getWorldMatrix(view) *
      getViewProjectionMatrix(view, static_cast<float>(target.width), static_cast<float>(target.height));
  updateDrawConstants(p, DrawConstants(projection, 1, 0));
  bindDrawStates(p, context.sampler, kRasterizerSolid, context.vertexList ? kSamplerClamp : kSamplerBorder);
  Media::VertexList& vertices = context.vertexList ? *context.vertexList : quadOf(image);
  p.service.setResourceRenderTarget(target);
  vertices.bindPlainPipeline();
  drawVertexList(p, &image, vertices);
}

void OutputShaderEffect::drawTransitionImage(const OutputView& state, Media::RenderBuffer& target,
                                             Media::ResourceBuffer& image, bool keepDestination) {
  if (!target.texture || isEmpty(image)) return;
  const Pipeline p = pipeline();
  const Matrix4 projection =
      state.getLocalMatrix() * state.getScreenMatrix(static_cast<float>(target.width), static_cast<float>(target.height));
  updateDrawConstants(p, DrawConstants(projection, state.alpha, 0));
  bindDrawStates(p, state.sampler, kRasterizerSolid, kSamplerBorder);
  if (!keepDestination) p.service.bindBlendState(p.shared.blendStates->get(kBlendReplace));
  Media::VertexList& vertices = quadOf(image);
  p.service.setRenderTarget(target);
  vertices.bindPlainPipeline();
  drawVertexList(p, &image, vertices);
}

}  // namespace Effect
