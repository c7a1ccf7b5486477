#include "effects/directional_blurs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effect/effect_service.h"
#include "effects/blur_filter.h"
#include "effects/filter_passes.h"
#include "system/exception.h"

namespace Effect {

BlurFilter& radialBlurPrototype() {
  EffectService* registry = EffectService::Get();
  if (registry == nullptr)
    throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found",
                                "class Effect::BlurFilter");
  return registry->getDefaultEffect<BlurFilter>();
}

BlurFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<Constant>()) {
  Passes::load(radial, "radial_blur");
}

BlurFilter::Bounds BlurFilter::radialBounds(std::uint32_t width, std::uint32_t height, float range, float x,
                                            float y) {
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const float cx = w * 0.5f + x, cy = h * 0.5f + y, k = 100 / (100 - range);
  const auto trunc = [](float v) { return static_cast<std::int32_t>(v); };
  Bounds b{};
  b.right = std::max(static_cast<std::int32_t>(width), trunc(cx - (cx - w) * k + 0.5f));
  b.left = std::min(0, trunc(cx - k * cx - 0.5f));
  b.top = std::min(0, trunc(cy - k * cy - 0.5f));
  b.bottom = std::max(static_cast<std::int32_t>(height), trunc(cy - (cy - h) * k + 0.5f));
  const std::int32_t gx = std::max(std::abs(b.left), std::abs(b.right - static_cast<std::int32_t>(width)));
  const std::int32_t gy = std::max(std::abs(b.top), std::abs(b.bottom - static_cast<std::int32_t>(height)));
  const double reach = std::hypot(static_cast<double>(std::min<std::int64_t>(gx, width)),
                                  static_cast<double>(std::min<std::int64_t>(gy, height)));
  b.sampleNum = std::max(10, static_cast<std::int32_t>(std::floor(reach)));
  return b;
}

std::unique_ptr<Media::ResourceBuffer> BlurFilter::radialBlur(Media::ResourceBuffer& source, float center[2],
                                                              float range, float x, float y, bool keepSize) {
  if (range <= 0) return source.clone();
  Bounds b = radialBounds(source.width, source.height, range, x, y);
  const auto w = static_cast<std::int32_t>(source.width), h = static_cast<std::int32_t>(source.height);
  Constant k{b.sampleNum, range * 0.01f / static_cast<float>(b.sampleNum), {}, {0, 0}, {}};
  k.center[0] = static_cast<float>(w) * 0.5f + x;
  k.center[1] = static_cast<float>(h) * 0.5f + y;
  if (keepSize) {
    const auto lock = Passes::lock();
    Passes::upload(common->constant0, k);
    return Passes::drawNew(common->radial, source, source.width, source.height, &common->constant0);
  }
  center[0] -= static_cast<float>(b.right + b.left - w) * 0.5f;
  center[1] -= static_cast<float>(b.bottom + b.top - h) * 0.5f;
  const auto lock = Passes::lock();
  // An output past the largest side keeps its middle, where the centre is.
  auto out = Passes::makeImage(static_cast<std::uint32_t>(b.right - b.left), static_cast<std::uint32_t>(b.bottom - b.top));
  k.offset[0] = static_cast<float>(std::int64_t{b.left} + out->cutX);
  k.offset[1] = static_cast<float>(std::int64_t{b.top} + out->cutY);
  Passes::upload(common->constant0, k);
  common->radial.drawInputConstant(*out, source, &common->constant0);
  return out;
}

std::unique_ptr<Media::ResourceBuffer> BlurFilter::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  float center[2] = {context.cx, context.cy};
  auto out = radialBlur(*image, center, static_cast<float>(range.getValue(context)),
                        static_cast<float>(x.getValue(context)), static_cast<float>(y.getValue(context)),
                        fixedSize.value);
  context.cx = center[0], context.cy = center[1];
  return out;
}

BlurDirectionFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<SmearConstant>()) {
  Passes::load(directional, "direction_blur");
}

std::unique_ptr<Media::ResourceBuffer> BlurDirectionFilter::directionalBlur(Media::ResourceBuffer& source, float r,
                                                                            float angle, float stepRatio,
                                                                            bool keepSize) {
  if (r <= 0) return source.clone();
  const float theta = angle * 0.017453292f;
  const float sx = -std::sin(theta) * r, sy = std::cos(theta) * r;
  const auto w = static_cast<float>(source.width), h = static_cast<float>(source.height);
  std::uint32_t outWidth = source.width, outHeight = source.height;
  if (!keepSize) {
    outWidth += 2 * static_cast<std::uint32_t>(std::ceil(std::fabs(sx)));
    outHeight += 2 * static_cast<std::uint32_t>(std::ceil(std::fabs(sy)));
  }
  const auto n = std::max(5, static_cast<std::int32_t>(std::ceil(std::min(r, std::hypot(w, h)))));
  auto out = Passes::makeImage(outWidth, outHeight);
  // From the size made, so a cut image stays centred.
  const SmearConstant k{{(w - static_cast<float>(out->width)) * 0.5f, (h - static_cast<float>(out->height)) * 0.5f},
                        {sx / static_cast<float>(n), sy / static_cast<float>(n)},
                        stepRatio,
                        n,
                        {}};
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  common->directional.drawInputConstant(*out, source, &common->constant0);
  return out;
}

std::unique_ptr<Media::ResourceBuffer> BlurDirectionFilter::filterVideo(Render::RenderObject& context,
                                                                        std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  return directionalBlur(*image, static_cast<float>(range.getValue(context)),
                         static_cast<float>(angle.getValue(context)), 1, fixedSize.value);
}

BorderBlurFilter::CommonResource::CommonResource() {
  Passes::load(fade, "border_blur_fade");
  Passes::load(horizontal, "border_blur_horizontal");
  Passes::load(vertical, "border_blur_vertical");
  Passes::load(combine, "border_blur_combine");
}

std::unique_ptr<Media::ResourceBuffer> BorderBlurFilter::filterVideo(Render::RenderObject& context,
                                                                     std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const BlurRadii r = blurRadii(roundToInt32(range.getValue(context)), static_cast<float>(aspect.getValue(context) * 0.01));
  struct {
    std::int32_t range[2];
    float divive[2];
  } k{{r.x, r.y}, {1.0f / static_cast<float>(2 * r.x + 1), 1.0f / static_cast<float>(2 * r.y + 1)}};
  const auto lock = Passes::lock();
  const Passes::Buffer& constant = Passes::constant16(k);
  auto out = Passes::makeImage(image->width, image->height);
  if (!alphaBoundary.value) {
    common->fade.drawInputConstant(*out, *image, &constant);
    return out;
  }
  common->vertical.drawInputConstant(*out, *image, &constant);
  auto blurred = Passes::drawNew(common->horizontal, *out, image->width, image->height, &constant);
  common->combine.drawTwoInputsConstant(*out, *image, *blurred, &constant);
  return out;
}

}  // namespace Effect
