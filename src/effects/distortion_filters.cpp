#include "effects/distortion_filters.h"

#include <algorithm>
#include <cmath>

#include "edit/edit_service.h"
#include "effects/blur_filter.h"
#include "effects/filter_passes.h"
#include "effects/object_time.h"
#include "media/neighbours.h"
#include "system/hash_random.h"

namespace Effect {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sampler entries: linear with a transparent border, linear clamped,
// mirrored in x with a transparent border in y, point clamped.
constexpr std::size_t kLinearBorder = 0, kLinearClamp = 1, kMirrorX = 4, kPointClamp = 6;

struct DisplacementConstant {
  float offset[2], len[2], inverseMaskSize[2];
  float angleS, angleC;
  std::int32_t type;
  float unused[3];
};
static_assert(sizeof(DisplacementConstant) == 48);

struct PolarConstant {
  float rsize, offset, pix, pia, pio, kx, ky;
  float unused;
};

struct RippleConstant {
  float center[2], multiply[2];
  float offset;
  std::int32_t rippleNum, interval, amplifier;
};

struct RasterConstant {
  std::int32_t type;
  float length, cycle, PI2divideRange, divideRange;
  float unused[3];
};

}  // namespace

// Ripple.

RippleFilter::CommonResource::CommonResource() : OnePassResource("ripple", sizeof(RippleConstant)) {}

std::unique_ptr<Media::ResourceBuffer> RippleFilter::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  RippleConstant k{};
  k.center[0] = static_cast<float>(image->width / 2.0 + centerX.getValue(context));
  k.center[1] = static_cast<float>(image->height / 2.0 + centerY.getValue(context));
  k.multiply[0] = static_cast<float>(1 / (2 * width.getValue(context)));
  k.multiply[1] = static_cast<float>(height.getValue(context) / 2);
  k.offset = static_cast<float>(secondsFromStart(context) * speed.getValue(context));
  k.interval = interval.value + 1;
  k.rippleNum = k.interval * count.value;
  k.amplifier = k.interval * amplify.value;
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  Passes::bindSampler(kLinearBorder);
  return Passes::drawNew(common->shader, *image, image->width, image->height, &common->constant0);
}

// Raster.

RasterFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<RasterConstant>()) {
  Passes::load(horizontal, "raster_horizontal");
  Passes::load(vertical, "raster_vertical");
  Passes::load(horizontalRandom, "raster_horizontal_random");
  Passes::load(verticalRandom, "raster_vertical_random");
}

std::unique_ptr<Media::ResourceBuffer> RasterFilter::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  const std::int32_t a = roundToInt32(width.getValue(context)), l = roundToInt32(height.getValue(context));
  if (a <= 0 || l <= 0 || !Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const Media::LookupTables* tables = Media::neighbours().lookupTables;
  const bool random = randomAmplitude.value;
  if (random && (tables == nullptr || !tables->smoothNoise)) return image;
  const bool columns = this->vertical.value;
  const std::int32_t o = static_cast<std::int32_t>(columns ? image->width : image->height);
  RasterConstant k{};
  k.type = random ? 1 : 0;
  k.length = static_cast<float>(a);
  k.PI2divideRange = static_cast<float>(2 * kPi / l);
  k.divideRange = 1.0f / static_cast<float>(l);
  k.cycle = static_cast<float>(secondsFromStart(context) * cycle.getValue(context) * l + l * (o / l + 1) - o / 2.0);
  const std::uint32_t w = image->width + (columns ? 0 : 2 * a), h = image->height + (columns ? 2 * a : 0);
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  auto out = Passes::makeImage(w, h);
  if (!random) {
    (columns ? common->vertical : common->horizontal).drawInputConstant(*out, *image, &common->constant0);
  } else {
    (columns ? common->verticalRandom : common->horizontalRandom)
        .drawTwoInputsConstant(*out, *image, tables->smoothNoise(), &common->constant0);
  }
  return out;
}

// Polar transform.

PolarFilter::CommonResource::CommonResource() : OnePassResource("polar", sizeof(PolarConstant)) {}

std::unique_ptr<Media::ResourceBuffer> PolarFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const double w = image->width, h = image->height, hole = centerWidth.getValue(context);
  const double r = zoom.getValue(context) / 100 * (w + h) / kPi + hole;
  double rot = rotation.getValue(context);
  while (rot < 0) rot += 360;
  const double pia = swirl.getValue(context) * 2 * kPi / (r - hole);
  PolarConstant k{};
  k.rsize = static_cast<float>(r);
  k.offset = static_cast<float>(hole);
  k.pix = static_cast<float>(rot * 2 * kPi / 360 + 3.5 * kPi);
  k.pia = static_cast<float>(pia);
  k.pio = static_cast<float>(std::min(std::fabs(pia * w * 2 * std::sqrt(2.0) / (2 * kPi)), w));
  k.kx = static_cast<float>(w / (2 * kPi));
  k.ky = static_cast<float>((h + hole) / r);
  context.cx = 0, context.cy = 0;
  const auto side = static_cast<std::uint32_t>(std::ceil(2 * r));
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  Passes::bindSampler(kMirrorX);
  return Passes::drawNew(common->shader, *image, side, side, &common->constant0);
}

// Displacement map.

DisplacementFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<DisplacementConstant>()) {
  Passes::load(move, "displacement_move");
  Passes::load(rotate, "displacement_rotate");
}

void DisplacementFilter::prepareVideo(Render::RenderObject& context) { map.prepareMask(context); }

bool DisplacementFilter::notifyEvent(NotifyEvent& event) {
  if (event.code == 1 && event.section != nullptr) {
    event.section->settingsRebuild = true;
    event.section->timeWindow = true;
    event.section->colorWindow = true;
    event.section->textWindow = true;
  }
  return false;
}

void DisplacementFilter::updateItemState() {
  moveX.hasRow = moveY.hasRow = method.value == 0;
  scale.hasRow = scaleAspect.hasRow = method.value == 1;
  turn.hasRow = method.value == 2;
}

namespace {

// 2 ÷ (t + 1) - 2 for growth, -2t for shrinking: the factor of the
// sampling offset that scales by 1 + t under a white map.
float scaleLength(double t) { return static_cast<float>(t > 0 ? 2 / (t + 1) - 2 : -2 * t); }

}  // namespace

std::unique_ptr<Media::ResourceBuffer> DisplacementFilter::filterVideo(Render::RenderObject& context,
                                                                       std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  const std::int32_t n = roundToInt32(size.getValue(context));
  const double a = aspect.getValue(context) / 100;
  if (n <= 0 || (!fitToImage.value && (a <= -1 || a >= 1))) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::shared_ptr<Media::ResourceBuffer> made = map.getMaskBuffer(context, n, n);
  if (!made || !made->texture || made->width == 0 || made->height == 0) return image;
  const double v = static_cast<double>(n) / std::max(made->width, made->height);
  const auto lock = Passes::lock();
  std::unique_ptr<Media::ResourceBuffer> picture = made->clone();
  const std::int32_t r = roundToInt32(blur.getValue(context));
  if (r > 0) picture = blurPrototype().blur(std::move(picture), r, 0, BokashiFilter::BlurMode::Expand);
  double b = image->width, c = image->height;
  if (!fitToImage.value) {
    b = picture->width * v;
    c = picture->height * v;
    if (a > 0) b *= 1 - a;
    if (a < 0) c *= 1 + a;
  }
  DisplacementConstant k{};
  k.offset[0] = static_cast<float>(-(image->width / 2.0) - x.getValue(context));
  k.offset[1] = static_cast<float>(-(image->height / 2.0) - y.getValue(context));
  k.inverseMaskSize[0] = static_cast<float>(1 / b);
  k.inverseMaskSize[1] = static_cast<float>(1 / c);
  const double turnAngle = rotation.getValue(context) * kPi / 180;
  k.angleS = static_cast<float>(std::sin(turnAngle));
  k.angleC = static_cast<float>(std::cos(turnAngle));
  k.type = method.value;
  if (method.value == 0) {
    k.len[0] = static_cast<float>(moveX.getValue(context) * 2);
    k.len[1] = static_cast<float>(moveY.getValue(context) * 2);
  } else if (method.value == 1) {
    const double s = scale.getValue(context) / 100, q = scaleAspect.getValue(context) / 100;
    k.len[0] = scaleLength(q > 0 ? s * (1 - q) : s);
    k.len[1] = scaleLength(q < 0 ? s * (1 + q) : s);
  } else {
    k.len[0] = static_cast<float>(turn.getValue(context) / 100 * (-4 * kPi));
  }
  Passes::upload(common->constant0, k);
  Passes::bindSampler(kLinearBorder);
  auto out = Passes::makeImage(image->width, image->height);
  (method.value == 2 ? common->rotate : common->move).drawTwoInputsConstant(*out, *image, *picture, &common->constant0);
  return out;
}

// Resize.

std::unique_ptr<Media::ResourceBuffer> ResizeFilter::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  const double f = zoom.getValue(context) / 100;
  const double w = image->width, h = image->height;
  double bx = x.getValue(context) / 100, by = y.getValue(context) / 100;
  if (inPixels.value) bx = roundToInt32(x.getValue(context)) / w, by = roundToInt32(y.getValue(context)) / h;
  const double sx = f * bx, sy = f * by;
  if (sx == 1 && sy == 1) return image;
  if (sx <= 0 || sy <= 0) return nullptr;
  const double newWidth = std::round(w * sx), newHeight = std::round(h * sy);
  if (newWidth < 1 || newHeight < 1) return nullptr;
  const auto lock = Passes::lock();
  Resource::ShaderList& shaders = Passes::shaders();
  const auto out = static_cast<std::uint32_t>(newWidth), outHeight = static_cast<std::uint32_t>(newHeight);
  if (nearest.value) {
    Passes::bindSampler(kPointClamp);
    return Passes::drawNew(shaders.sampleUv, *image, out, outHeight, nullptr);
  }
  Passes::bindSampler(kLinearClamp);
  // A cut image keeps the middle of the picture as asked.
  auto resized = Passes::makeImage(out, outHeight);
  const float k[4] = {static_cast<float>(1 / sx), static_cast<float>(1 / sy), static_cast<float>(resized->cutX),
                      static_cast<float>(resized->cutY)};
  shaders.resize.drawInputConstant(*resized, *image, &Passes::constant16(k));
  return resized;
}

// Quake.

std::unique_ptr<Media::ResourceBuffer> QuakeFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  const std::int32_t p = roundToInt32(period.getValue(context));
  if (p <= 0) return image;
  const double perFrame = secondsPerFrame(context);
  const double elapsed = perFrame > 0 ? secondsFromStart(context)
                                      : context.framePosition - (context.object ? context.object->start : 0);
  const double unit = perFrame > 0 ? perFrame : 1;
  const auto amplitudeX = static_cast<float>(x.getValue(context)), amplitudeY = static_cast<float>(y.getValue(context));
  const auto amplitudeZ = static_cast<float>(z.getValue(context));
  // The seed of this object: its frames, division index and layer.
  const auto start = static_cast<std::uint32_t>(context.object ? context.object->start : 0);
  const auto end = static_cast<std::uint32_t>(context.object ? context.object->end : 0);
  const std::uint32_t base = ((((end << 4) ^ static_cast<std::uint32_t>(context.index)) << 4) ^ start) << 8;
  float dx = 0, dy = 0, dz = 0;
  for (std::int32_t octave = 0, pk = p; pk > 0 && (octave == 0 || complex.value); ++octave, pk /= 2) {
    const double t = elapsed / (pk * unit);
    const auto whole = static_cast<std::int64_t>(std::trunc(t));
    float theta = static_cast<float>(kPi) * static_cast<float>(t - static_cast<double>(whole));
    if (whole % 2 != 0) theta += static_cast<float>(kPi);
    const float o = pk == 1 ? std::cos(theta) : std::sin(theta);
    float ux = 1, uy = 1, uz = 1;
    if (randomStrength.value) {
      const std::uint32_t seed = base ^ (3571u * static_cast<std::uint32_t>(octave)) ^
                                 static_cast<std::uint32_t>(context.layer);
      System::HashRandom random(0);
      random.state = System::HashRandom::hash(static_cast<std::int32_t>(seed), static_cast<std::int32_t>(whole));
      uz = random.drawUniform(), uy = random.drawUniform(), ux = random.drawUniform();
    }
    const float weight = 1.0f / static_cast<float>(1 << octave);
    dx += ux * o * amplitudeX * weight;
    dy += uy * o * amplitudeY * weight;
    dz += uz * o * amplitudeZ * weight;
  }
  context.ox += dx, context.oy += dy, context.oz += dz;
  return image;
}

}  // namespace Effect
