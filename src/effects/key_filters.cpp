#include "effects/key_filters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "effects/filter_passes.h"
#include "media/direct3d_service.h"

namespace Effect {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Blend entry: the image times the output alpha.
constexpr std::size_t kMultiplyAlpha = 7;

struct ChromaKeyConstant {
  float keyH, keyS, lenH, lenS, keyU, keyV;
  std::int32_t range;
  float divie, correct, transparent;
  float unused[2];
};
static_assert(sizeof(ChromaKeyConstant) == 48);

struct ColorKeyConstant {
  float key[3];
  std::int32_t range;
  float len[3];
  float divie;
};
static_assert(sizeof(ColorKeyConstant) == 32);

struct ColorChangeConstant {
  float afterY, afterU, afterV, beforeY, beforeU, beforeV;
  std::int32_t range;
  float divie, correct;
  float unused[3];
};
static_assert(sizeof(ColorChangeConstant) == 48);

// The fixed BT.601 forward set on straight colour.
std::array<float, 3> toYuv(const System::RGBA& c) {
  return {0.299f * c.r + 0.587f * c.g + 0.114f * c.b, -0.169f * c.r - 0.331f * c.g + 0.5f * c.b,
          0.5f * c.r - 0.419f * c.g - 0.081f * c.b};
}

// The erosion radius: 境界補正 rounded, never negative.
std::int32_t erosionOf(const EffectItemNumber& item, const Render::RenderObject& context) {
  return std::max(0, roundToInt32(item.getValue(context)));
}

float divieOf(std::int32_t a) { return 1.0f / static_cast<float>((2 * a + 1) * (2 * a + 1)); }

}  // namespace

// Chroma key.

ChromaKeyFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<ChromaKeyConstant>()) {
  Passes::load(keyMap, "chroma_key_map");
  Passes::load(combine, "chroma_key_combine");
  Passes::load(combineErode, "chroma_key_combine_erode");
}

std::unique_ptr<Media::ResourceBuffer> ChromaKeyFilter::createKeyMap(Media::ResourceBuffer& source,
                                                                     const System::RGBA& key, float hueRange,
                                                                     float saturationRange, std::int32_t erosion,
                                                                     bool correctColor, bool correctTransparency) {
  if (!common) createResource();
  if (!common) return nullptr;
  const std::array<float, 3> yuv = toYuv(key);
  ChromaKeyConstant k{};
  k.keyH = static_cast<float>(std::atan2(yuv[2], yuv[1]) / kPi);
  // A grey key still divides by a saturation.
  k.keyS = std::max(std::sqrt(yuv[1] * yuv[1] + yuv[2] * yuv[2]), 0.001f);
  k.lenH = hueRange / 256;
  k.lenS = saturationRange * k.keyS / 256;
  k.keyU = yuv[1], k.keyV = yuv[2];
  k.range = erosion;
  k.divie = divieOf(erosion);
  k.correct = correctColor ? 1.0f : 0.0f;
  k.transparent = correctTransparency ? 0.0f : 1.0f;
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  return Passes::drawNew(common->keyMap, source, source.width, source.height, &common->constant0);
}

std::unique_ptr<Media::ResourceBuffer> ChromaKeyFilter::filterVideo(Render::RenderObject& context,
                                                                    std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image) || key.unset) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t a = erosionOf(edge, context);
  const auto lock = Passes::lock();
  const auto map = createKeyMap(*image, key.getColor(&context), static_cast<float>(hueRange.getValue(context)),
                                static_cast<float>(saturationRange.getValue(context)), a, correctColor.value,
                                correctTransparency.value);
  auto out = Passes::makeImage(image->width, image->height);
  (a < 1 ? common->combine : common->combineErode).drawTwoInputsConstant(*out, *image, *map, &common->constant0);
  return out;
}

// Colour key.

ColorKeyFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<ColorKeyConstant>()) {
  Passes::load(mask, "color_key_mask");
  Passes::load(erode, "color_key_erode");
}

std::unique_ptr<Media::ResourceBuffer> ColorKeyFilter::filterVideo(Render::RenderObject& context,
                                                                   std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image) || key.unset) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t a = erosionOf(edge, context);
  ColorKeyConstant k{};
  const std::array<float, 3> yuv = toYuv(key.getColor(&context));
  std::copy(yuv.begin(), yuv.end(), k.key);
  k.len[0] = static_cast<float>(luminanceRange.getValue(context) / 4096);
  k.len[1] = k.len[2] = static_cast<float>(chromaRange.getValue(context) / 4096);
  k.range = a;
  k.divie = divieOf(a);
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  const auto keyMask =
      Media::ResourceBuffer::create(image->width, image->height, Media::Direct3DService::Get()->maskFormat);
  common->mask.drawInputConstant(*keyMask, *image, &common->constant0);
  if (a < 1) {
    Passes::shaders().copy.drawInputConstant(*image, *keyMask, nullptr, Passes::blend(kMultiplyAlpha));
  } else {
    common->erode.drawInputConstant(*image, *keyMask, &common->constant0, Passes::blend(kMultiplyAlpha));
  }
  return image;
}

// Luminance key.

LuminanceKeyFilter::CommonResource::CommonResource() { Passes::load(shader, "luminance_key"); }

std::unique_ptr<Media::ResourceBuffer> LuminanceKeyFilter::filterVideo(Render::RenderObject& context,
                                                                       std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const struct {
    std::int32_t type;
    float offset, range;
  } k{mode.value, static_cast<float>(luminance.getValue(context) / 4096),
      static_cast<float>(range.getValue(context) / 4096)};
  const auto lock = Passes::lock();
  return Passes::drawNew(common->shader, *image, image->width, image->height, &Passes::constant16(k));
}

// Colour-range conversion.

ColorChangeFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<ColorChangeConstant>()) {
  Passes::load(plain, "color_change");
  Passes::load(erode, "color_change_erode");
}

std::unique_ptr<Media::ResourceBuffer> ColorChangeFilter::filterVideo(Render::RenderObject& context,
                                                                      std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image) || before.unset || after.unset) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t a = erosionOf(edge, context);
  ChromaKeyFilter& chromaKey = prototypeOf<ChromaKeyFilter>();
  const System::RGBA from = before.getColor(&context);
  const auto lock = Passes::lock();
  const auto map = chromaKey.createKeyMap(*image, from, static_cast<float>(hueRange.getValue(context)),
                                          static_cast<float>(saturationRange.getValue(context)), a, false, false);
  if (!map) return image;
  const std::array<float, 3> b = toYuv(from), t = toYuv(after.getColor(&context));
  ColorChangeConstant k{};
  k.afterY = t[0], k.afterU = t[1], k.afterV = t[2];
  k.beforeY = std::max(b[0], 0.001f), k.beforeU = b[1], k.beforeV = b[2];
  k.range = a;
  k.divie = divieOf(a);
  k.correct = correctColor.value ? 1.0f : 0.0f;
  Passes::upload(common->constant0, k);
  auto out = Passes::makeImage(image->width, image->height);
  (a < 1 ? common->plain : common->erode).drawTwoInputsConstant(*out, *image, *map, &common->constant0);
  return out;
}

}  // namespace Effect
