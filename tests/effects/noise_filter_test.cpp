// The noise filter on the software device against a CPU reference of its
// value noise over the same lookup tables, within 5e-3 per component (2e-2
// for the ramp table's linear samples); the pattern follows the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/noise_filter.h"
#include "filter_fixture.h"
#include "system/hash_random.h"

namespace EffectsTesting {
namespace {

constexpr float kPi = 3.14159265f;

struct NoiseSettings {
  std::int32_t type = 0, mode = 0, seed = 0;
  float level = 1, limit = 0, cycleX = 1, cycleY = 1, speedX = 0, speedY = 0, change = 0;
  double seconds = 0;
};

class NoiseReference {
 public:
  NoiseReference(const std::vector<float>& smooth, const std::vector<float>& ramp) : smooth_(smooth), ramp_(ramp) {}

  // The alpha factor at the pixel.
  float alpha(const NoiseSettings& s, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) const {
    System::HashRandom random(s.seed);
    const float r1 = random.drawUniform(), r2 = random.drawUniform();
    const auto t = static_cast<float>(s.seconds);
    const float accelerate = s.change * t * 3;
    const float ox = s.speedX * t * 30 + r1 * 256 - static_cast<float>(width) * s.cycleX / 2;
    const float oy = s.speedY * t * 30 + r2 * 256 - static_cast<float>(height) * s.cycleY / 2;
    std::array<float, 3> p{static_cast<float>(x) * s.cycleX + ox, static_cast<float>(y) * s.cycleY + oy, accelerate};
    const float v = pattern(s, p);
    return s.level > 1 ? (2 - s.level) * v : 1 - s.level * (1 - v);
  }

 private:
  float lattice(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return smooth_[static_cast<std::size_t>((y + 79 * z) & 255) * 256 + static_cast<std::size_t>((x + 79 * z) & 255)];
  }
  float valueNoise(const std::array<float, 3>& p) const {
    std::int32_t i[3];
    float w[3];
    for (int k = 0; k < 3; ++k) {
      const float cell = std::floor(p[k]);
      i[k] = static_cast<std::int32_t>(cell);
      w[k] = (1 - std::cos(kPi * (p[k] - cell))) * 0.5f;
    }
    const auto lerp = [](float a, float b, float f) { return a + (b - a) * f; };
    float z[2];
    for (int dz = 0; dz < 2; ++dz) {
      const float top = lerp(lattice(i[0], i[1], i[2] + dz), lattice(i[0] + 1, i[1], i[2] + dz), w[0]);
      const float bottom = lerp(lattice(i[0], i[1] + 1, i[2] + dz), lattice(i[0] + 1, i[1] + 1, i[2] + dz), w[0]);
      z[dz] = lerp(top, bottom, w[1]);
    }
    return lerp(z[0], z[1], w[2]);
  }
  float rampAt(float x, float y) const {
    const float fx = x - 0.5f, fy = y - 0.5f;
    const auto x0 = static_cast<std::int32_t>(std::floor(fx)), y0 = static_cast<std::int32_t>(std::floor(fy));
    const float wx = fx - static_cast<float>(x0), wy = fy - static_cast<float>(y0);
    const auto at = [&](std::int32_t i, std::int32_t j) {
      return ramp_[static_cast<std::size_t>(j & 255) * 256 + static_cast<std::size_t>(i & 255)];
    };
    return (at(x0, y0) * (1 - wx) + at(x0 + 1, y0) * wx) * (1 - wy) + (at(x0, y0 + 1) * (1 - wx) + at(x0 + 1, y0 + 1) * wx) * wy;
  }
  float pattern(const NoiseSettings& s, std::array<float, 3> p) const {
    if (s.type == 3) {
      const float z = p[2] * 10, z0 = std::floor(z);
      const float v0 = rampAt(p[0] + 79 * z0 + 0.5f, p[1] + 79 * z0 + 0.5f);
      const float v1 = rampAt(p[0] + 79 * (z0 + 1) + 0.5f, p[1] + 79 * (z0 + 1) + 0.5f);
      return std::clamp(v0 + (v1 - v0) * (z - z0) - s.limit, 0.0f, 1.0f);
    }
    const bool magnitude = s.type == 1 || s.type == 2 || s.type == 4;
    const float firstX = p[0], step[3] = {0.02734375f, 0.06640625f, 0.12109375f};
    float acc = 0;
    for (int octave = 0; octave < 6; ++octave) {
      const float n = valueNoise(p);
      acc = acc * 0.5f + (magnitude ? std::fabs(n) : n);
      for (int k = 0; k < 3; ++k) p[k] = p[k] * 0.5f + step[k];
    }
    const float values[] = {acc + 0.5f, 1 - 2 * acc, 2 * acc, 0,
                            0.5f + 0.5f * std::sin(4 * kPi * (firstX / 256 + 0.5f - acc)),
                            0.5f + 0.5f * std::sin(2 * kPi * std::sin(8 * kPi * acc))};
    return std::clamp((values[s.type] - s.limit) / (1 - s.limit), 0.0f, 1.0f);
  }

  const std::vector<float>& smooth_;
  const std::vector<float>& ramp_;
};

Picture colours() {
  return makePicture(16, 12, [](std::int32_t x, std::int32_t y) {
    const float a = y == 5 ? 0.5f : 1.0f;
    return Rgba4{0.06f * static_cast<float>(x) * a, 0.08f * static_cast<float>(y) * a, 0.7f * a, a};
  });
}

class NoiseFilterTest : public FilterTestOf<Effect::NoiseFilter> {
 protected:
  void SetUp() override {
    FilterTestOf::SetUp();
    tables_.emplace();
    context_.scene = std::make_shared<Effect::SceneTiming>();  // 30 frames per second
    context_.object = std::make_shared<Effect::ObjectTiming>();
    context_.object->end = 299;
    filter_ = make<Effect::NoiseFilter>();
  }
  void TearDown() override {
    filter_.reset();
    tables_.reset();
    FilterTestOf::TearDown();
  }
  Picture run(const NoiseSettings& s, const Picture& p) {
    filter_->type.value = s.type, filter_->blend.value = s.mode, filter_->seed.value = s.seed;
    filter_->strength.setValue(s.level * 100, 0), filter_->threshold.setValue(s.limit * 100, 0);
    filter_->cycleX.setValue(s.cycleX, 0), filter_->cycleY.setValue(s.cycleY, 0);
    filter_->speedX.setValue(s.speedX, 0), filter_->speedY.setValue(s.speedY, 0);
    filter_->changeSpeed.setValue(s.change, 0);
    context_.frame = static_cast<std::int32_t>(s.seconds * 30);
    context_.framePosition = s.seconds * 30;
    auto image = upload(p);
    const Media::ResourceBuffer* original = image.get();
    auto out = filter_->filterVideo(context_, std::move(image));
    EXPECT_EQ(out.get(), original);  // in place
    return read(*out);
  }
  std::optional<LookupTablesInstalled> tables_;
  std::shared_ptr<Effect::NoiseFilter> filter_;
};

TEST_F(NoiseFilterTest, NoiseFollowsItsValueNoiseForEveryType) {
  const std::vector<float> smooth = tableValues(tables_->noise.get()), ramp = tableValues(tables_->ramp.get());
  const NoiseReference reference(smooth, ramp);
  const Picture p = read(*upload(colours()));
  std::vector<NoiseSettings> cases;
  for (std::int32_t type = 0; type < 6; ++type) {
    NoiseSettings s;
    s.type = type, s.seed = type * 7, s.cycleX = 0.7f + 0.3f * static_cast<float>(type), s.cycleY = 1.3f;
    cases.push_back(s);
    s.mode = 1, s.limit = 0.5f, s.level = 1.5f, s.speedX = 40, s.speedY = -25, s.change = 3, s.seconds = 0.4;
    cases.push_back(s);
  }
  NoiseSettings soft;
  soft.level = 0.4f, soft.cycleX = 4, soft.cycleY = 0.25f, soft.change = 10, soft.seconds = 1.5;
  cases.push_back(soft);
  for (const NoiseSettings& s : cases) {
    SCOPED_TRACE(testing::Message() << "type " << s.type << " mode " << s.mode << " limit " << s.limit);
    const Picture expected = makePicture(p.width, p.height, [&](std::int32_t x, std::int32_t y) {
      const float a = reference.alpha(s, p.width, p.height, x, y);
      Rgba4 c = texelOf(p, x, y);
      for (int k = 0; k < (s.mode == 0 ? 4 : 3); ++k) c[k] *= a;
      return c;
    });
    expectPicture(run(s, p), expected, s.type == 3 ? 2e-2f : 5e-3f);
  }
}

TEST_F(NoiseFilterTest, StrengthAndThresholdEnds) {
  const Picture p = read(*upload(colours()));
  NoiseSettings s;
  // Strength 0 changes nothing.
  s.level = 0;
  expectPicture(run(s, p), p, 0);
  // Full strength or threshold: nothing left, or black in the image's shape.
  const Picture none = makePicture(p.width, p.height, [](std::int32_t, std::int32_t) { return Rgba4{0, 0, 0, 0}; });
  const Picture black = makePicture(p.width, p.height, [&](std::int32_t x, std::int32_t y) {
    return Rgba4{0, 0, 0, texelOf(p, x, y)[3]};
  });
  for (const auto& [level, limit] : {std::pair{2.0f, 0.0f}, std::pair{1.0f, 1.0f}}) {
    s.level = level, s.limit = limit;
    s.mode = 0;
    expectPicture(run(s, p), none, 0);
    s.mode = 1;
    expectPicture(run(s, p), black, 1e-3f);
  }
}

TEST_F(NoiseFilterTest, TheSeedDecidesThePattern) {
  const Picture p = read(*upload(colours()));
  NoiseSettings s;
  s.seed = 3;
  const Picture first = run(s, p), again = run(s, p);
  EXPECT_EQ(first.rgba, again.rgba);
  s.seed = 4;
  const Picture other = run(s, p);
  float largest = 0;
  for (std::size_t i = 0; i < first.rgba.size(); ++i) largest = std::max(largest, std::fabs(first.rgba[i] - other.rgba[i]));
  EXPECT_GT(largest, 0.05f);
  // Without cycles the value is one over the image, moved by the
  // evolution and by the seed.
  s.cycleX = s.cycleY = 0, s.change = 5, s.seconds = 0.2;
  const auto uniform = [&](const Picture& out) {
    for (std::int32_t y = 0; y < p.height; ++y)
      for (std::int32_t x = 0; x < p.width; ++x)
        if (y != 5) {
          EXPECT_NEAR(out.at(x, y)[3], out.at(0, 0)[3], 1e-3) << x << "," << y;
        }
    return out.at(0, 0)[3];
  };
  const float at = uniform(run(s, p));
  s.seconds = 0.6;
  const float later = uniform(run(s, p));
  s.seed = 9;
  const float seeded = uniform(run(s, p));
  EXPECT_GT(std::fabs(at - later), 1e-3f);
  EXPECT_GT(std::fabs(later - seeded), 1e-3f);
}

TEST_F(NoiseFilterTest, WithoutTheTablesTheImagePasses) {
  tables_.reset();
  const Picture p = read(*upload(colours()));
  expectPicture(run(NoiseSettings{}, p), p, 0);
}

}  // namespace
}  // namespace EffectsTesting
