#include "effects/offscreen_filters.h"

#include <algorithm>
#include <cmath>

#include "effect/neighbours.h"
#include "effects/filter_passes.h"
#include "effects/sub_objects.h"
#include "media/cut_images.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media/vertex_buffer.h"
#include "system/log.h"

namespace Effect {

namespace {

constexpr std::size_t kSamplerWrap = 2;
constexpr auto kLargestSide = static_cast<std::int32_t>(Platform::Gpu::kMaxTextureSide);
constexpr std::size_t kBlendOver = 0;

// target shows the source with the texture coordinates running from
// (u0, v0) at its top-left to (u1, v1) at its bottom-right, wrapping.
void drawWrapped(Media::ResourceBuffer& target, Media::ResourceBuffer& source, float u0, float v0, float u1,
                 float v1) {
  Media::Direct3DService& service = *Media::Direct3DService::Get();
  const Media::SharedResources& shared = Media::neighbours().shared;
  Resource::ShaderList& list = *shared.shaderList;
  const auto locked = Passes::lock();
  const float clear[4] = {0, 0, 0, 0};
  target.clear(clear);
  // The strip's corners as the shared quad orders them: bottom-left,
  // bottom-right, top-left, top-right.
  const float vertices[4][7] = {
      {-1, -1, 0, u0, v1, 1, 0}, {1, -1, 0, u1, v1, 1, 0}, {-1, 1, 0, u0, v0, 1, 0}, {1, 1, 0, u1, v0, 1, 0}};
  Media::VertexBufferCommon quad;
  Media::VertexBufferCommon::create(quad, vertices, 4, sizeof vertices[0]);
  service.bindPixelSampler(shared.samplerStates->get(kSamplerWrap));
  service.bindBlendState(shared.blendStates->get(kBlendOver));
  service.bindRasterizerState(shared.rasterizerStates->get(0));
  service.bindVertexShader(list.quadPosUvVertexShader);
  service.bindPixelShader(list.sampleUv);
  service.setResourceRenderTarget(target);
  if (!source.shaderResourceView) source.createShaderResourceView();
  service.context->psSetShaderResources(0, 1, &source.shaderResourceView);
  service.drawVertexBuffer(quad);
  service.context->psSetShaderResources(0, 1, nullptr);
  service.context->omSetRenderTargets(0, nullptr);
}

}  // namespace

std::unique_ptr<Media::ResourceBuffer> TempDraw::filterVideo(Render::RenderObject& context,
                                                             std::unique_ptr<Media::ResourceBuffer> image) {
  RenderServices* render = neighbours().render;
  if (context.imagePlaced || context.frameTarget == nullptr || render == nullptr || !image) return image;
  auto placed = std::make_unique<Media::ResourceBuffer>(context.frameTarget->width, context.frameTarget->height);
  drawObjectToImage(context, *placed, *image, render->getOutputView(context));
  context.imagePlaced = true;
  context.cameraPlaced = true;
  context.ox = context.oy = context.oz = 0;
  context.rx = context.ry = context.rz = 0;
  context.zoomX = context.zoomY = context.zoomZ = 1;
  context.cx = context.cy = context.cz = 0;
  return placed;
}

std::unique_ptr<Media::ResourceBuffer> ImageLoop::filterVideo(Render::RenderObject& context,
                                                              std::unique_ptr<Media::ResourceBuffer> image) {
  if (!image || !image->texture) return image;
  const std::int32_t across = roundToInt32(columns.getValue(context)), down = roundToInt32(rows.getValue(context));
  const auto ox = static_cast<float>(offsetX.getValue(context)), oy = static_cast<float>(offsetY.getValue(context));
  const auto w = static_cast<std::int32_t>(image->width), h = static_cast<std::int32_t>(image->height);
  if (!separate.value) {
    // A grid larger than an image can be keeps its middle, the pattern at
    // its own scale, and is named as every cut image is.
    const std::int32_t gridW = across * w, gridH = down * h;
    Media::noteAskedSize(static_cast<std::uint64_t>(std::max(gridW, 0)), static_cast<std::uint64_t>(std::max(gridH, 0)));
    const std::int32_t keptW = std::min(gridW, kLargestSide), keptH = std::min(gridH, kLargestSide);
    if (keptW < gridW || keptH < gridH) {
      System::Log::warn("Effect::ImageLoop::filterVideo", "a loop of %d x %d pixels is cut to %d x %d about its centre",
                        gridW, gridH, keptW, keptH);
    }
    const float u0 = ox + static_cast<float>((gridW - keptW) / 2) / static_cast<float>(w);
    const float v0 = oy + static_cast<float>((gridH - keptH) / 2) / static_cast<float>(h);
    auto grid = std::make_unique<Media::ResourceBuffer>(keptW, keptH);
    drawWrapped(*grid, *image, u0, v0, u0 + static_cast<float>(keptW) / static_cast<float>(w),
                v0 + static_cast<float>(keptH) / static_cast<float>(h));
    return grid;
  }
  Media::ResourceBuffer tile(w, h);
  drawWrapped(tile, *image, ox, oy, 1 + ox, 1 + oy);
  drawSubObjects(
      context, *this, across * down,
      [&](std::int32_t k) {
        const std::int32_t i = k / across, j = k % across;
        return SubObjectTile{tile.clone(), (static_cast<float>(j) - static_cast<float>(across - 1) * 0.5f) * w,
                             (static_cast<float>(i) - static_cast<float>(down - 1) * 0.5f) * h};
      },
      across * w, down * h);
  return nullptr;
}

}  // namespace Effect
