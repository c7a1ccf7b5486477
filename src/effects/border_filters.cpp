#include "effects/border_filters.h"

#include <cstdlib>

#include "effect/neighbours.h"
#include "effects/blur_filter.h"
#include "effects/filter_passes.h"

namespace Effect {

namespace {

// Wider bands read a grid of this many taps per side, bilinearly.
constexpr std::int32_t kDirectLimit = 40;

System::RGBA scaled(const System::RGBA& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

}  // namespace

BorderFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<Constant>()) {
  Passes::load(directColor, "border_direct_color");
  Passes::load(directPattern, "border_direct_pattern");
  Passes::load(sampledColor, "border_sampled_color");
  Passes::load(sampledPattern, "border_sampled_pattern");
}

void BorderFilter::prepareVideo(Render::RenderObject&) {
  if (!pattern.path.empty() && getCacheService() != nullptr) getCacheService()->imageCache.preloadImage(pattern.path);
}

std::unique_ptr<Media::ResourceBuffer> BorderFilter::loadPattern(const std::wstring& path) {
  if (path.empty() || getCacheService() == nullptr) return nullptr;
  // Bounded: a file that never arrives leaves the band in its colour
  // rather than holding up the render thread.
  const auto image = getCacheService()->imageCache.getImageWithin(path, kPatternWaitMilliseconds);
  if (!image) return nullptr;
  auto made = std::make_unique<Media::ResourceBuffer>();
  made->createFromImage(*image);
  return Passes::drawable(made) ? std::move(made) : nullptr;
}

std::unique_ptr<Media::ResourceBuffer> BorderFilter::drawBorder(Media::ResourceBuffer& source, std::int32_t e,
                                                                std::int32_t b, const System::RGBA& c,
                                                                const std::wstring& patternPath) {
  auto patternImage = loadPattern(patternPath);
  const auto lock = Passes::lock();
  const std::uint32_t w = source.width, h = source.height;
  // Offsets count from the band as asked: a cut band keeps its middle.
  auto band = Passes::makeImage(w + 2 * static_cast<std::uint32_t>(e), h + 2 * static_cast<std::uint32_t>(e));
  Constant k{{c.r, c.g, c.b, c.a}, {}, {}, {}, 0, 0, 0, {}};
  if (e <= kDirectLimit) {
    k.range = e;
    k.inverseRange = 1.0f / static_cast<float>(e);
    k.offset[0] = static_cast<float>(band->cutX - e);
    k.offset[1] = static_cast<float>(band->cutY - e);
    const auto limit = 1 + static_cast<float>(e * b) / 100;
    k.limit = limit * limit;
    Passes::upload(common->constant0, k);
    if (patternImage) {
      common->directPattern.drawTwoInputsConstant(*band, source, *patternImage, &common->constant0);
    } else {
      common->directColor.drawInputConstant(*band, source, &common->constant0);
    }
    return band;
  }
  const std::int32_t t = e / kDirectLimit + 1;
  const std::int32_t n = (e + t) / t;
  const float iw = 1.0f / static_cast<float>(w), ih = 1.0f / static_cast<float>(h);
  const auto span = static_cast<float>((t - 1) * 2 + e);
  k.range = n;
  k.inverseRange = 1.0f / static_cast<float>(n);
  k.ratio[0] = iw, k.ratio[1] = ih;
  k.step[0] = span * iw / static_cast<float>(n), k.step[1] = span * ih / static_cast<float>(n);
  k.offset[0] = static_cast<float>(band->cutX - e) * iw - static_cast<float>(n) * k.step[0];
  k.offset[1] = static_cast<float>(band->cutY - e) * ih - static_cast<float>(n) * k.step[1];
  const auto limit = 1 + static_cast<float>(n * b) / 100;
  k.limit = limit * limit;
  Passes::upload(common->constant0, k);
  Passes::bindSampler(0);
  if (patternImage) {
    common->sampledPattern.drawTwoInputsConstant(*band, source, *patternImage, &common->constant0);
  } else {
    auto small = Passes::downscale(source, static_cast<std::uint32_t>(t));
    common->sampledColor.drawInputConstant(*band, *small, &common->constant0);
  }
  return band;
}

std::unique_ptr<Media::ResourceBuffer> BorderFilter::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  const std::int32_t e = roundToInt32(size.getValue(context));
  if (e <= 0 || !Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t b = roundToInt32(blur.getValue(context));
  auto band = drawBorder(*image, e, b, color.getColor(&context), pattern.path);
  const auto lock = Passes::lock();
  Passes::copyOffset(*band, *image, band->cutX - e, band->cutY - e, 0);
  return band;
}

std::unique_ptr<Media::ResourceBuffer> DropShadowFilter::filterVideo(Render::RenderObject& context,
                                                                     std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  const auto lock = Passes::lock();
  const System::RGBA tint = scaled(color.getColor(&context), static_cast<float>(density.getValue(context) * 0.01));
  const float rgba[4] = {tint.r, tint.g, tint.b, tint.a};
  auto shadow = Passes::drawNew(Passes::shaders().maskColor, *image, image->width, image->height,
                                &Passes::constant16(rgba));
  const std::int32_t r = roundToInt32(spread.getValue(context));
  if (r > 0) shadow = blurPrototype().blur(std::move(shadow), r, 0, BokashiFilter::BlurMode::Expand);
  const std::int32_t dx = roundToInt32(x.getValue(context)), dy = roundToInt32(y.getValue(context));
  if (separate.value) {
    if (auto* output = neighbours().outputObjectVideo) {
      context.ox += static_cast<float>(dx), context.oy += static_cast<float>(dy);
      output(context, shadow.get());
      context.ox -= static_cast<float>(dx), context.oy -= static_cast<float>(dy);
    }
    return image;
  }
  auto canvas = Passes::makeImage(static_cast<std::uint32_t>(std::abs(dx)) + shadow->width,
                                  static_cast<std::uint32_t>(std::abs(dy)) + shadow->height);
  // From the canvas as asked: a cut canvas keeps its middle.
  std::int32_t ox = canvas->cutX - (dx >= 0 ? dx : 0), oy = canvas->cutY - (dy >= 0 ? dy : 0);
  Passes::copyOffset(*canvas, *shadow, ox, oy, 3);
  // The image lies in the middle of its shadow (r in, unless the shadow
  // was cut).
  const auto inset = [](std::uint32_t outer, std::uint32_t inner) {
    return (static_cast<std::int32_t>(outer) - static_cast<std::int32_t>(inner)) >> 1;
  };
  ox += dx - inset(shadow->width, image->width), oy += dy - inset(shadow->height, image->height);
  Passes::copyOffset(*canvas, *image, ox, oy, 0);
  context.cx -= static_cast<float>(dx) * 0.5f;
  context.cy -= static_cast<float>(dy) * 0.5f;
  return canvas;
}

}  // namespace Effect
