// Every blend entry against its formula, and the sampler entries at the
// edges and outside the image.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "media_fixture.h"

namespace MediaTesting {
namespace {

class StateLists : public MediaGpuTest {};

constexpr std::uint32_t kSide = 4;

struct Rgba {
  float r, g, b, a;
};

// Premultiplied colours on a sixteenth grid (exact in half precision).
std::vector<float> premultiplied(std::uint32_t seed) {
  std::vector<float> out;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    const float a = static_cast<float>((i * 5 + seed * 3) % 17) / 16;
    for (std::uint32_t c = 0; c < 3; ++c) out.push_back(std::floor(a * ((i + c * 7 + seed) % 9) / 8 * 16) / 16);
    out.push_back(a);
  }
  return out;
}

TEST_F(StateLists, BlendEntriesFollowTheirFormulas) {
  const auto source = premultiplied(1);
  const auto second = premultiplied(4);  // alpha of the second output (dual-source entries)
  const auto destination = premultiplied(2);
  const float f[4] = {0.25f, 0.5f, 0.75f, 0.375f};
  using Formula = std::function<float(float s, float a, float d, float D, float f, float s1a, bool alpha)>;
  const Formula formulas[] = {
      /* 0 */ [](float s, float a, float d, float, float, float, bool) { return s + d * (1 - a); },
      /* 1 */ [](float s, float, float d, float D, float, float, bool) { return s * (1 - D) + d; },
      /* 2 */ [](float s, float a, float d, float, float, float, bool alpha) { return (alpha ? s : s * a) + d * (1 - a); },
      /* 3 */ [](float s, float, float, float, float, float, bool) { return s; },
      /* 4 */ [](float s, float, float d, float, float, float s1a, bool) { return s * (1 - s1a) + d * s1a; },
      /* 5 */ [](float s, float, float d, float, float, float s1a, bool) { return s * s1a + d * (1 - s1a); },
      /* 6 */ [](float s, float, float, float, float, float s1a, bool) { return s * (1 - s1a); },
      /* 7 */ [](float, float a, float d, float, float, float, bool) { return d * a; },
      /* 8 */ [](float, float a, float d, float, float, float, bool) { return d * (1 - a); },
      /* 9 */ [](float s, float a, float d, float, float, float, bool alpha) { return alpha ? s : d * a; },
      /* 10 */ [](float s, float, float d, float, float, float, bool alpha) { return alpha ? d : d * s; },
      /* 11 */ [](float s, float a, float d, float, float, float, bool alpha) { return alpha ? s + d * (1 - a) : s + d; },
      /* 12 */ [](float s, float, float d, float D, float, float, bool alpha) { return alpha ? s * (1 - D) + d : s + d; },
      /* 13 */ [](float s, float a, float d, float, float f, float, bool alpha) { return alpha ? s * f + d * (1 - a) : s * f + d; },
      /* 14 */ [](float s, float, float, float D, float, float, bool) { return s * D; },
      /* 15 */ [](float s, float, float d, float, float, float, bool) { return std::max(s, d); },
      /* 16 */ [](float, float a, float d, float, float, float, bool alpha) { return alpha ? d : d * a; },
      /* 17 */ [](float s, float, float d, float, float, float, bool) { return s + d; },
      /* 18 */ [](float s, float, float d, float D, float, float, bool alpha) { return alpha ? d : s * D + d; },
      /* 19 */ [](float s, float, float d, float, float f, float, bool) { return s * f + d * (1 - f); },
      /* 20 */ [](float s, float, float d, float, float f, float, bool) { return s * (1 - f) + d * f; },
  };
  static_assert(std::size(formulas) == Shader::BlendStateList::kCount);
  auto copy = pixelShader(
      "Texture2D<float4> t : register(t0);\n"
      "float4 main(float4 pos : SV_Position) : SV_Target { return t.Load(int3(pos.xy, 0)); }");
  auto copyPair = pixelShader(R"(
Texture2D<float4> colour : register(t0);
Texture2D<float4> weight : register(t1);
struct Output { float4 colour : SV_Target0; float4 weight : SV_Target1; };
Output main(float4 pos : SV_Position) {
  Output o;
  o.colour = colour.Load(int3(pos.xy, 0));
  o.weight = weight.Load(int3(pos.xy, 0));
  return o;
})");
  auto src = image(kSide, kSide, source);
  auto weights = image(kSide, kSide, second);
  Media::RenderBuffer target;
  target.format = service().pixelFormat;
  target.createTexture2D(kSide, kSide);
  for (std::size_t entry = 0; entry < std::size(formulas); ++entry) {
    SCOPED_TRACE("blend entry " + std::to_string(entry));
    fill(*target.texture, destination);
    if (entry >= 4 && entry <= 6) {
      copyPair->drawTwoInputsToRender(target, *src, *weights, blends().get(entry));
    } else {
      copy->drawInputBlendFactorToRender(target, *src, blends().get(entry), f);
    }
    const auto result = pixels(*target.texture);
    for (std::uint32_t p = 0; p < kSide * kSide; ++p) {
      const float a = source[p * 4 + 3];
      const float D = destination[p * 4 + 3];
      const float s1a = second[p * 4 + 3];
      for (std::uint32_t c = 0; c < 4; ++c) {
        const float expected = formulas[entry](source[p * 4 + c], a, destination[p * 4 + c], D, f[c], s1a, c == 3);
        EXPECT_NEAR(result[p * 4 + c], expected, 2e-3f) << "pixel " << p << " channel " << c;
      }
    }
  }
  // Blending off leaves exactly the shader's output, transparent pixels too.
  fill(*target.texture, destination);
  copy->drawInputToRender(target, *src);
  EXPECT_EQ(pixels(*target.texture), source);
}

TEST_F(StateLists, EntriesAreMadeOnFirstUseAndKept) {
  Shader::SamplerStateList fresh;
  EXPECT_FALSE(fresh.created(4));
  const auto& first = fresh.get(4);
  ASSERT_TRUE(first);
  EXPECT_TRUE(fresh.created(4));
  EXPECT_FALSE(fresh.created(3));
  EXPECT_EQ(fresh.get(4).get(), first.get());
  Shader::RasterizerStateList rasterizers;
  EXPECT_EQ(rasterizers.get(2)->desc().fillMode, Gpu::FillMode::Wireframe);
  EXPECT_EQ(rasterizers.get(1)->desc().cullMode, Gpu::CullMode::Back);
  EXPECT_FALSE(rasterizers.get(0)->desc().frontCounterClockwise);
}

// Where a sampler reads texel coordinate t (texels from 0) along one axis of
// n texels: the texel index, or -1 outside with a border.
int address(int i, int n, Gpu::TextureAddressMode mode) {
  switch (mode) {
    case Gpu::TextureAddressMode::Wrap:
      return ((i % n) + n) % n;
    case Gpu::TextureAddressMode::Mirror: {
      const int m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return m < n ? m : 2 * n - 1 - m;
    }
    case Gpu::TextureAddressMode::Clamp:
      return std::clamp(i, 0, n - 1);
    default:
      return i < 0 || i >= n ? -1 : i;
  }
}

TEST_F(StateLists, SamplersReadEdgesAndOutsideAsTheirEntrySays) {
  using Mode = Gpu::TextureAddressMode;
  struct Entry {
    bool linear;
    Mode u, v;
  };
  const Entry entries[] = {{true, Mode::Border, Mode::Border}, {true, Mode::Clamp, Mode::Clamp},
                           {true, Mode::Wrap, Mode::Wrap},     {true, Mode::Mirror, Mode::Mirror},
                           {true, Mode::Mirror, Mode::Border}, {false, Mode::Border, Mode::Border},
                           {false, Mode::Clamp, Mode::Clamp}};
  static_assert(std::size(entries) == Shader::SamplerStateList::kCount);
  std::vector<float> texels;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    texels.insert(texels.end(), {static_cast<float>(i) / 16, 1 - static_cast<float>(i) / 16, 0.5f, 1});
  }
  auto source = image(kSide, kSide, texels);
  constexpr std::uint32_t kTarget = 12;  // reads from about -2 to 1.5 image sizes
  auto target = std::make_unique<Media::ResourceBuffer>(kTarget, kTarget);
  constexpr float kShift = 2.3f;
  constexpr float kScale = 5.1f;
  auto sample = pixelShader(
      "Texture2D<float4> t : register(t0); SamplerState s : register(s0);\n"
      "float4 main(float4 pos : SV_Position) : SV_Target { return t.Sample(s, (pos.xy - 2.3) / 5.1); }");
  for (std::size_t n = 0; n < std::size(entries); ++n) {
    SCOPED_TRACE("sampler entry " + std::to_string(n));
    const Entry& e = entries[n];
    service().bindPixelSampler(samplers().get(n));
    sample->drawInput(*target, *source);
    const auto result = pixels(*target->texture);
    for (std::uint32_t y = 0; y < kTarget; ++y) {
      for (std::uint32_t x = 0; x < kTarget; ++x) {
        // Texel space: the sampled coordinate times the size, less a half.
        const double tx = (x + 0.5 - kShift) / kScale * kSide - 0.5;
        const double ty = (y + 0.5 - kShift) / kScale * kSide - 0.5;
        if (!e.linear && (std::fabs(tx + 0.5 - std::round(tx + 0.5)) < 0.02 ||
                          std::fabs(ty + 0.5 - std::round(ty + 0.5)) < 0.02)) {
          continue;  // on a texel edge: either neighbour is right
        }
        float expected[4] = {};
        auto add = [&](int i, int j, double weight) {
          const int u = address(i, kSide, e.u);
          const int v = address(j, kSide, e.v);
          if (u < 0 || v < 0) return;  // transparent black border
          for (int c = 0; c < 4; ++c) expected[c] += static_cast<float>(weight * texels[(v * kSide + u) * 4 + c]);
        };
        if (e.linear) {
          const double fx = tx - std::floor(tx);
          const double fy = ty - std::floor(ty);
          const int i = static_cast<int>(std::floor(tx));
          const int j = static_cast<int>(std::floor(ty));
          add(i, j, (1 - fx) * (1 - fy));
          add(i + 1, j, fx * (1 - fy));
          add(i, j + 1, (1 - fx) * fy);
          add(i + 1, j + 1, fx * fy);
        } else {
          add(static_cast<int>(std::floor(tx + 0.5)), static_cast<int>(std::floor(ty + 0.5)), 1);
        }
        for (int c = 0; c < 4; ++c) {
          EXPECT_NEAR(result[(y * kTarget + x) * 4 + c], expected[c], 0.01f) << x << "," << y << " channel " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace MediaTesting
