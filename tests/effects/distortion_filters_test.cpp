// The distortion filters on the software device against CPU references of
// their formulas (bilinear samples with the samplers' borders, footprint
// grids), within 5e-3 per component; the quake's offsets exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "edit/edit_service.h"
#include "effects/blur_filter.h"
#include "effects/distortion_filters.h"
#include "filter_fixture.h"
#include "system/hash_random.h"

namespace EffectsTesting {
namespace {

constexpr float kTolerance = 5e-3f;
constexpr float kPi = 3.14159265f;

enum class Address { kBorder, kClamp, kMirror };

Rgba4 fetch(const Picture& p, std::int32_t x, std::int32_t y, Address ax, Address ay) {
  const auto place = [](std::int32_t i, std::int32_t n, Address a) {
    if (a == Address::kClamp) return std::clamp(i, 0, n - 1);
    if (a == Address::kMirror) {
      const std::int32_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return m < n ? m : 2 * n - 1 - m;
    }
    return i;
  };
  return texelOf(p, place(x, p.width, ax), place(y, p.height, ay));
}

// A linear sample at (cx, cy) in pixels.
Rgba4 linear(const Picture& p, float cx, float cy, Address ax = Address::kBorder, Address ay = Address::kBorder) {
  const float fx = cx - 0.5f, fy = cy - 0.5f;
  const auto x0 = static_cast<std::int32_t>(std::floor(fx)), y0 = static_cast<std::int32_t>(std::floor(fy));
  const float wx = fx - static_cast<float>(x0), wy = fy - static_cast<float>(y0);
  Rgba4 out{};
  for (int k = 0; k < 4; ++k) {
    const float top = fetch(p, x0, y0, ax, ay)[k] * (1 - wx) + fetch(p, x0 + 1, y0, ax, ay)[k] * wx;
    const float bottom = fetch(p, x0, y0 + 1, ax, ay)[k] * (1 - wx) + fetch(p, x0 + 1, y0 + 1, ax, ay)[k] * wx;
    out[k] = top * (1 - wy) + bottom * wy;
  }
  return out;
}

std::int32_t steps(float e) { return static_cast<std::int32_t>(std::trunc(std::min(std::fabs(e) * 0.5f + 1.5f, 16.0f))); }

Rgba4 grid(const Picture& p, float cx, float cy, float ex, float ey, std::int32_t nx, std::int32_t ny, Address ax,
           Address ay) {
  const float sx = ex / static_cast<float>(nx), sy = ey / static_cast<float>(ny);
  Rgba4 sum{};
  for (std::int32_t j = 0; j < ny; ++j)
    for (std::int32_t i = 0; i < nx; ++i) {
      const Rgba4 v = linear(p, cx - ex / 2 + sx / 2 + sx * static_cast<float>(i),
                             cy - ey / 2 + sy / 2 + sy * static_cast<float>(j), ax, ay);
      for (int k = 0; k < 4; ++k) sum[k] += v[k];
    }
  for (float& v : sum) v /= static_cast<float>(nx * ny);
  return sum;
}

Rgba4 footprint(const Picture& p, float cx, float cy, float ex, float ey, Address a = Address::kBorder) {
  if (std::fabs(ex) < 1.05f && std::fabs(ey) < 1.05f) return linear(p, cx, cy, a, a);
  return grid(p, cx, cy, ex, ey, steps(ex), steps(ey), a, a);
}

// A smooth opaque picture.
Picture gradient(std::int32_t w, std::int32_t h) {
  return makePicture(w, h, [&](std::int32_t x, std::int32_t y) {
    return Rgba4{static_cast<float>(x) / static_cast<float>(w), static_cast<float>(y) / static_cast<float>(h),
                 0.5f + 0.02f * static_cast<float>((x + y) % 5), 1};
  });
}

class DistortionFiltersTest : public FilterTestOf<Effect::BokashiFilter, Effect::RippleFilter, Effect::RasterFilter,
                                                  Effect::PolarFilter, Effect::DisplacementFilter,
                                                  Effect::ResizeFilter, Effect::QuakeFilter> {
 protected:
  void SetUp() override {
    FilterTestOf::SetUp();
    context_.scene = std::make_shared<Effect::SceneTiming>();  // 30 frames per second
    context_.object = std::make_shared<Effect::ObjectTiming>();
    context_.object->end = 299;
    at(0);
  }
  void at(double frame) {
    context_.frame = static_cast<std::int32_t>(frame);
    context_.framePosition = frame;
  }
  template <typename Filter>
  Picture run(Filter& filter, const Picture& p) {
    auto out = filter.filterVideo(context_, upload(p));
    return out ? read(*out) : Picture{};
  }
  template <typename Filter>
  void expectSameImage(Filter& filter, const Picture& p) {
    auto image = upload(p);
    const Media::ResourceBuffer* original = image.get();
    EXPECT_EQ(filter.filterVideo(context_, std::move(image)).get(), original);
  }
};

TEST_F(DistortionFiltersTest, RippleWavesPullPixelsTowardsTheCentre) {
  auto filter = make<Effect::RippleFilter>();
  const Picture p = read(*upload(gradient(24, 20)));
  struct Case {
    float cx, cy, width, height, speed;
    std::int32_t count, interval, amplify;
    double frame;
  };
  for (const Case& c : {Case{0, 0, 3, 2, 30, 0, 0, 0, 6}, Case{2, -1, 2, 3, 60, 2, 1, 0, 9},
                        Case{0, 0, 2.5f, -2, 45, 0, 0, 3, 12}, Case{-1, 2, 2, 2, 40, 0, 1, -4, 15}}) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.interval << " " << c.amplify);
    filter->centerX.setValue(c.cx, 0), filter->centerY.setValue(c.cy, 0);
    filter->width.setValue(c.width, 0), filter->height.setValue(c.height, 0), filter->speed.setValue(c.speed, 0);
    filter->count.value = c.count, filter->interval.value = c.interval, filter->amplify.value = c.amplify;
    at(c.frame);
    const float cx = 12 + c.cx, cy = 10 + c.cy, mx = 1 / (2 * c.width), my = c.height / 2;
    const float offset = static_cast<float>(c.frame / 30) * c.speed;
    const std::int32_t iv = c.interval + 1, num = iv * c.count, amp = iv * c.amplify;
    std::int32_t moved = 0, kept = 0;
    const Picture expected = makePicture(p.width, p.height, [&](std::int32_t x, std::int32_t y) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float rx = px - cx, ry = py - cy, d = std::hypot(rx, ry);
      if (d == 0) return texelOf(p, x, y);
      const float q = (offset - d) * mx;
      auto k = static_cast<std::int32_t>(std::trunc(q));
      if (q < 0) --k;
      if ((num > 0 && (k < 0 || k >= num)) || k % iv != 0) {
        ++kept;
        return texelOf(p, x, y);
      }
      float s = (std::cos(2 * kPi * (q - static_cast<float>(k))) - 1) * my / d;
      if (amp > 0 && k < amp) s = s * static_cast<float>(k) / static_cast<float>(amp);
      if (amp < 0) s = k < -amp ? -s * (1 - static_cast<float>(k) / static_cast<float>(-amp)) : 0;
      ++moved;
      return linear(p, px + rx * s, py + ry * s);
    });
    expectPicture(run(*filter, p), expected, kTolerance);
    EXPECT_GT(moved, 0);
    if (c.count > 0) {
      EXPECT_GT(kept, 0);  // waves outside 0 ... 3, and the odd ones, stay flat
    }
  }
}

Picture rasterReference(const Picture& in, std::int32_t a, std::int32_t l, float cycle, bool vertical,
                        const std::vector<float>* table) {
  const std::int32_t o = vertical ? in.width : in.height;
  const float shift = static_cast<float>(o / l + 1) * static_cast<float>(l) - static_cast<float>(o) / 2 + cycle;
  const float k2 = 2 * kPi / static_cast<float>(l), inverse = 1 / static_cast<float>(l);
  const auto f = [&](std::int32_t line) {
    const auto at = static_cast<float>(line);
    if (table == nullptr) return std::sin((at + shift) * k2);
    const float weights[3][3] = {{16, 8, 4}, {8, 4, 2}, {4, 2, 1}}, speeds[3] = {1, 0.5f, 0.25f};
    float sum = 0;
    for (int layer = 0; layer < 3; ++layer) {
      const float x = at + shift * speeds[layer];
      for (int j = 0; j < 3; ++j) {
        const auto h = static_cast<float>(1 << j);
        std::int32_t i = (static_cast<std::int32_t>(std::trunc(h * x * inverse)) + 6 * layer + j + 1) % 256;
        if (i < 0) i += 256;
        const std::int32_t tx = layer == 0 ? i : layer == 1 ? j + 7 : i, ty = layer == 0 ? j + 1 : i;
        sum += std::sin(h * x * k2) * (*table)[static_cast<std::size_t>(ty) * 256 + tx] * weights[layer][j];
      }
    }
    return sum / 49;
  };
  return makePicture(in.width + (vertical ? 0 : 2 * a), in.height + (vertical ? 2 * a : 0),
                     [&](std::int32_t x, std::int32_t y) {
                       const std::int32_t line = vertical ? x : y, along = vertical ? y : x;
                       const float f0 = f(line - 1), f1 = f(line + 1), fa = static_cast<float>(a);
                       const std::int32_t first = along - a + static_cast<std::int32_t>(std::trunc(std::min(f0, f1) * fa + 0.5f));
                       const std::int32_t last = along - a + static_cast<std::int32_t>(std::trunc(std::max(f0, f1) * fa + 0.5f));
                       Rgba4 sum{};
                       for (std::int32_t t = first; t <= last; ++t) {
                         const Rgba4 v = vertical ? texelOf(in, x, t) : texelOf(in, t, y);
                         for (int k = 0; k < 4; ++k) sum[k] += v[k];
                       }
                       for (float& v : sum) v /= static_cast<float>(last - first + 1);
                       return sum;
                     });
}

TEST_F(DistortionFiltersTest, RasterShiftsLinesByItsWave) {
  LookupTablesInstalled tables;
  const std::vector<float> noise = tableValues(tables.noise.get());
  auto filter = make<Effect::RasterFilter>();
  const Picture p = read(*upload(gradient(20, 16)));
  struct Case {
    std::int32_t amplitude, wavelength;
    float cycle;
    double frame;
    bool vertical, random;
  };
  for (const Case& c : {Case{3, 12, 1, 0, false, false}, Case{10, 7, 0.5f, 7, true, false},
                        Case{4, 9, -2, 11, false, true}, Case{6, 5, 1.5f, 4, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.amplitude << " " << c.wavelength << " " << c.vertical << c.random);
    filter->width.setValue(c.amplitude, 0), filter->height.setValue(c.wavelength, 0);
    filter->cycle.setValue(c.cycle, 0);
    filter->vertical.value = c.vertical, filter->randomAmplitude.value = c.random;
    at(c.frame);
    const float cycle = static_cast<float>(c.frame / 30 * c.cycle * c.wavelength);
    const Picture out = run(*filter, p);
    EXPECT_EQ(out.width, p.width + (c.vertical ? 0 : 2 * c.amplitude));
    EXPECT_EQ(out.height, p.height + (c.vertical ? 2 * c.amplitude : 0));
    expectPicture(out, rasterReference(p, c.amplitude, c.wavelength, cycle, c.vertical, c.random ? &noise : nullptr),
                  kTolerance);
  }
  // No amplitude or no wavelength: the same image.
  for (const auto& [amplitude, wavelength] : {std::pair{0, 10}, std::pair{5, 0}}) {
    filter->width.setValue(amplitude, 0), filter->height.setValue(wavelength, 0);
    expectSameImage(*filter, p);
  }
  // Random amplitudes without the tables leave the image as it is.
  tables.installed.remove();
  filter->width.setValue(4, 0), filter->height.setValue(9, 0);
  expectSameImage(*filter, p);
}

TEST_F(DistortionFiltersTest, PolarWrapsTheImageRoundADisc) {
  auto filter = make<Effect::PolarFilter>();
  struct Case {
    std::int32_t width, height;
    float hole, zoom, rotation, swirl;
    std::int32_t side;
  };
  for (const Case& c : {Case{100, 100, 0, 100, 0, 0, 128}, Case{24, 16, 4, 150, -30, 0, 0},
                        Case{20, 20, 0, 120, 45, 1.5f, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.hole << " " << c.swirl);
    filter->centerWidth.setValue(c.hole, 0), filter->zoom.setValue(c.zoom, 0);
    filter->rotation.setValue(c.rotation, 0), filter->swirl.setValue(c.swirl, 0);
    const Picture p = read(*upload(gradient(c.width, c.height)));
    const double w = c.width, h = c.height, r = c.zoom / 100.0 * (w + h) / kPi + c.hole;
    double rot = c.rotation;
    while (rot < 0) rot += 360;
    const auto R = static_cast<float>(r), pix = static_cast<float>(rot * 2 * kPi / 360 + 3.5 * kPi);
    const double piaWide = c.swirl * 2 * kPi / (r - c.hole);
    const auto pia = static_cast<float>(piaWide);
    const auto pio = static_cast<float>(std::min(std::fabs(piaWide * w * 2 * std::sqrt(2.0) / (2 * kPi)), w));
    const auto kx = static_cast<float>(w / (2 * kPi)), ky = static_cast<float>((h + c.hole) / r);
    const auto side = static_cast<std::int32_t>(std::ceil(2 * r));
    if (c.side != 0) {
      EXPECT_EQ(side, c.side);
    }
    context_.cx = 5, context_.cy = -3;
    const Picture out = run(*filter, p);
    EXPECT_EQ(context_.cx, 0);
    EXPECT_EQ(context_.cy, 0);
    const Picture expected = makePicture(side, side, [&](std::int32_t x, std::int32_t y) {
      const float dx = static_cast<float>(x) + 0.5f - R, dy = static_cast<float>(y) + 0.5f - R, d = std::hypot(dx, dy);
      float sx = (pix + pia * (R - d) - std::atan2(dy, dx)) * kx;
      sx -= std::floor(sx / static_cast<float>(w)) * static_cast<float>(w);
      const float sy = d * ky - c.hole, width = kx / std::max(d, 1.0f) * 1.41421356f + pio;
      if (width <= 1.05f) return linear(p, sx, sy, Address::kMirror, Address::kBorder);
      return grid(p, sx, sy, width, 1, steps(width), 2, Address::kMirror, Address::kBorder);
    });
    expectPicture(out, expected, 1e-2f);
  }
}

Picture displacementReference(const Picture& in, const Picture& map, float mx, float my, float degrees, float size,
                              std::int32_t method, float lenX, float lenY) {
  const float s = std::sin(degrees * kPi / 180), k = std::cos(degrees * kPi / 180), inverse = 1 / size;
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const float px = static_cast<float>(x) - static_cast<float>(in.width) / 2 - mx;
    const float py = static_cast<float>(y) - static_cast<float>(in.height) / 2 - my;
    const float qx = px + 0.5f, qy = py + 0.5f;
    const float u = ((k * qx + s * qy) - 0.5f) * inverse + 0.5f, v = ((-s * qx + k * qy) - 0.5f) * inverse + 0.5f;
    float d[4][2];
    for (int i = 0; i < 4; ++i) {
      const Rgba4 m = bilinear(map, u + static_cast<float>(i % 2) * inverse, v + static_cast<float>(i / 2) * inverse, false);
      d[i][0] = m[0] - m[3] / 2, d[i][1] = m[1] - m[3] / 2;
    }
    float lo[2], hi[2];
    if (method == 2) {
      lo[0] = lo[1] = 1e30f, hi[0] = hi[1] = -1e30f;
      for (int i = 0; i < 4; ++i) {
        const float a = lenX * d[i][0], cx = px + static_cast<float>(i % 2), cy = py + static_cast<float>(i / 2);
        const float r[2] = {std::cos(a) * cx - std::sin(a) * cy, std::sin(a) * cx + std::cos(a) * cy};
        for (int j = 0; j < 2; ++j) lo[j] = std::min(lo[j], r[j]), hi[j] = std::max(hi[j], r[j]);
      }
      return footprint(in, static_cast<float>(x) + (lo[0] + hi[0]) / 2 - px, static_cast<float>(y) + (lo[1] + hi[1]) / 2 - py,
                       hi[0] - lo[0], hi[1] - lo[1]);
    }
    const float len[2] = {lenX, lenY}, p[2] = {px, py};
    for (int j = 0; j < 2; ++j) {
      lo[j] = std::min({d[0][j], d[1][j], d[2][j], d[3][j]}) * len[j];
      hi[j] = std::max({d[0][j], d[1][j], d[2][j], d[3][j]}) * len[j];
      if (method == 1) lo[j] *= p[j], hi[j] *= p[j];
    }
    return footprint(in, static_cast<float>(x) + 0.5f + (lo[0] + hi[0]) / 2, static_cast<float>(y) + 0.5f + (lo[1] + hi[1]) / 2,
                     hi[0] - lo[0], hi[1] - lo[1]);
  });
}

TEST_F(DistortionFiltersTest, DisplacementMovesScalesAndTurnsByTheMap) {
  BufferMasks masks(context_);
  auto filter = make<Effect::DisplacementFilter>();
  filter->map.setFilePath(L"*m");
  filter->blur.setValue(0, 0);
  filter->size.setValue(16, 0);  // the 8 x 8 map drawn 16 pixels wide
  const Picture p = read(*upload(gradient(24, 20)));
  // Red and green ramps over the map, a transparent corner and a
  // translucent row.
  const Picture map = read(*upload(makePicture(8, 8, [](std::int32_t x, std::int32_t y) {
    if (x < 2 && y < 2) return Rgba4{0, 0, 0, 0};
    const float a = y == 6 ? 0.5f : 1.0f;
    return Rgba4{static_cast<float>(x) / 7 * a, static_cast<float>(y) / 7 * a, 0.3f * a, a};
  })));
  masks.use("m", upload(map));
  struct Case {
    std::int32_t method;
    float amount, aspect, x, y, rotation;
    float lenX, lenY;
  };
  const auto scale = [](float t) { return t > 0 ? 2 / (t + 1) - 2 : -2 * t; };
  for (const Case& c : {Case{0, 3, 0, 0, 0, 0, 6, -4}, Case{0, 2, 0, 2.5f, -1, 30, 4, -8 / 3.0f},
                        Case{1, 100, 0, 0, 0, 0, scale(1), scale(1)}, Case{1, -50, 40, 1, 2, 0, scale(-0.5f * 0.6f), scale(-0.5f)},
                        Case{2, 25, 0, 0, 0, 0, 0.25f * -4 * kPi, 0}, Case{2, -10, 0, -2, 1, -45, -0.1f * -4 * kPi, 0}}) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " " << c.amount << " " << c.aspect);
    filter->method.value = c.method;
    filter->moveX.setValue(c.amount, 0), filter->moveY.setValue(-c.amount * 2 / 3, 0);
    filter->scale.setValue(c.amount, 0), filter->scaleAspect.setValue(c.aspect, 0), filter->turn.setValue(c.amount, 0);
    filter->x.setValue(c.x, 0), filter->y.setValue(c.y, 0), filter->rotation.setValue(c.rotation, 0);
    expectPicture(run(*filter, p), displacementReference(p, map, c.x, c.y, c.rotation, 16, c.method, c.lenX, c.lenY),
                  kTolerance);
  }
  // A transparent map moves nothing; size 0 and a missing map leave the
  // very image.
  masks.use("m", upload(makePicture(8, 8, [](std::int32_t, std::int32_t) { return Rgba4{0, 0, 0, 0}; })));
  filter->method.value = 0, filter->moveX.setValue(20, 0), filter->x.setValue(0, 0), filter->y.setValue(0, 0);
  filter->rotation.setValue(0, 0);
  expectPicture(run(*filter, p), p, kTolerance);
  filter->size.setValue(0, 0);
  expectSameImage(*filter, p);
  filter->size.setValue(16, 0);
  filter->map.setFilePath(L"*nothing");
  expectSameImage(*filter, p);
}

TEST_F(DistortionFiltersTest, DisplacementShowsTheRowsOfItsMethod) {
  auto filter = make<Effect::DisplacementFilter>();
  for (std::int32_t method = 0; method < 3; ++method) {
    filter->method.value = method;
    filter->updateItemState();
    EXPECT_EQ(filter->moveX.hasRow, method == 0);
    EXPECT_EQ(filter->moveY.hasRow, method == 0);
    EXPECT_EQ(filter->scale.hasRow, method == 1);
    EXPECT_EQ(filter->scaleAspect.hasRow, method == 1);
    EXPECT_EQ(filter->turn.hasRow, method == 2);
  }
}

TEST_F(DistortionFiltersTest, ResizeResamplesToTheNewSize) {
  auto filter = make<Effect::ResizeFilter>();
  const Picture p = read(*upload(gradient(12, 10)));
  struct Case {
    float zoom, x, y;
    bool nearest, pixels;
    std::int32_t width, height;
  };
  for (const Case& c : {Case{200, 100, 100, false, false, 24, 20}, Case{50, 100, 100, false, false, 6, 5},
                        Case{100, 150, 30, false, false, 18, 3}, Case{100, 230, 160, true, false, 28, 16},
                        Case{100, 7, 25, false, true, 7, 25}, Case{100, 1, 1, false, true, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.x << " " << c.y << " " << c.nearest << c.pixels);
    filter->zoom.setValue(c.zoom, 0), filter->x.setValue(c.x, 0), filter->y.setValue(c.y, 0);
    filter->nearest.value = c.nearest, filter->inPixels.value = c.pixels;
    const Picture out = run(*filter, p);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    const float f = c.zoom / 100;
    const float sx = f * (c.pixels ? c.x / 12 : c.x / 100), sy = f * (c.pixels ? c.y / 10 : c.y / 100);
    const Picture expected = makePicture(c.width, c.height, [&](std::int32_t x, std::int32_t y) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      if (c.nearest) {
        return texelOf(p, static_cast<std::int32_t>(px / static_cast<float>(c.width) * 12),
                       static_cast<std::int32_t>(py / static_cast<float>(c.height) * 10));
      }
      return footprint(p, px / sx, py / sy, 1 / sx, 1 / sy, Address::kClamp);
    });
    expectPicture(out, expected, kTolerance);
  }
  // 100 percent is the same image; a scale of 0 or a side below one pixel
  // leaves no image.
  filter->zoom.setValue(100, 0), filter->x.setValue(100, 0), filter->y.setValue(100, 0), filter->inPixels.value = false;
  expectSameImage(*filter, p);
  for (const auto& [zoom, y] : {std::pair{0.0, 100.0}, std::pair{100.0, 4.0}}) {
    filter->zoom.setValue(zoom, 0), filter->y.setValue(y, 0);
    EXPECT_EQ(filter->filterVideo(context_, upload(p)), nullptr);
  }
}

// The quake's offset on one axis by its formula.
struct Shake {
  float x, y, z;
};
Shake quakeReference(double frame, std::int32_t start, std::int32_t end, std::int32_t layer, std::int32_t period,
                     bool random, bool complex, float ax, float ay, float az) {
  Shake s{0, 0, 0};
  for (std::int32_t k = 0, pk = period; pk > 0 && (k == 0 || complex); ++k, pk /= 2) {
    const double t = (frame - start) / 30 / (pk / 30.0);
    const auto n = static_cast<std::int64_t>(std::trunc(t));
    float theta = kPi * static_cast<float>(t - static_cast<double>(n));
    if (n % 2 != 0) theta += kPi;
    const float o = pk == 1 ? std::cos(theta) : std::sin(theta);
    float u[3] = {1, 1, 1};
    if (random) {
      const std::uint32_t seed = ((((static_cast<std::uint32_t>(end) << 4) ^ 0u) << 4 ^ static_cast<std::uint32_t>(start)) << 8) ^
                                 (3571u * static_cast<std::uint32_t>(k)) ^ static_cast<std::uint32_t>(layer);
      std::uint64_t state = System::HashRandom::hash(static_cast<std::int32_t>(seed), static_cast<std::int32_t>(n));
      for (float& v : u) v = System::HashRandom::uniform(state = System::HashRandom::next(state));
    }
    const float w = 1.0f / static_cast<float>(1 << k);
    s.z += u[0] * o * az * w, s.y += u[1] * o * ay * w, s.x += u[2] * o * ax * w;
  }
  return s;
}

TEST_F(DistortionFiltersTest, QuakeShakesTheObjectReproducibly) {
  auto filter = make<Effect::QuakeFilter>();
  filter->x.setValue(10, 0), filter->y.setValue(-6, 0), filter->z.setValue(4, 0);
  context_.object->start = 3, context_.object->end = 90;
  const auto shake = [&](double frame, std::int32_t layer) {
    at(frame);
    context_.layer = layer;
    context_.ox = context_.oy = context_.oz = 0;
    auto image = upload(gradient(2, 2));
    const Media::ResourceBuffer* original = image.get();
    EXPECT_EQ(filter->filterVideo(context_, std::move(image)).get(), original);
    return Shake{context_.ox, context_.oy, context_.oz};
  };
  struct Case {
    std::int32_t period;
    bool random, complex;
  };
  for (const Case& c : {Case{1, false, false}, Case{4, false, false}, Case{1, true, false}, Case{6, true, true},
                        Case{5, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.period << " " << c.random << c.complex);
    filter->period.setValue(c.period, 0), filter->randomStrength.value = c.random, filter->complex.value = c.complex;
    for (const double frame : {3.0, 4.0, 5.0, 9.5, 20.0}) {
      const Shake got = shake(frame, 2);
      const Shake want = quakeReference(frame, 3, 90, 2, c.period, c.random, c.complex, 10, -6, 4);
      EXPECT_NEAR(got.x, want.x, 1e-4) << frame;
      EXPECT_NEAR(got.y, want.y, 1e-4) << frame;
      EXPECT_NEAR(got.z, want.z, 1e-4) << frame;
    }
  }
  // Period 1 swings to the other side every frame.
  filter->period.setValue(1, 0), filter->randomStrength.value = false, filter->complex.value = false;
  EXPECT_FLOAT_EQ(shake(3, 0).x, 10);
  EXPECT_FLOAT_EQ(shake(4, 0).x, -10);
  // In random mode another layer shakes differently, the same one alike.
  filter->randomStrength.value = true;
  EXPECT_EQ(shake(7, 1).x, shake(7, 1).x);
  EXPECT_NE(shake(7, 1).x, shake(7, 2).x);
}

}  // namespace
}  // namespace EffectsTesting
