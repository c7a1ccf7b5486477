#include "filter_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "media/direct2d_service.h"
#include "media/image_service.h"
#include "media/neighbours.h"
#include "system/file_name.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {

namespace {

using TestSupport::builtinRow;
constexpr Effect::BuiltinEffect kFilterRows[] = {
    builtinRow<Effect::BokashiFilter>(),   builtinRow<Effect::BlurFilter>(), builtinRow<Effect::BlurDirectionFilter>(),
    builtinRow<Effect::BorderBlurFilter>(), builtinRow<Effect::GlowFilter>(), builtinRow<Effect::BloomFilter>(),
    builtinRow<Effect::FlashFilter>(),      builtinRow<Effect::BorderFilter>(), builtinRow<Effect::DropShadowFilter>(),
    builtinRow<Effect::MosaicFilter>(),    builtinRow<Effect::NoiseReductionFilter>(), builtinRow<Effect::BevelFilter>(),
    builtinRow<Effect::EdgeFilter>(),      builtinRow<Effect::ShapeFilter>(),          builtinRow<Effect::LightFilter>(),
    builtinRow<Effect::DiffusionFilter>(),  builtinRow<Effect::BokehFilter>(),
    builtinRow<Effect::ClipFilter>(),      builtinRow<Effect::LineClipFilter>(),       builtinRow<Effect::AngleClipFilter>(),
    builtinRow<Effect::MaskFilter>(),      builtinRow<Effect::FadeFilter>(),           builtinRow<Effect::WipeFilter>(),
    builtinRow<Effect::DeinterlaceFilter>()};
std::span<const Effect::BuiltinEffect> filterRows() { return kFilterRows; }

std::optional<DrawingLists> g_drawing;

}  // namespace

Rgb toYuv(const Rgb& c) {
  return {0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2], -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2],
          0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]};
}

Rgb fromYuv(const Rgb& y) { return {y[0] + 1.402f * y[2], y[0] - 0.344f * y[1] - 0.714f * y[2], y[0] + 1.772f * y[1]}; }

Picture makePicture(std::int32_t width, std::int32_t height,
                    const std::function<Rgba4(std::int32_t, std::int32_t)>& f) {
  Picture p{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4)};
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const Rgba4 v = f(x, y);
      std::copy(v.begin(), v.end(), p.at(x, y));
    }
  return p;
}

Rgba4 texelOf(const Picture& picture, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {0, 0, 0, 0};
  const float* p = picture.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

Rgba4 edgeTexel(const Picture& picture, std::int32_t x, std::int32_t y, bool clampEdge) {
  if (clampEdge) return texelOf(picture, std::clamp(x, 0, picture.width - 1), std::clamp(y, 0, picture.height - 1));
  return texelOf(picture, x, y);
}

Rgba4 bilinear(const Picture& picture, float u, float v, bool clampEdge) {
  const float x = u * static_cast<float>(picture.width) - 0.5f, y = v * static_cast<float>(picture.height) - 0.5f;
  const auto x0 = static_cast<std::int32_t>(std::floor(x)), y0 = static_cast<std::int32_t>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  Rgba4 out{};
  for (int k = 0; k < 4; ++k) {
    const float top = edgeTexel(picture, x0, y0, clampEdge)[k] * (1 - fx) + edgeTexel(picture, x0 + 1, y0, clampEdge)[k] * fx;
    const float bottom =
        edgeTexel(picture, x0, y0 + 1, clampEdge)[k] * (1 - fx) + edgeTexel(picture, x0 + 1, y0 + 1, clampEdge)[k] * fx;
    out[k] = top * (1 - fy) + bottom * fy;
  }
  return out;
}

Picture onePixel(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [&](std::int32_t x, std::int32_t y) {
    return x == width / 2 && y == height / 2 ? Rgba4{1, 0.75f, 0.5f, 1} : Rgba4{0, 0, 0, 0};
  });
}

Picture colourEdge(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [&](std::int32_t x, std::int32_t) {
    return x < width / 2 ? Rgba4{0.9f, 0.1f, 0.2f, 1} : Rgba4{0.1f, 0.3f, 0.8f, 1};
  });
}

Picture checkerboard(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [](std::int32_t x, std::int32_t y) {
    return (x + y) % 2 ? Rgba4{1, 1, 1, 1} : Rgba4{0, 0, 0, 0.5f};
  });
}

Picture marginRectangle(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [&](std::int32_t x, std::int32_t y) {
    const bool inside = x >= 2 && y >= 2 && x < width - 2 && y < height - 2;
    return inside ? Rgba4{0.5f * (x % 3) * 0.5f, 0.25f, 0.5f, 0.5f + 0.25f * (y % 3)} : Rgba4{0, 0, 0, 0};
  });
}

Picture boxPass(const Picture& in, bool vertical, std::int32_t r, std::int32_t first, std::int32_t grow, int edge) {
  const std::int32_t w = in.width + (vertical ? 0 : grow), h = in.height + (vertical ? grow : 0);
  return makePicture(w, h, [&](std::int32_t x, std::int32_t y) {
    Rgba4 sum{};
    for (std::int32_t i = first; i <= first + 2 * r; ++i) {
      std::int32_t sx = x + (vertical ? 0 : i), sy = y + (vertical ? i : 0);
      if (edge == 1) sx = std::clamp(sx, 0, in.width - 1), sy = std::clamp(sy, 0, in.height - 1);
      const Rgba4 t = texelOf(in, sx, sy);
      for (int k = 0; k < 4; ++k) sum[k] += t[k];
    }
    for (float& v : sum) v /= static_cast<float>(2 * r + 1);
    return sum;
  });
}

Picture referenceBlur(Picture p, std::int32_t rx, std::int32_t ry, Effect::BokashiFilter::BlurMode mode) {
  using Mode = Effect::BokashiFilter::BlurMode;
  const auto run = [&](bool vertical, std::int32_t r) {
    if (r <= 0) return;
    if (mode == Mode::Expand) p = boxPass(p, vertical, r, -2 * r, 2 * r, 0);
    else p = boxPass(p, vertical, r, -r, 0, mode == Mode::KeepClamp ? 1 : 0);
  };
  run(true, ry - ry / 2);
  run(false, rx - rx / 2);
  run(true, ry / 2);
  run(false, rx / 2);
  return p;
}

Picture referenceRadial(const Picture& in, std::int32_t w, std::int32_t h, float offsetX, float offsetY, float cx,
                        float cy, std::int32_t n, float step) {
  return makePicture(w, h, [&](std::int32_t x, std::int32_t y) {
    const float px = static_cast<float>(x) + 0.5f + offsetX, py = static_cast<float>(y) + 0.5f + offsetY;
    const float dx = cx - px, dy = cy - py;
    Rgba4 sum{};
    for (std::int32_t i = 0; i < n; ++i) {
      const Rgba4 t = texelOf(in, static_cast<std::int32_t>(std::floor(px + i * step * dx)),
                              static_cast<std::int32_t>(std::floor(py + i * step * dy)));
      for (int k = 0; k < 4; ++k) sum[k] += t[k];
    }
    for (float& v : sum) v /= static_cast<float>(n);
    return sum;
  });
}

float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Picture multiplied(const Picture& in, float cx, float cy, const std::function<float(float, float)>& f) {
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const float px = static_cast<float>(x) + 0.5f - static_cast<float>(in.width) / 2 - cx;
    const float py = static_cast<float>(y) + 0.5f - static_cast<float>(in.height) / 2 - cy;
    const float a = f(px, py);
    Rgba4 c = texelOf(in, x, y);
    for (float& v : c) v *= a;
    return c;
  });
}

Picture referenceLine(const Picture& in, float angle, std::int32_t width, float cx, float cy, std::int32_t blur) {
  const float a = angle * 0.017453292f, length = static_cast<float>(blur + 1), range = static_cast<float>(width) * 0.5f;
  return multiplied(in, cx, cy, [&](float px, float py) {
    const float d = px * std::sin(a) - py * std::cos(a);
    if (width == 0) return smooth((d + length / 2) / length);
    return smooth((range - std::fabs(d) * (range > 0 ? 1.0f : -1.0f)) / length);
  });
}

Picture expEncoded(const Picture& in, float base) {
  Picture e = in;
  for (std::size_t i = 0; i < e.rgba.size(); ++i)
    if (i % 4 != 3) e.rgba[i] = std::exp(std::clamp(e.rgba[i], 0.0f, 1.0f) * base + 1);
  return e;
}

Picture logDecoded(const Picture& in, float base) {
  Picture d = in;
  for (std::size_t i = 0; i < d.rgba.size(); ++i)
    if (i % 4 != 3) d.rgba[i] = std::max((std::log(d.rgba[i]) - 1) / base, 0.0f);
  return d;
}

FilterTest::Registry::Registry(Rows rows) : installed(Effect::neighbours().builtinEffects, rows) {
  registry.emplace();
}

void FilterTest::SetUp() { useRegistry(&filterRows); }

void FilterTest::TearDown() {
  registry_.reset();
  MediaGpuTest::TearDown();
}

void FilterTest::useRegistry(Rows rows) {
  registry_.reset();
  registry_.emplace(rows);
}

std::unique_ptr<Media::ResourceBuffer> FilterTest::upload(const Picture& picture) {
  return image(static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height), picture.rgba);
}

Picture FilterTest::read(Media::ResourceBuffer& image) {
  return {static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), pixels(*image.texture)};
}

void FilterTest::expectPicture(const Picture& actual, const Picture& expected, float tolerance) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  int misses = 0;
  for (std::int32_t y = 0; y < actual.height; ++y)
    for (std::int32_t x = 0; x < actual.width; ++x)
      for (int k = 0; k < 4; ++k) {
        const float a = actual.at(x, y)[k], e = expected.at(x, y)[k];
        if (std::isfinite(a) && std::fabs(a - e) <= tolerance) continue;
        if (++misses <= 8) ADD_FAILURE() << "pixel " << x << "," << y << " component " << k << ": " << a << " vs " << e;
      }
  EXPECT_EQ(misses, 0);
}

LookupTablesInstalled::LookupTablesInstalled()
    : port{[this]() -> Media::ResourceBuffer& { return ramp.get(); },
           [this]() -> Media::ResourceBuffer& { return noise.get(); }} {
  installed.install(Media::neighbours().lookupTables, &port);
}

std::vector<float> tableValues(Media::ResourceBuffer& table) {
  const auto image = table.readImageAs(Platform::Gpu::FORMAT_R32_FLOAT, false);
  std::vector<float> values(256 * 256);
  for (std::uint32_t y = 0; y < 256; ++y)
    std::memcpy(&values[y * 256], image->row(y), 256 * sizeof(float));
  return values;
}

BufferMasks::BufferMasks(Render::RenderObject& context) {
  installed.install(Effect::neighbours().media, static_cast<Effect::MediaServices*>(&media));
  context.tempBuffers = &buffers;
}

DrawingLists::DrawingLists() {
  System::FileName::initializeVariableList();
  figures.emplace(paths);
  transitions.emplace(paths);
  installed.install(Media::neighbours().drawing, Media::DrawingResources{&strokes, &paths, &*figures, &*transitions});
}

void DrawingFilterTest::SetUpTestSuite() {
  // Start-up order: imaging, Direct2D, Direct3D.
  System::acquire<Media::ImageService>();
  System::acquire<Media::Direct2DService>();
  MediaGpuTest::SetUpTestSuite();
  g_drawing.emplace();
}

void DrawingFilterTest::TearDownTestSuite() {
  g_drawing.reset();
  MediaGpuTest::TearDownTestSuite();
  System::release<Media::Direct2DService>();
  System::release<Media::ImageService>();
}

DrawingLists& DrawingFilterTest::drawing() { return *g_drawing; }

}  // namespace EffectsTesting
