#include "effects/glow_filters.h"

#include <algorithm>
#include <cmath>

#include "effects/blur_filter.h"
#include "effects/directional_blurs.h"
#include "effects/filter_passes.h"

namespace Effect {

namespace {

using Passes::Image;

// The bright part of the image: luma above the threshold times the ratio,
// each channel at most the limit.
Image extractLight(Media::ResourceBuffer& image, float threshold, float ratio, float limit) {
  const float k[3] = {threshold, ratio, limit};
  return Passes::drawNew(Passes::shaders().extractLight, image, image.width, image.height, &Passes::constant16(k));
}

// "光色", when set, replaces the light's colour and keeps its strength.
void tint(Media::ResourceBuffer& light, const EffectItemColor& item, const Render::RenderObject& context) {
  if (!item.unset) Passes::solidColor(light, item.getColor(&context), 14);
}

Image transparentImage(std::uint32_t width, std::uint32_t height) {
  Image image = Passes::makeImage(width, height);
  const float none[4] = {0, 0, 0, 0};
  image->clear(none);
  return image;
}

// Half the difference of two sides, truncated.
std::int32_t halfDifference(std::uint32_t a, std::uint32_t b) {
  return (static_cast<std::int32_t>(a) - static_cast<std::int32_t>(b)) / 2;
}

}  // namespace

GlowFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<SmearConstant>()) {
  Passes::load(ray, "glow_ray");
}

void GlowFilter::addCentered(Media::ResourceBuffer& canvas, Media::ResourceBuffer& layer) {
  Passes::copyOffset(canvas, layer, halfDifference(layer.width, canvas.width), halfDifference(layer.height, canvas.height),
                     11);
}

void GlowFilter::drawRay(Media::ResourceBuffer& canvas, Media::ResourceBuffer& light, float length, float ratio,
                         float angle) {
  if (length <= 0) return;
  const float diagonal = std::hypot(static_cast<float>(light.width), static_cast<float>(light.height));
  const auto n = std::max(5, static_cast<std::int32_t>(std::ceil(std::min(diagonal, length))));
  const float theta = angle * 0.017453292f;
  const auto dw = static_cast<float>(static_cast<std::int32_t>(light.width) - static_cast<std::int32_t>(canvas.width));
  const auto dh =
      static_cast<float>(static_cast<std::int32_t>(light.height) - static_cast<std::int32_t>(canvas.height));
  const SmearConstant k{{dw * 0.5f, dh * 0.5f},
                        {-std::sin(theta) * length / static_cast<float>(n), std::cos(theta) * length / static_cast<float>(n)},
                        ratio,
                        n,
                        {}};
  Passes::upload(common->constant0, k);
  common->ray.drawInputConstant(canvas, light, &common->constant0, Passes::blend(11));
}

std::unique_ptr<Media::ResourceBuffer> GlowFilter::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t form = shape.value >= 1 && shape.value <= 6 ? shape.value : 0;
  float gain = static_cast<float>(strength.getValue(context) * 0.01) * 32;
  if (form == 0) gain *= 4;
  const auto lock = Passes::lock();
  Image light = extractLight(*image, static_cast<float>(threshold.getValue(context) * 0.01), gain, gain);
  tint(*light, lightColor, context);
  const std::int32_t r = roundToInt32(spread.getValue(context));
  const auto grow = fixedSize.value ? 0u : 2 * static_cast<std::uint32_t>(r);
  Image canvas = transparentImage(image->width + grow, image->height + grow);
  BokashiFilter& blurrer = blurPrototype();
  const auto g = static_cast<float>(r), i = static_cast<float>(ratio.getValue(context) * 0.01), j = i * g;
  const auto k = static_cast<float>(angle.getValue(context));
  Media::ResourceBuffer& c = *canvas;
  Media::ResourceBuffer& l = *light;
  switch (form) {
    case 1: drawRay(c, l, g, 1, k), drawRay(c, l, j, 1, k + 90); break;
    case 2: drawRay(c, l, g, i, k), drawRay(c, l, g, i, k + 120), drawRay(c, l, g, i, k - 120); break;
    case 3:
      drawRay(c, l, g, 1, k), drawRay(c, l, j, 1, k + 45), drawRay(c, l, g, 1, k + 90), drawRay(c, l, j, 1, k - 45);
      break;
    case 4:
      for (int n = 0; n < 5; ++n) drawRay(c, l, g, i, k + 72.0f * static_cast<float>(n));
      break;
    case 5:
      for (int n = 0; n < 6; ++n) drawRay(c, l, n % 2 ? j : g, 1, k + 30.0f * static_cast<float>(n));
      break;
    case 6: drawRay(c, l, j, 1, k + 90); break;
    default: {
      Image halo = blurrer.blur(std::move(light), r / 2, 0, BokashiFilter::BlurMode::Expand);
      addCentered(c, *halo);
      Image wider = blurrer.blurExpandOnce(std::move(halo), r - r / 2);
      addCentered(c, *wider);
    }
  }
  const std::int32_t soft = roundToInt32(blur.getValue(context));
  if (soft > 0) canvas = blurrer.blurExpandOnce(std::move(canvas), soft);
  if (!lightOnly.value)
    Passes::copyOffset(*canvas, *image, halfDifference(image->width, canvas->width),
                       halfDifference(image->height, canvas->height), 12);
  return canvas;
}

void BloomFilter::addBlurredLayer(Media::ResourceBuffer& canvas, std::unique_ptr<Media::ResourceBuffer> light,
                                  std::int32_t radius, bool keepSize) {
  const auto mode = keepSize ? BokashiFilter::BlurMode::KeepTransparent : BokashiFilter::BlurMode::Expand;
  Image blurred = blurPrototype().blur(std::move(light), radius, 0, mode);
  if (blurred->width == canvas.width && blurred->height == canvas.height) {
    Passes::shaders().copy.drawInput(canvas, *blurred, Passes::blend(11));
  } else {
    GlowFilter::addCentered(canvas, *blurred);
  }
}

std::unique_ptr<Media::ResourceBuffer> BloomFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  float s = static_cast<float>(strength.getValue(context) * 0.01);
  if (s > 1) s = s + 2 * (s - 1);
  const auto lock = Passes::lock();
  Image light = extractLight(*image, static_cast<float>(threshold.getValue(context) * 0.01), s * 1.25f, s * 1.25f);
  tint(*light, lightColor, context);
  const std::int32_t r = roundToInt32(spread.getValue(context));
  const bool keep = fixedSize.value;
  const auto grow = keep ? 0u : 2 * static_cast<std::uint32_t>(r);
  Image canvas = image->cloneCanvas(image->width + grow, image->height + grow, keep ? 0 : r, keep ? 0 : r);
  image.reset();
  const std::int32_t d = roundToInt32(spreadSpeed.getValue(context)) + 50;
  std::int32_t radius = r;
  for (int layer = 0; layer < 3; ++layer) {
    addBlurredLayer(*canvas, light->clone(), radius, keep);
    radius = d * radius / 100;
  }
  addBlurredLayer(*canvas, std::move(light), radius, keep);
  return canvas;
}

std::unique_ptr<Media::ResourceBuffer> FlashFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  const auto lock = Passes::lock();
  float pair[2] = {0, 0};
  Image burst = radialBlurPrototype().radialBlur(*image, pair, 75, static_cast<float>(x.getValue(context)),
                                                 static_cast<float>(y.getValue(context)), fixedSize.value);
  context.cx += pair[0], context.cy += pair[1];
  const auto under = [](std::uint32_t in, std::uint32_t out, float moved) {
    return static_cast<std::int32_t>(std::lround(
        static_cast<float>(static_cast<std::int32_t>(in) - static_cast<std::int32_t>(out)) * 0.5f - moved));
  };
  const std::int32_t dx = under(image->width, burst->width, pair[0]);
  const std::int32_t dy = under(image->height, burst->height, pair[1]);
  tint(*burst, lightColor, context);
  const auto v = static_cast<float>(strength.getValue(context) * 0.01);
  if (v < 1) Passes::solidColor(*burst, {0, 0, 0, v}, 7);
  if (blend.value == 0) Passes::copyOffset(*burst, *image, dx, dy, 12);
  if (blend.value == 1) Passes::copyOffset(*burst, *image, dx, dy, 0);
  return burst;
}

}  // namespace Effect
