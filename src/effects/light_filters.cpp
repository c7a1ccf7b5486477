#include "effects/light_filters.h"

#include "effects/blur_filter.h"
#include "effects/filter_passes.h"

namespace Effect {

namespace {

struct LightConstant {
  float color[4];
  std::int32_t range;
  float divive;
  std::int32_t first;  // of an expanding pass's window
  float padding;
};

}  // namespace

LightFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<LightConstant>()) {
  Passes::load(horizontalExpand, "light_horizontal_expand");
  Passes::load(verticalExpandAlpha, "light_vertical_expand_alpha");
  Passes::load(horizontal, "light_horizontal");
  Passes::load(verticalAlpha, "light_vertical_alpha");
  Passes::load(verticalInverseAlpha, "light_vertical_inverse_alpha");
}

std::unique_ptr<Media::ResourceBuffer> LightFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const auto s = static_cast<float>(strength.getValue(context) * 0.01);
  const auto b = static_cast<float>(ratio.getValue(context) * 0.01);
  const std::int32_t r = roundToInt32(spread.getValue(context));
  const float inner = b > 0 ? (1 - b) * s : s, outer = b < 0 ? s * (1 + b) : s;
  const System::RGBA c = color.getColor(&context);
  LightConstant k{{c.r, c.g, c.b, c.a}, r, 0, -r, 0};
  const float taps = static_cast<float>(2 * r + 1);
  const auto lock = Passes::lock();
  const std::uint32_t w = image->width, h = image->height, grow = 2 * static_cast<std::uint32_t>(r);
  if (inner > 0) {
    k.divive = 1 / taps;
    Passes::upload(common->constant0, k);
    auto& vertical = backLight.value ? common->verticalInverseAlpha : common->verticalAlpha;
    auto lit = Passes::drawNew(vertical, *image, w, h, &common->constant0);
    k.divive = (backLight.value ? inner : inner * 0.5f) / taps;
    Passes::upload(common->constant0, k);
    // Added only where the object is, its alpha unchanged.
    common->horizontal.drawInputConstant(*image, *lit, &common->constant0, Passes::blend(18));
  }
  if (outer > 0) {
    k.divive = 1 / taps;
    Passes::upload(common->constant0, k);
    // The halo as asked: a cut one keeps its middle.
    auto column = Passes::makeImage(w, h + grow);
    k.first = column->cutY - 2 * r;
    Passes::upload(common->constant0, k);
    common->verticalExpandAlpha.drawInputConstant(*column, *image, &common->constant0);
    auto halo = Passes::makeImage(w + grow, h + grow);
    k.divive = outer / taps;
    k.first = halo->cutX - 2 * r;
    Passes::upload(common->constant0, k);
    common->horizontalExpand.drawInputConstant(*halo, *column, &common->constant0);
    Passes::copyOffset(*halo, *image, halo->cutX - r, halo->cutY - r, 0);
    return halo;
  }
  return image;
}

DiffusionFilter::CommonResource::CommonResource() { Passes::load(diffusion, "diffusion"); }

std::unique_ptr<Media::ResourceBuffer> DiffusionFilter::filterVideo(Render::RenderObject& context,
                                                                    std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t r = roundToInt32(spread.getValue(context));
  const auto mode = fixedSize.value ? BokashiFilter::BlurMode::KeepTransparent : BokashiFilter::BlurMode::Expand;
  const auto lock = Passes::lock();
  auto blurred = blurPrototype().blur(image->clone(), r, 0, mode);
  const auto w = static_cast<std::int32_t>(image->width), h = static_cast<std::int32_t>(image->height);
  const auto bw = static_cast<std::int32_t>(blurred->width), bh = static_cast<std::int32_t>(blurred->height);
  auto canvas = image->cloneCanvas(blurred->width, blurred->height, (bw - w) / 2, (bh - h) / 2);
  struct {
    std::int32_t offset[2];
    float level;
  } k{{(w - bw) / 2, (h - bh) / 2}, static_cast<float>(strength.getValue(context) * 0.01)};
  common->diffusion.drawTwoInputsConstant(*canvas, *blurred, *image, &Passes::constant16(k), Passes::blend(0));
  return canvas;
}

}  // namespace Effect
