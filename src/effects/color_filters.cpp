#include "effects/color_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "edit/object.h"
#include "effects/filter_passes.h"

namespace Effect {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CorrectionConstant {
  float brightness, contrast, hue, luminance, chroma;
  std::int32_t processSaturate, processYUV;
  float unused;
};

struct MonochromeConstant {
  float level[4];
  float yuv[3];
  float unused;
};

struct ShiftConstant {
  float inverseSize[2], offset[2], offsetR[2], offsetG[2], offsetB[2];
  float alpha;
  std::int32_t mode;
};

struct GradationConstant {
  float col0[4], col1[4], offset[2], direction[2];
  float range;
  std::int32_t type;
  float unused[2];
};

// The fixed BT.601 forward set.
std::array<float, 3> toYuv(const System::RGBA& c) {
  return {0.299f * c.r + 0.587f * c.g + 0.114f * c.b, -0.169f * c.r - 0.331f * c.g + 0.5f * c.b,
          0.5f * c.r - 0.419f * c.g - 0.081f * c.b};
}

template <typename Resource>
std::unique_ptr<Media::ResourceBuffer> drawSameSize(Resource& common, Media::ResourceBuffer& image,
                                                    const void* constant) {
  const auto lock = Passes::lock();
  Passes::upload(common.constant0, constant);
  return Passes::drawNew(common.shader, image, image.width, image.height, &common.constant0);
}

}  // namespace

// Colour correction.

ColorFilter::CommonResource::CommonResource() : OnePassResource("color_correction", sizeof(CorrectionConstant)) {}

std::unique_ptr<Media::ResourceBuffer> ColorFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  CorrectionConstant k{};
  k.contrast = static_cast<float>(contrast.getValue(context) / 100);
  k.brightness = static_cast<float>((brightness.getValue(context) / 100 - 1.5) * k.contrast + 0.5);
  k.hue = static_cast<float>(hue.getValue(context)) * 0.017453292f;
  k.luminance = static_cast<float>(luminance.getValue(context) / 100);
  k.chroma = static_cast<float>(saturation.getValue(context) / 100);
  k.processSaturate = saturate.value ? 1 : 0;
  k.processYUV = k.hue == 0 && k.luminance == 1 && k.chroma == 1 ? 0 : 1;
  return drawSameSize(*common, *image, &k);
}

// Monochrome.

MonochromeFilter::CommonResource::CommonResource() : OnePassResource("monochrome", sizeof(MonochromeConstant)) {}

std::unique_ptr<Media::ResourceBuffer> MonochromeFilter::filterVideo(Render::RenderObject& context,
                                                                     std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const auto s = static_cast<float>(strength.getValue(context) / 100);
  MonochromeConstant k{{keepLuminance.value ? 0 : s, s, s, 0}, {}, 0};
  const std::array<float, 3> yuv = toYuv(color.getColor(&context));
  std::copy(yuv.begin(), yuv.end(), k.yuv);
  return drawSameSize(*common, *image, &k);
}

// Colour shift.

ColorShiftFilter::CommonResource::CommonResource() : OnePassResource("color_shift", sizeof(ShiftConstant)) {}

std::unique_ptr<Media::ResourceBuffer> ColorShiftFilter::filterVideo(Render::RenderObject& context,
                                                                     std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image) || type.value < 0 || type.value > 5) return image;
  if (!common) createResource();
  if (!common) return image;
  const double a = angle.getValue(context) * kPi / 180, e = shift.getValue(context);
  const double sx = -std::sin(a) * e, sy = std::cos(a) * e;
  // A shift of a fraction still takes a whole pixel of margin.
  const auto u = static_cast<std::uint32_t>(std::ceil(std::fabs(sx) - 0.001));
  const auto t = static_cast<std::uint32_t>(std::ceil(std::fabs(sy) - 0.001));
  const auto w = static_cast<float>(image->width), h = static_cast<float>(image->height);
  ShiftConstant k{};
  k.inverseSize[0] = 1 / w, k.inverseSize[1] = 1 / h;
  k.alpha = static_cast<float>(strength.getValue(context) / 100);
  k.mode = type.value / 3;
  const float d[2] = {static_cast<float>(sx) / w, static_cast<float>(sy) / h};
  // Which channel moves with +d and which with -d.
  float* plus = type.value % 3 == 2 ? k.offsetG : k.offsetR;
  float* minus = type.value % 3 == 0 ? k.offsetG : k.offsetB;
  plus[0] = d[0], plus[1] = d[1];
  minus[0] = -d[0], minus[1] = -d[1];
  const auto lock = Passes::lock();
  auto out = Passes::makeImage(image->width + 2 * u, image->height + 2 * t);
  // From the image as asked: a cut one keeps its middle.
  k.offset[0] = static_cast<float>(std::int64_t{out->cutX} - u);
  k.offset[1] = static_cast<float>(std::int64_t{out->cutY} - t);
  Passes::upload(common->constant0, k);
  Passes::bindSampler(0);
  common->shader.drawInputConstant(*out, *image, &common->constant0);
  return out;
}

// Gradation.

GradationFilter::CommonResource::CommonResource() : OnePassResource("gradation", sizeof(GradationConstant)) {}

std::unique_ptr<Media::ResourceBuffer> GradationFilter::filterVideo(Render::RenderObject& context,
                                                                    std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const double a = angle.getValue(context) * kPi / 180;
  GradationConstant k{};
  const auto setColor = [&](float out[4], const EffectItemColor& item) {
    if (item.unset) return;  // transparent
    const System::RGBA c = item.getColor(&context);
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 1;
  };
  setColor(k.col0, startColor);
  setColor(k.col1, endColor);
  k.offset[0] = -static_cast<float>(image->width / 2.0 + centerX.getValue(context));
  k.offset[1] = -static_cast<float>(image->height / 2.0 + centerY.getValue(context));
  k.direction[0] = static_cast<float>(std::sin(a)), k.direction[1] = static_cast<float>(-std::cos(a));
  k.type = shape.value;
  // A width of 0 is a hard edge, not a division by zero.
  k.range = std::max(static_cast<float>(width.getValue(context)) + (k.type == 0 ? 1.0f : 0.0f), 1e-6f);
  const auto s = static_cast<float>(strength.getValue(context) / 100);
  const std::int32_t mode = blend.value;
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  auto gradient = Passes::drawNew(common->shader, *image, image->width, image->height, &common->constant0);
  Resource::ShaderList& shaders = Passes::shaders();
  if (mode == 0) {
    shaders.copyAlpha.drawInputConstant(*image, *gradient, &Passes::constant16(s), Passes::blend(0));
    return image;
  }
  const auto copy = image->clone();
  const struct {
    std::int32_t blend;
    float alpha;
  } compose{mode, s};
  shaders.blendCompose.drawTwoInputsConstant(*image, *gradient, *copy, &Passes::constant16(compose), Passes::blend(0));
  return image;
}

// Extended colour.

System::Bytes3 ExpandedColorFilter::getColor(const Render::RenderObject& context) const {
  const auto byte = [&](const EffectItemNumber& item) {
    return static_cast<std::uint8_t>(std::clamp(roundToInt32(item.getValue(context)), 0, 255));
  };
  return {byte(red), byte(green), byte(blue)};
}

System::Bytes3 ExpandedColorFilter::getItemColor(const Render::RenderObject& context, const EffectItemColor& item) {
  const System::Bytes3 own{item.red, item.green, item.blue};
  if (!context.currentObject) return own;
  const auto& chain = context.currentObject->effects;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const auto& items = chain[i]->items;
    const auto at = std::find(items.begin(), items.end(), &item);
    if (at == items.end()) continue;
    // The colour items before this one in its effect.
    auto n = std::count_if(items.begin(), at, [](const EffectItem* other) {
      return other->type == kItemColor || other->type == kItemColorOptional;
    });
    // An input's run starts after the effect right after it.
    for (std::size_t j = i + 1 + (chain[i]->kind == kInput ? 1 : 0);
         j < chain.size() && std::wcscmp(chain[j]->name, kName) == 0; ++j) {
      if (n-- > 0) continue;
      const auto* filter = dynamic_cast<const ExpandedColorFilter*>(chain[j].get());
      return filter != nullptr ? filter->getColor(context) : own;
    }
    return own;
  }
  return own;
}

namespace {

class ExtendedColors final : public ColorServices {
 public:
  System::Bytes3 getItemColor(const Render::RenderObject& context, const EffectItemColor& item) override {
    return ExpandedColorFilter::getItemColor(context, item);
  }
};

}  // namespace

ColorServices* extendedColorServices() {
  static ExtendedColors colors;
  return &colors;
}

}  // namespace Effect
