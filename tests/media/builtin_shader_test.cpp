// The built-in passes of the shader list against CPU references of their
// formulas, on small targets: utility passes, scaled sampling, the blend
// modes and the script pixel operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "media/shader_list.h"
#include "media_fixture.h"

namespace MediaTesting {
namespace {

using Pixel = std::array<float, 4>;
using Picture = std::vector<float>;  // four floats per pixel

class BuiltinShaders : public MediaGpuTest {
 protected:
  static Resource::ShaderList& list() { return *Media::neighbours().shared.shaderList; }

  // The pass into a w x h target that starts as `initial` (zeros when
  // empty), with the constants in the shared 16-byte buffer.
  template <typename Constant>
  Picture run(Media::PixelShader& shader, std::uint32_t w, std::uint32_t h, Media::ResourceBuffer* input0,
              Media::ResourceBuffer* input1, const Constant* constant, const Picture& initial = {},
              const Media::PixelShader::Blend& blend = {}) {
    auto target = image(w, h, initial.empty() ? Picture(w * h * 4, 0) : initial);
    const std::shared_ptr<Gpu::Buffer>* buffer = nullptr;
    if (constant) {
      list().constant16.set(*constant);
      buffer = &list().constant16.upload();
    }
    if (input1) {
      if (buffer) context().psSetConstantBuffers(0, 1, buffer);
      shader.drawTwoInputs(*target, *input0, *input1, blend);
    } else if (input0) {
      shader.drawInputConstant(*target, *input0, buffer, blend);
    } else {
      shader.drawNoInput(*target, buffer, blend);
    }
    return pixels(*target->texture);
  }
};

struct None {};
constexpr const None* kNone = nullptr;

// A premultiplied-looking picture with values outside [0, 1] and some
// transparent pixels, on a sixteenth grid.
Picture testPicture(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 0) {
  Picture p;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    const std::uint32_t k = i * 7 + seed * 3;
    const float a = static_cast<float>(k % 5) / 4;  // 0, 0.25 ... 1
    for (std::uint32_t c = 0; c < 3; ++c) p.push_back(static_cast<float>(static_cast<int>((k + c * 5) % 23) - 3) / 16);
    p.push_back(a);
  }
  return p;
}

Pixel at(const Picture& p, std::uint32_t w, std::int64_t x, std::int64_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4;
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

void expectPicture(const Picture& result, std::uint32_t w, std::uint32_t h,
                   const std::function<Pixel(std::uint32_t x, std::uint32_t y)>& reference, float tolerance = 2e-3f) {
  ASSERT_EQ(result.size(), std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Pixel expected = reference(x, y);
      for (int c = 0; c < 4; ++c) {
        const float got = result[(y * w + x) * 4 + c];
        ASSERT_NEAR(got, expected[c], tolerance * std::max(1.0f, std::fabs(expected[c])))
            << "pixel " << x << "," << y << " channel " << c;
      }
    }
  }
}

constexpr std::uint32_t kW = 8, kH = 6;

TEST_F(BuiltinShaders, PerPixelPassesFollowTheirFormulas) {
  const Picture in = testPicture(kW, kH);
  auto input = image(kW, kH, in);
  auto pixel = [&](std::uint32_t x, std::uint32_t y) { return at(in, kW, x, y); };
  struct Offset {
    std::int32_t x, y;
  } offset{2, -1};
  struct AlphaOffset {
    float alpha;
    std::int32_t x, y;
  } alphaOffset{0.5f, -3, 2};
  const float colour[4] = {0.25f, 0.5f, 0.75f, 0.5f};
  const float half = 0.75f;

  auto moved = [&](std::int64_t x, std::int64_t y) -> Pixel {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return {0, 0, 0, 0};
    return at(in, kW, x, y);
  };
  expectPicture(run(list().copy, kW, kH, input.get(), nullptr, kNone), kW, kH, pixel);
  expectPicture(run(list().solidColor, kW, kH, nullptr, nullptr, &colour), kW, kH,
                [&](auto, auto) { return Pixel{colour[0], colour[1], colour[2], colour[3]}; });
  expectPicture(run(list().solidWhite, kW, kH, nullptr, nullptr, kNone), kW, kH, [](auto, auto) { return Pixel{1, 1, 1, 1}; });
  expectPicture(run(list().copyOffset, kW, kH, input.get(), nullptr, &offset), kW, kH,
                [&](std::uint32_t x, std::uint32_t y) { return moved(x + 2, std::int64_t{y} - 1); });
  expectPicture(run(list().copyOffsetClamp, kW, kH, input.get(), nullptr, &offset), kW, kH,
                [&](std::uint32_t x, std::uint32_t y) {
                  return at(in, kW, std::min<std::int64_t>(x + 2, kW - 1), std::max<std::int64_t>(std::int64_t{y} - 1, 0));
                });
  expectPicture(run(list().maskColor, kW, kH, input.get(), nullptr, &colour), kW, kH, [&](auto x, auto y) {
    const float a = pixel(x, y)[3];
    return Pixel{a * colour[0], a * colour[1], a * colour[2], a * colour[3]};
  });
  expectPicture(run(list().copyAlpha, kW, kH, input.get(), nullptr, &half), kW, kH, [&](auto x, auto y) {
    Pixel p = pixel(x, y);
    for (float& c : p) c *= half;
    return p;
  });
  expectPicture(run(list().copyOffsetAlpha, kW, kH, input.get(), nullptr, &alphaOffset), kW, kH,
                [&](std::uint32_t x, std::uint32_t y) {
                  Pixel p = moved(std::int64_t{x} - 3, y + 2);
                  for (float& c : p) c *= 0.5f;
                  return p;
                });
  expectPicture(run(list().premultiply, kW, kH, input.get(), nullptr, kNone), kW, kH, [&](auto x, auto y) {
    const Pixel p = pixel(x, y);
    return Pixel{p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
  });
  // Transparent pixels become 0, not NaN.
  expectPicture(run(list().unpremultiply, kW, kH, input.get(), nullptr, kNone), kW, kH, [&](auto x, auto y) {
    const Pixel p = pixel(x, y);
    if (p[3] == 0) return Pixel{0, 0, 0, 0};
    return Pixel{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
  });
  expectPicture(run(list().opaque, kW, kH, input.get(), nullptr, kNone), kW, kH, [&](auto x, auto y) {
    const Pixel p = pixel(x, y);
    return Pixel{p[0], p[1], p[2], 1};
  });
  expectPicture(run(list().clampPremultiplied, kW, kH, input.get(), nullptr, kNone), kW, kH, [&](auto x, auto y) {
    Pixel p = pixel(x, y);
    for (float& c : p) c = std::min(std::max(c, 0.0f), pixel(x, y)[3]);
    return p;
  });
  expectPicture(run(list().saturate, kW, kH, input.get(), nullptr, kNone), kW, kH, [&](auto x, auto y) {
    Pixel p = pixel(x, y);
    for (float& c : p) c = std::clamp(c, 0.0f, 1.0f);
    return p;
  });
}

TEST_F(BuiltinShaders, LightAndExponentialPassesFollowTheirFormulas) {
  const Picture in = testPicture(kW, kH, 3);
  auto input = image(kW, kH, in);
  struct {
    float threshold, ratio, limit;
  } light{0.125f, 2.5f, 0.75f};
  expectPicture(run(list().extractLight, kW, kH, input.get(), nullptr, &light), kW, kH, [&](auto x, auto y) {
    const Pixel p = at(in, kW, x, y);
    const float k = std::max(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] - light.threshold, 0.0f) * light.ratio;
    return Pixel{std::min(p[0] * k, light.limit), std::min(p[1] * k, light.limit), std::min(p[2] * k, light.limit),
                 std::min(k, 1.0f)};
  });
  const float base = 1.5f;
  expectPicture(run(list().expEncode, kW, kH, input.get(), nullptr, &base), kW, kH, [&](auto x, auto y) {
    Pixel p = at(in, kW, x, y);
    for (int c = 0; c < 3; ++c) p[c] = std::exp(std::clamp(p[c], 0.0f, 1.0f) * base + 1);
    return p;
  });
  // Positive colours for the logarithm, either side of e, the code of black.
  Picture positive = in;
  for (std::size_t i = 0; i < positive.size(); ++i) {
    if (i % 4 != 3) positive[i] = std::fabs(positive[i]) * 4 + 2;
  }
  auto positiveInput = image(kW, kH, positive);
  const float inverse = 0.25f;
  expectPicture(run(list().logDecode, kW, kH, positiveInput.get(), nullptr, &inverse), kW, kH, [&](auto x, auto y) {
    Pixel p = at(positive, kW, x, y);
    for (int c = 0; c < 3; ++c) p[c] = std::max((std::log(p[c]) - 1) * inverse, 0.0f);
    return p;
  });
}

TEST_F(BuiltinShaders, ShrinkAveragesClampedRunsOfPixels) {
  constexpr std::uint32_t w = 10, h = 9;
  const Picture in = testPicture(w, h, 5);
  auto input = image(w, h, in);
  struct {
    std::int32_t step, offset;
  } shrink{4, 0};
  const Picture horizontal = run(list().shrinkHorizontal, 3, h, input.get(), nullptr, &shrink);
  expectPicture(horizontal, 3, h, [&](std::uint32_t x, std::uint32_t y) {
    Pixel sum{};
    for (std::uint32_t i = 0; i < 4; ++i) {
      const Pixel p = at(in, w, std::min(x * 4 + i, w - 1), y);
      for (int c = 0; c < 4; ++c) sum[c] += p[c] / 4;
    }
    return sum;
  });
  // Column 2 is the mean of columns 8, 9, 9, 9.
  const Pixel c8 = at(in, w, 8, 0), c9 = at(in, w, 9, 0);
  EXPECT_NEAR(horizontal[2 * 4], (c8[0] + 3 * c9[0]) / 4, 2e-3f);

  shrink = {3, -1};
  expectPicture(run(list().shrinkVertical, w, 3, input.get(), nullptr, &shrink), w, 3,
                [&](std::uint32_t x, std::uint32_t y) {
                  Pixel sum{};
                  for (std::int64_t i = 0; i < 3; ++i) {
                    const Pixel p = at(in, w, x, std::clamp<std::int64_t>(std::int64_t{y} * 3 - 1 + i, 0, h - 1));
                    for (int c = 0; c < 4; ++c) sum[c] += p[c] / 3;
                  }
                  return sum;
                });
}

// Bilinear sampling with clamped addressing at a texture coordinate.
Pixel bilinear(const Picture& p, std::uint32_t w, std::uint32_t h, double u, double v) {
  const double tx = u * w - 0.5, ty = v * h - 0.5;
  const double fx = tx - std::floor(tx), fy = ty - std::floor(ty);
  const auto x0 = static_cast<std::int64_t>(std::floor(tx)), y0 = static_cast<std::int64_t>(std::floor(ty));
  Pixel out{};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const double weight = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      const Pixel t = at(p, w, std::clamp<std::int64_t>(x0 + i, 0, w - 1), std::clamp<std::int64_t>(y0 + j, 0, h - 1));
      for (int c = 0; c < 4; ++c) out[c] += static_cast<float>(weight * t[c]);
    }
  }
  return out;
}

TEST_F(BuiltinShaders, ResizeTakesMoreSamplesAsTheFootprintGrows) {
  service().bindPixelSampler(samplers().get(1));
  struct Case {
    std::uint32_t side;  // of the input; the target is 4 x 4 or smaller
    float ratio;
    int samples;  // per axis
  };
  const Case cases[] = {{4, 1, 1}, {6, 1.5f, 2}, {16, 4, 3}, {160, 40, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    const Picture in = testPicture(c.side, c.side, 7);
    auto input = image(c.side, c.side, in);
    const float ratio[2] = {c.ratio, c.ratio};
    const std::uint32_t out = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(c.side / c.ratio));
    expectPicture(run(list().resize, out, out, input.get(), nullptr, &ratio), out, out,
                  [&](std::uint32_t x, std::uint32_t y) {
                    const double size = c.side;
                    const double u = (x + 0.5) * c.ratio / size, v = (y + 0.5) * c.ratio / size;
                    if (c.samples == 1) return bilinear(in, c.side, c.side, u, v);
                    const double step = c.ratio / size / c.samples;
                    Pixel sum{};
                    for (int j = 0; j < c.samples; ++j) {
                      for (int i = 0; i < c.samples; ++i) {
                        const Pixel s = bilinear(in, c.side, c.side, u - c.ratio / size / 2 + step * (i + 0.5),
                                                 v - c.ratio / size / 2 + step * (j + 0.5));
                        for (int k = 0; k < 4; ++k) sum[k] += s[k] / (c.samples * c.samples);
                      }
                    }
                    return sum;
                  },
                  4e-3f);
  }
}

TEST_F(BuiltinShaders, TextureCoordinatePassesSampleAcrossTheTarget) {
  service().bindPixelSampler(samplers().get(1));
  const Picture in = testPicture(kW, kH, 2);
  auto input = image(kW, kH, in);
  expectPicture(run(list().sampleUv, kW, kH, input.get(), nullptr, kNone), kW, kH,
                [&](std::uint32_t x, std::uint32_t y) { return at(in, kW, x, y); });
  struct {
    float limitMin, limitMax, scale[2];
  } mask{0.25f, 0.75f, {0.5f, 2.0f}};
  expectPicture(run(list().luminanceMask, kW, kH, input.get(), nullptr, &mask), kW, kH,
                [&](std::uint32_t x, std::uint32_t y) {
                  const double u = ((x + 0.5) / kW - 0.5) * 0.5 + 0.5, v = ((y + 0.5) / kH - 0.5) * 2 + 0.5;
                  const Pixel s = bilinear(in, kW, kH, u, v);
                  const float luma = 0.299f * s[0] + 0.587f * s[1] + 0.114f * s[2];
                  const float t = std::clamp((1 - luma - 0.25f) / 0.5f, 0.0f, 1.0f);
                  return Pixel{0, 0, 0, t * t * (3 - 2 * t)};
                });
}

TEST_F(BuiltinShaders, CopyPairWeightsTheMixWithTheSecondAlpha) {
  const Picture colour = testPicture(kW, kH, 1), weight = testPicture(kW, kH, 4), destination = testPicture(kW, kH, 9);
  auto a = image(kW, kH, colour);
  auto b = image(kW, kH, weight);
  expectPicture(run(list().copyPair, kW, kH, a.get(), b.get(), kNone, destination, blends().get(5)), kW, kH,
                [&](auto x, auto y) {
                  const Pixel s = at(colour, kW, x, y), d = at(destination, kW, x, y);
                  const float w = at(weight, kW, x, y)[3];
                  Pixel out;
                  for (int c = 0; c < 4; ++c) out[c] = s[c] * w + d[c] * (1 - w);
                  return out;
                });
}

// The blend modes on the CPU: source s, destination d (premultiplied),
// opacity v. Empty when the pixel is discarded.
std::optional<Pixel> blendMode(int mode, const Pixel& s, const Pixel& d, float v) {
  const float a = s[3];
  auto ycc = [](float r, float g, float b) {
    return std::array<float, 3>{0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
                                0.5f * r - 0.419f * g - 0.081f * b};
  };
  auto rgb = [](const std::array<float, 3>& y) {
    return std::array<float, 3>{y[0] + 1.402f * y[2], y[0] - 0.344f * y[1] - 0.714f * y[2], y[0] + 1.772f * y[1]};
  };
  if (mode >= 1 && mode <= 12) {
    if (a < 0.001f) return std::nullopt;
    Pixel out{0, 0, 0, a * v};
    const auto ys = ycc(s[0], s[1], s[2]);
    const auto yd = ycc(a * d[0], a * d[1], a * d[2]);
    const auto bright = rgb({ys[0], yd[1], yd[2]});
    const auto chroma = rgb({yd[0], ys[1], ys[2]});
    for (int c = 0; c < 3; ++c) {
      const float S = s[c], D = d[c];
      float r = 0;
      switch (mode) {
        case 1: r = D * a + S; break;
        case 2: r = D * a - S; break;
        case 3: r = D * S; break;
        case 4: r = D * (a - S) + S; break;
        case 5: r = D < 0.5f ? 2 * D * S : 2 * (D * (a - S) + S) - a; break;
        case 6: r = std::max(S, a * D); break;
        case 7: r = std::min(S, a * D); break;
        case 8: r = bright[c]; break;
        case 9: r = chroma[c]; break;
        case 10: r = std::clamp(D * a + S - a, 0.0f, a); break;
        case 11: r = std::clamp(D * a + 2 * S - a, 0.0f, a); break;
        default: r = std::fabs(D * a - S); break;
      }
      out[c] = r * v;
    }
    return out;
  }
  Pixel sv;
  for (int c = 0; c < 4; ++c) sv[c] = s[c] * v;
  // (x divided by its alpha) times A; nothing where x has no alpha.
  auto finish = [](float A, const Pixel& x) {
    Pixel out{0, 0, 0, A};
    for (int c = 0; c < 3; ++c) out[c] = x[3] != 0 ? A * x[c] / x[3] : 0;
    return out;
  };
  Pixel sum, under;
  for (int c = 0; c < 4; ++c) {
    sum[c] = sv[c] + d[c];
    under[c] = sv[c] + d[c] * (1 - sv[3]);
  }
  switch (mode) {
    case 20: return finish(std::min(sv[3] + d[3], 1.0f), sum);
    case 21: return finish(std::min(sv[3] + d[3], 1.0f), under);
    case 22: return finish(std::max(d[3], sv[3]), sum);
    case 23: return finish(std::max(d[3] - sv[3], 0.0f), d);
    default: return sv;
  }
}

TEST_F(BuiltinShaders, BlendComposeFollowsEveryMode) {
  const Picture source = testPicture(kW, kH, 1), frame = testPicture(kW, kH, 6);
  const Picture marker(kW * kH * 4, 0.5f);
  auto s = image(kW, kH, source);
  auto d = image(kW, kH, frame);
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23, 13, 99, -1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    struct {
      std::int32_t blend;
      float alpha;
    } constant{mode, 0.75f};
    expectPicture(run(list().blendCompose, kW, kH, s.get(), d.get(), &constant, marker), kW, kH,
                  [&](auto x, auto y) {
                    const auto out = blendMode(mode, at(source, kW, x, y), at(frame, kW, x, y), 0.75f);
                    return out ? *out : Pixel{0.5f, 0.5f, 0.5f, 0.5f};
                  },
                  4e-3f);
  }
  // Subtracting opaque red from white leaves cyan.
  auto red = image(1, 1, {1, 0, 0, 1});
  auto white = image(1, 1, {1, 1, 1, 1});
  struct {
    std::int32_t blend;
    float alpha;
  } subtract{2, 1};
  EXPECT_EQ(run(list().blendCompose, 1, 1, red.get(), white.get(), &subtract), (Picture{0, 1, 1, 1}));
}

TEST_F(BuiltinShaders, BlendComposeOffsetReadsTheMovedSource) {
  const Picture source = testPicture(kW, kH, 2), frame = testPicture(kW, kH, 8);
  auto s = image(kW, kH, source);
  auto d = image(kW, kH, frame);
  const Picture marker(kW * kH * 4, 0.25f);
  struct {
    std::int32_t blend;
    float alpha;
    std::int32_t x, y;
  } constant{4, 0.5f, -2, 3};
  expectPicture(run(list().blendComposeOffset, kW, kH, s.get(), d.get(), &constant, marker), kW, kH,
                [&](std::uint32_t x, std::uint32_t y) {
                  const std::int64_t sx = std::int64_t{x} - 2, sy = std::int64_t{y} + 3;
                  const Pixel texel = sx < 0 || sy >= kH ? Pixel{0, 0, 0, 0} : at(source, kW, sx, sy);
                  const auto out = blendMode(4, texel, at(frame, kW, x, y), 0.5f);
                  return out ? *out : Pixel{0.25f, 0.25f, 0.25f, 0.25f};
                },
                4e-3f);
}

TEST_F(BuiltinShaders, PixelOperationsCombineOnePixel) {
  const Pixel colour{0.25f, 0.5f, 0.125f, 0.5f};
  const Pixel below{0.5f, 0.25f, 1, 0.75f};
  auto combine = [](const Pixel& c, const Pixel& dst, int blend) {
    Pixel out = c;
    if (blend < 0 || blend > 3) return out;
    for (int k = 0; k < 4; ++k) {
      float first = c[k];
      if (k < 3 && blend == 1) first = dst[k] * c[3] + c[k];
      if (k < 3 && blend == 2) first = dst[k] * c[3] - c[k];
      if (k < 3 && blend == 3) first = dst[k] * c[k];
      out[k] = first + dst[k] * (1 - c[3]);
    }
    return out;
  };
  for (int blend : {-1, 0, 1, 2, 3, 7}) {
    SCOPED_TRACE("blend " + std::to_string(blend));
    Picture start(4 * 3 * 4, 0);
    for (std::size_t i = 0; i < start.size(); i += 4) std::copy(below.begin(), below.end(), start.begin() + i);
    // putPixel at (2, 1).
    auto dst = image(4, 3, start);
    Resource::PutPixelConstant put{{colour[0], colour[1], colour[2], colour[3]}, {2, 1}, blend, 0};
    std::shared_ptr<Gpu::Buffer> buffer;
    Media::ConstantBufferCommon::create(&buffer, &put, sizeof put);
    context().csSetConstantBuffers(0, 1, &buffer);
    service().setComputeUnorderedAccessView(0, *dst);
    list().putPixel.dispatch(1, 1, 1);
    context().csSetUnorderedAccessViews(0, 1, nullptr);
    Picture expected = start;
    const Pixel put1 = combine(colour, below, blend);
    std::copy(put1.begin(), put1.end(), expected.begin() + (1 * 4 + 2) * 4);
    expectPicture(pixels(*dst->texture), 4, 3, [&](auto x, auto y) { return at(expected, 4, x, y); });

    // copyPixelWithin from (2, 1) to (0, 0); copyPixel from another image.
    Resource::CopyPixelConstant copy{{0, 0}, {2, 1}, blend, {}};
    Media::ConstantBufferCommon::create(&buffer, &copy, sizeof copy);
    context().csSetConstantBuffers(0, 1, &buffer);
    service().setComputeUnorderedAccessView(0, *dst);
    list().copyPixelWithin.dispatch(1, 1, 1);
    const Pixel within = combine(put1, below, blend);
    std::copy(within.begin(), within.end(), expected.begin());
    auto src = image(4, 3, Picture(48, 0.125f));
    copy = {{3, 2}, {1, 1}, blend, {}};
    Media::ConstantBufferCommon::create(&buffer, &copy, sizeof copy);
    context().csSetConstantBuffers(0, 1, &buffer);
    service().setComputeUnorderedAccessView(1, *src);
    list().copyPixel.dispatch(1, 1, 1);
    const std::shared_ptr<Gpu::UnorderedAccessView> none[2];
    context().csSetUnorderedAccessViews(0, 2, none);
    const Pixel other = combine({0.125f, 0.125f, 0.125f, 0.125f}, below, blend);
    std::copy(other.begin(), other.end(), expected.begin() + (2 * 4 + 3) * 4);
    expectPicture(pixels(*dst->texture), 4, 3, [&](auto x, auto y) { return at(expected, 4, x, y); });
  }
}

TEST_F(BuiltinShaders, SharedQuadsAndBuffersHaveTheirShapes) {
  EXPECT_EQ(list().quadPos.stride, 12u);
  EXPECT_EQ(list().quadPos.vertexCount, 4u);
  EXPECT_EQ(list().quadPosUv.stride, 28u);
  EXPECT_EQ(list().constant16.buffer->desc().byteWidth, 16u);
  EXPECT_EQ(list().objectConstant->desc().byteWidth, 160u);
  EXPECT_EQ(list().quadUv.cpuCopy.size(), 4u * 28);
  EXPECT_EQ(list().quadUvNormal.cpuCopy.size(), 4u * 40);
  // Texture-coordinate shaders draw with the quad that carries them.
  using Draw = void (*)(Media::PixelShader*, const std::shared_ptr<Gpu::BlendState>&, const float*);
  EXPECT_EQ(*list().sampleUv.draw.target<Draw>(), &Media::PixelShader::drawQuadPosUv);
  EXPECT_EQ(*list().luminanceMask.draw.target<Draw>(), &Media::PixelShader::drawQuadPosUv);
  EXPECT_EQ(*list().resize.draw.target<Draw>(), &Media::PixelShader::drawQuadPos);
  EXPECT_EQ(*list().blendCompose.draw.target<Draw>(), &Media::PixelShader::drawQuadPos);
}

}  // namespace
}  // namespace MediaTesting
