#include "effects/blur_filter.h"

#include <cmath>

#include "effect/effect_service.h"
#include "effects/filter_passes.h"
#include "system/exception.h"

namespace Effect {

namespace {

const char* const kPixelShaders[3][2] = {{"blur_vertical_expand", "blur_horizontal_expand"},
                                         {"blur_vertical_zero", "blur_horizontal_zero"},
                                         {"blur_vertical_clamp", "blur_horizontal_clamp"}};
const char* const kComputeShaders[3][2] = {{"blur_vertical_expand_line", "blur_horizontal_expand_line"},
                                           {"blur_vertical_zero_line", "blur_horizontal_zero_line"},
                                           {"blur_vertical_clamp_line", "blur_horizontal_clamp_line"}};

// The groups of the compute passes: each walks this many lines.
constexpr std::uint32_t kLinesPerGroup = 64;
std::uint32_t groups(std::uint32_t lines) { return (lines + kLinesPerGroup - 1) / kLinesPerGroup; }

// A shortened radius: the integer part, 0 below 1.
std::int32_t shortened(float factor, std::int32_t range) {
  const float r = factor * static_cast<float>(range);
  return r < 1 ? 0 : static_cast<std::int32_t>(r);
}

}  // namespace

BokashiFilter::CommonResource::CommonResource()
    : constant0(Passes::makeConstant<Constant>()),
      softwareDevice(Media::Direct3DService::Get()->device->adapterInfo().software) {
  for (int mode = 0; mode < 3; ++mode)
    for (int axis = 0; axis < 2; ++axis) {
      Passes::load(pixel[mode][axis], kPixelShaders[mode][axis]);
      Passes::load(compute[mode][axis], kComputeShaders[mode][axis]);
    }
}

BokashiFilter& blurPrototype() { return prototypeOf<BokashiFilter>(); }

BlurRadii blurRadii(std::int32_t range, float aspect) {
  BlurRadii radii{range, range};
  if (aspect > 0) radii.y = shortened(1 - aspect, range);
  if (aspect < 0) radii.x = shortened(1 + aspect, range);
  return radii;
}

std::unique_ptr<Media::ResourceBuffer> BokashiFilter::pass(std::unique_ptr<Media::ResourceBuffer> source,
                                                           std::int32_t r, Axis axis, BlurMode mode, bool compute) {
  if (r <= 0) return source;
  std::uint32_t width = source->width, height = source->height;
  if (mode == BlurMode::Expand) (axis == kVertical ? height : width) += 2 * static_cast<std::uint32_t>(r);
  auto out = Passes::makeImage(width, height);
  // The size as made (a side is cut to 16384), so no pass reaches past it.
  const Constant constant{static_cast<std::int32_t>(out->width), static_cast<std::int32_t>(out->height), r,
                          1.0f / static_cast<float>(2 * r + 1)};
  Passes::upload(common->constant0, constant);
  const auto m = static_cast<std::size_t>(mode);
  if (!compute) {
    common->pixel[m][axis].drawInputConstant(*out, *source, &common->constant0);
    return out;
  }
  Platform::Gpu::Context& context = *service->context;
  if (!source->shaderResourceView) source->createShaderResourceView();
  if (!out->unorderedAccessView) out->createUnorderedAccessView();
  context.csSetConstantBuffers(0, 1, &common->constant0);
  context.csSetShaderResources(0, 1, &source->shaderResourceView);
  context.csSetUnorderedAccessViews(0, 1, &out->unorderedAccessView);
  if (axis == kVertical) {
    common->compute[m][axis].dispatch(groups(out->width), 1, 1);
  } else {
    common->compute[m][axis].dispatch(1, groups(out->height), 1);
  }
  const std::shared_ptr<Platform::Gpu::ShaderResourceView> noView;
  const std::shared_ptr<Platform::Gpu::UnorderedAccessView> noAccess;
  context.csSetShaderResources(0, 1, &noView);
  context.csSetUnorderedAccessViews(0, 1, &noAccess);
  return out;
}

std::unique_ptr<Media::ResourceBuffer> BokashiFilter::blur(std::unique_ptr<Media::ResourceBuffer> image,
                                                           std::int32_t range, float aspect, BlurMode mode) {
  if (range <= 0 || !Passes::drawable(image)) return image;
  const BlurRadii r = blurRadii(range, aspect);
  const bool compute = common->takesCompute(r.x + r.y);
  const auto lock = Passes::lock();
  image = pass(std::move(image), r.y - r.y / 2, kVertical, mode, compute);
  image = pass(std::move(image), r.x - r.x / 2, kHorizontal, mode, compute);
  image = pass(std::move(image), r.y / 2, kVertical, mode, compute);
  return pass(std::move(image), r.x / 2, kHorizontal, mode, compute);
}

std::unique_ptr<Media::ResourceBuffer> BokashiFilter::blurExpandOnce(std::unique_ptr<Media::ResourceBuffer> image,
                                                                     std::int32_t radius) {
  if (radius <= 0 || !Passes::drawable(image)) return image;
  const bool compute = common->takesCompute(radius);
  const auto lock = Passes::lock();
  image = pass(std::move(image), radius, kVertical, BlurMode::Expand, compute);
  return pass(std::move(image), radius, kHorizontal, BlurMode::Expand, compute);
}

std::unique_ptr<Media::ResourceBuffer> BokashiFilter::filterVideo(Render::RenderObject& context,
                                                                  std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t strength = roundToInt32(light.getValue(context));
  const BlurMode mode = fixedSize.value ? BlurMode::KeepClamp : BlurMode::Expand;
  const std::int32_t r = roundToInt32(range.getValue(context));
  const auto a = static_cast<float>(aspect.getValue(context) * 0.01);
  if (strength <= 0) return blur(std::move(image), r, a, mode);
  // Light blur: bright parts spread further in an exponential space.
  const float base = static_cast<float>(strength) * 0.15f + 1;
  const auto lock = Passes::lock();
  auto encoded = Passes::expEncode(*image, base);
  image.reset();
  auto blurred = blur(std::move(encoded), r, a, mode);
  return Passes::logDecode(*blurred, base);
}

}  // namespace Effect
