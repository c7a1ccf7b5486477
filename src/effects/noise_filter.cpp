#include "effects/noise_filter.h"

#include "effects/filter_passes.h"
#include "effects/object_time.h"
#include "media/neighbours.h"
#include "system/hash_random.h"

namespace Effect {

namespace {

// Blend entries: colour and alpha times the output alpha; colour alone
// times it; the source inside the destination's shape.
constexpr std::size_t kMultiplyAlpha = 7, kMultiplyColor = 16, kInsideDestination = 14;
// Sampler entry: linear, wrapping.
constexpr std::size_t kWrap = 2;

struct NoiseConstant {
  float step[3];
  std::int32_t type;
  float offset[2], cycle[2];
  float accelerate, level, limit, limitRatio;
};
static_assert(sizeof(NoiseConstant) == 48);

}  // namespace

NoiseFilter::CommonResource::CommonResource() : OnePassResource("noise", sizeof(NoiseConstant)) {}

std::unique_ptr<Media::ResourceBuffer> NoiseFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  const auto level = static_cast<float>(strength.getValue(context) / 100);
  const auto limit = static_cast<float>(threshold.getValue(context) / 100);
  if (level <= 0 || !Passes::drawable(image)) return image;
  const bool brightness = blend.value == 1;
  if (level >= 2 || limit >= 1) {
    // No noise anywhere: nothing left, or black in the image's shape.
    const auto lock = Passes::lock();
    if (brightness) {
      Passes::solidColor(*image, {0, 0, 0, 1}, kInsideDestination);
    } else {
      const float none[4] = {0, 0, 0, 0};
      image->clear(none);
    }
    return image;
  }
  const Media::LookupTables* tables = Media::neighbours().lookupTables;
  const bool ramp = type.value == 3;
  if (tables == nullptr || !(ramp ? tables->shuffledRamp : tables->smoothNoise)) return image;
  if (!common) createResource();
  if (!common) return image;
  const double t = secondsFromStart(context);
  System::HashRandom random(seed.value);
  const float r1 = random.drawUniform(), r2 = random.drawUniform();
  NoiseConstant k{};
  k.step[0] = 0.02734375f, k.step[1] = 0.06640625f, k.step[2] = 0.12109375f;
  k.type = type.value;
  k.level = level;
  k.limit = limit;
  k.limitRatio = 1 / (1 - limit);
  const double cx = cycleX.getValue(context), cy = cycleY.getValue(context);
  k.cycle[0] = static_cast<float>(cx), k.cycle[1] = static_cast<float>(cy);
  k.accelerate = static_cast<float>(changeSpeed.getValue(context) * t * 3);
  k.offset[0] = static_cast<float>(speedX.getValue(context) * t * 30 + r1 * 256.0 - image->width * cx / 2);
  k.offset[1] = static_cast<float>(speedY.getValue(context) * t * 30 + r2 * 256.0 - image->height * cy / 2);
  Media::ResourceBuffer& table = ramp ? tables->shuffledRamp() : tables->smoothNoise();
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  Passes::bindSampler(kWrap);
  common->shader.drawInputConstant(*image, table, &common->constant0,
                                   Passes::blend(brightness ? kMultiplyColor : kMultiplyAlpha));
  return image;
}

}  // namespace Effect
