#include "effects/part_filters.h"

#include <algorithm>
#include <cmath>

#include "effect/neighbours.h"
#include "effects/blur_filter.h"
#include "effects/filter_passes.h"
#include "effects/sub_objects.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"

namespace Effect {

namespace {

constexpr std::size_t kSamplerBorder = 0;
constexpr std::size_t kBlendOutsideMask = 4;  // filtered x (1 - mask) + frame x mask
constexpr std::size_t kBlendInsideMask = 5;   // filtered x mask + frame x (1 - mask)

// The frame replaced by the filtered copy at its offset.
void drawWhole(Media::RenderBuffer& frame, Media::ResourceBuffer& filtered, const std::int32_t offset[2]) {
  const std::int32_t block[2] = {offset[0], offset[1]};
  Passes::shaders().copyOffset.drawInputConstantToRender(frame, filtered, &Passes::constant16(block));
}

}  // namespace

void PartEffect::prepareVideo(Render::RenderObject& context) { mask.prepareMask(context); }

OutputView PartEffect::getOutputView(Render::RenderObject& context) {
  OutputView view = context.getPlacementView();
  view.x = view.y = view.z = 0;
  view.centerX = view.centerY = view.centerZ = 0;
  return view;
}

void PartEffect::drawAnchor(Render::RenderObject& context, std::int32_t width, std::int32_t height) {
  if (hasMask()) MoveXYAnchorEffect::drawAnchor(context, width, height);
}

void PartEffect::controlVideo(Render::RenderObject& context) {
  RenderServices* render = neighbours().render;
  if (render == nullptr || context.frameTarget == nullptr || !context.frameTarget->texture) return;
  if (!common) createResource();
  if (!common) return;
  // The filters run in plain 2-D.
  context.cameraObject.reset();
  context.groupObject.reset();
  Media::RenderBuffer& frame = *context.frameTarget;
  render->collectScopeObjects(context);
  const auto filtered = render->filterVideo(context, frame.toResourceBuffer(true));
  if (!Passes::drawable(filtered)) return;
  const std::int32_t offset[2] = {
      roundToInt32((static_cast<double>(filtered->width) - frame.width) * 0.5 + context.cx - context.ox),
      roundToInt32((static_cast<double>(filtered->height) - frame.height) * 0.5 + context.cy - context.oy)};
  const bool inverted = invert.value;
  const auto lock = Passes::lock();
  if (!hasMask()) {
    if (!inverted) drawWhole(frame, *filtered, offset);
    return;
  }
  const double radians = rotation.getValue(context) * 3.14159265358979323846 / 180;
  const std::int32_t side = roundToInt32(size.getValue(context));
  const double c = aspect.getValue(context) * 0.01;
  const std::shared_ptr<Media::ResourceBuffer> shape =
      side < 1 || c <= -1 || c >= 1 ? nullptr : mask.getMaskBuffer(context, side, side);
  if (!shape || !shape->texture) {
    // No mask area: the inverse covers the whole frame.
    if (inverted) drawWhole(frame, *filtered, offset);
    return;
  }
  const double k = static_cast<double>(side) / std::max(shape->width, shape->height);
  std::unique_ptr<Media::ResourceBuffer> soft = shape->clone();
  if (const std::int32_t radius = roundToInt32(blur.getValue(context)); radius > 0)
    soft = prototypeOf<BokashiFilter>().blur(std::move(soft), radius, 0, BokashiFilter::BlurMode::Expand);
  if (!Passes::drawable(soft)) return;
  double mw = soft->width * k, mh = soft->height * k;
  if (c > 0) mw *= 1 - c;
  if (c < 0) mh *= 1 + c;
  const Constant constant{{offset[0], offset[1]},
                          {static_cast<float>(-0.5 * frame.width - x.getValue(context)),
                           static_cast<float>(-0.5 * frame.height - y.getValue(context))},
                          {static_cast<float>(1 / mw), static_cast<float>(1 / mh)},
                          static_cast<float>(std::sin(radians)),
                          static_cast<float>(std::cos(radians))};
  Passes::bindSampler(kSamplerBorder);
  Passes::upload(common->constant0, constant);
  Media::Direct3DService::Get()->context->psSetConstantBuffers(0, 1, &common->constant0);
  common->shader.drawTwoInputsToRender(frame, *filtered, *soft, Passes::blend(inverted ? kBlendOutsideMask : kBlendInsideMask));
}

std::unique_ptr<Media::ResourceBuffer> ObjectDivide::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  if (!image || !image->texture) return image;
  const std::int32_t nx = roundToInt32(columns.getValue(context)), ny = roundToInt32(rows.getValue(context));
  const auto w = static_cast<std::int32_t>(image->width), h = static_cast<std::int32_t>(image->height);
  drawSubObjects(
      context, *this, nx * ny,
      [&](std::int32_t k) {
        const std::int32_t j = k / nx, i = k % nx;
        const std::int32_t x0 = i * w / nx, y0 = j * h / ny;
        const std::int32_t tw = (i + 1) * w / nx - x0, th = (j + 1) * h / ny - y0;
        // An image narrower or shorter than its grid leaves some cells
        // without a pixel: they are not drawn, but keep their index.
        if (tw <= 0 || th <= 0) return SubObjectTile{};
        SubObjectTile tile{std::make_unique<Media::ResourceBuffer>(tw, th),
                           static_cast<float>(tw - w) * 0.5f + static_cast<float>(x0),
                           static_cast<float>(th - h) * 0.5f + static_cast<float>(y0)};
        tile.image->copyRegionFrom(*image, x0, y0, tw, th);
        return tile;
      },
      w, h);
  return nullptr;
}

}  // namespace Effect
