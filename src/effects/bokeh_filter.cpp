#include "effects/bokeh_filter.h"

#include "effects/filter_passes.h"
#include "media/figure_list.h"

namespace Effect {

namespace {

std::int32_t downscaleFactor(std::int32_t e) { return e / BokehFilter::kDirectLimit + 1; }

}  // namespace

BokehFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<Constant>()) {
  Passes::load(zeroEdge, "bokeh_gather_zero");
  Passes::load(clampEdge, "bokeh_gather_clamp");
  Passes::load(sampled, "bokeh_gather_sampled");
}

std::int32_t BokehFilter::apertureSide(std::int32_t r) {
  const std::int32_t e = 2 * r + 1;
  if (e <= kDirectLimit) return e;
  const std::int32_t t = downscaleFactor(e);
  return (t + e) / t;
}

std::unique_ptr<Media::ResourceBuffer> BokehFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const float base = static_cast<float>(light.getValue(context)) * 0.15f + 1;
  std::unique_ptr<Media::ResourceBuffer> encoded;
  {
    const auto lock = Passes::lock();
    encoded = Passes::expEncode(*image, base);
  }
  image.reset();
  // The aperture is drawn in 2-D outside the context's lock.
  auto blurred = lensBlur(std::move(encoded), shape.value, roundToInt32(range.getValue(context)), fixedSize.value);
  const auto lock = Passes::lock();
  return Passes::logDecode(*blurred, base);
}

std::unique_ptr<Media::ResourceBuffer> BokehFilter::lensBlur(std::unique_ptr<Media::ResourceBuffer> image,
                                                             std::int32_t figure, std::int32_t r, bool keep) {
  if (r <= 0 || !Passes::drawable(image) || figureList == nullptr || !common) return image;
  const std::int32_t n = apertureSide(r);
  const auto side = static_cast<std::uint32_t>(n);
  // A figure that has gone (its file removed) leaves the picture unblurred.
  const auto aperture = figureList->createMaskImage(figure, {side, side}, n, n);
  if (!Passes::drawable(aperture)) return image;
  return gather(std::move(image), *aperture, r, keep);
}

std::unique_ptr<Media::ResourceBuffer> BokehFilter::gather(std::unique_ptr<Media::ResourceBuffer> image,
                                                           Media::ResourceBuffer& aperture, std::int32_t r,
                                                           bool keep) {
  const auto lock = Passes::lock();
  const auto w = static_cast<std::int32_t>(image->width), h = static_cast<std::int32_t>(image->height);
  const std::int32_t grow = keep ? 0 : 2 * r;
  auto out = Passes::makeImage(static_cast<std::uint32_t>(w + grow), static_cast<std::uint32_t>(h + grow));
  const auto pw = static_cast<std::int32_t>(out->width), ph = static_cast<std::int32_t>(out->height);
  const std::int32_t e = 2 * r + 1;
  Constant k{};
  k.sampleNum = apertureSide(r);
  if (e <= kDirectLimit) {
    k.offset[0] = static_cast<float>(w - e - pw) * 0.5f;
    k.offset[1] = static_cast<float>(h + e - ph) * 0.5f;
    Passes::upload(common->constant0, k);
    (keep ? common->clampEdge : common->zeroEdge).drawTwoInputsConstant(*out, *image, aperture, &common->constant0);
    return out;
  }
  const std::int32_t t = downscaleFactor(e), n = k.sampleNum;
  auto small = Passes::downscale(*image, static_cast<std::uint32_t>(t));
  image.reset();
  // Normalised to the downscaled image's full-size extent, so that a side
  // that t does not divide keeps its scale.
  const float sw = static_cast<float>(small->width) * static_cast<float>(t);
  const float sh = static_cast<float>(small->height) * static_cast<float>(t);
  const float u = static_cast<float>(w - pw) * 0.5f, v = static_cast<float>(h - ph) * 0.5f;
  const float tx = static_cast<float>(t) / sw, ty = static_cast<float>(t) / sh;
  k.ratio[0] = 1 / sw, k.ratio[1] = 1 / sh;
  k.step[0] = tx, k.step[1] = ty;
  k.offset[0] = u / sw - static_cast<float>(n - 1) * tx * 0.5f;
  k.offset[1] = static_cast<float>(n + 1) * ty * 0.5f + v / sh;
  Passes::upload(common->constant0, k);
  Passes::bindSampler(keep ? 1 : 0);
  common->sampled.drawTwoInputsConstant(*out, *small, aperture, &common->constant0);
  return out;
}

}  // namespace Effect
