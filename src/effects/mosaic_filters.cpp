#include "effects/mosaic_filters.h"

#include "effects/filter_passes.h"

namespace Effect {

MosaicFilter::CommonResource::CommonResource() { Passes::load(block, "mosaic_block"); }

std::unique_ptr<Media::ResourceBuffer> MosaicFilter::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  const std::int32_t a = roundToInt32(size.getValue(context));
  if (a <= 1 || !Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::uint32_t w = image->width, h = image->height, side = static_cast<std::uint32_t>(a);
  // The grid is centred: the blocks at both edges are partial.
  const auto ox = static_cast<std::int32_t>((w % (2 * side)) / 2), oy = static_cast<std::int32_t>((h % (2 * side)) / 2);
  const auto lock = Passes::lock();
  Resource::ShaderList& shaders = Passes::shaders();
  auto rows = Passes::shrink(shaders.shrinkVertical, *image, w, h / side + 2, a, oy - a);
  image.reset();
  auto blocks = Passes::shrink(shaders.shrinkHorizontal, *rows, w / side + 2, h / side + 2, a, ox - a);
  const float k[3] = {static_cast<float>(a - ox), static_cast<float>(a - oy), static_cast<float>(a)};
  return Passes::drawNew(common->block, *blocks, w, h, &Passes::constant16(k));
}

NoiseReductionFilter::CommonResource::CommonResource() { Passes::load(reduce, "noise_reduction"); }

std::unique_ptr<Media::ResourceBuffer> NoiseReductionFilter::filterVideo(Render::RenderObject& context,
                                                                         std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t r = roundToInt32(range.getValue(context));
  const auto taps = static_cast<float>((2 * r + 1) * (2 * r + 1));
  struct {
    std::int32_t range;
    float level;
    float limit;
  } k{r, static_cast<float>(strength.getValue(context) * 0.01) / taps,
      static_cast<float>(threshold.getValue(context)) / 512.0f};
  const auto lock = Passes::lock();
  return Passes::drawNew(common->reduce, *image, image->width, image->height, &Passes::constant16(k));
}

}  // namespace Effect
