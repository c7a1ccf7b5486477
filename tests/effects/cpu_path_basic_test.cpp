// The CPU bodies of the one-texel passes beside their shaders: decoded
// frames of every upload format into the working format, frames back to
// the output formats, and the copies and fills the filters draw with, on
// images with sharp steps and widths that leave a few pixels past the
// last full vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>

#include "cpu_path.h"
#include "effects/builtin_effects.h"
#include "effects/builtin_list.h"
#include "effects/color_filters.h"
#include "effects/filter_passes.h"
#include "effects/transforms.h"
#include "filter_fixture.h"
#include "gpu_fixture.h"
#include "kernels/kernels.h"
#include "kernels/rows.h"
#include "media/image_buffer.h"

namespace EffectsTesting {
namespace {

constexpr float kTolerance = kBodiesTolerance;

class CpuPathBasicTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    useRegistry(&Effect::builtinEffects);
  }
};

// A byte with steps: runs of 0 and 255 between ramps.
std::uint8_t patternByte(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
  if (x % 7 == 3) return 0;
  if ((x + y) % 5 == 1) return 255;
  return static_cast<std::uint8_t>((x * 37 + y * 101 + c * 53) % 256);
}

// A CPU image of the format whose texels follow the pattern (YC48 in its
// units of 4096, -0.125 ... 0.87).
std::shared_ptr<Media::ImageBuffer> patternImage(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
  auto made = Media::createImageBuffer(format, width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = made->pixels.data() + std::size_t{y} * made->pitch;
    if (format == 13) {
      for (std::uint32_t i = 0; i < width * 4; ++i) {
        const auto v = static_cast<std::int16_t>(patternByte(i / 4, y, i % 4) * 14 - 512);
        std::memcpy(row + i * 2, &v, 2);
      }
    } else {
      const std::uint32_t bytes = format == 107 ? (width + 1) / 2 * 4 : width * (format == 11 ? 8 : 4);
      for (std::uint32_t i = 0; i < bytes; ++i) row[i] = patternByte(i / 4, y, i % 4);
    }
  }
  return made;
}

void expectValues(const std::vector<float>& cpu, const std::vector<float>& gpu, float tolerance) {
  ASSERT_EQ(cpu.size(), gpu.size());
  std::size_t misses = 0;
  for (std::size_t i = 0; i < cpu.size(); ++i) {
    if (std::fabs(cpu[i] - gpu[i]) <= tolerance || (std::isnan(cpu[i]) && std::isnan(gpu[i]))) continue;
    if (++misses <= 5) ADD_FAILURE() << "value " << i << ": cpu " << cpu[i] << ", device " << gpu[i];
  }
  EXPECT_EQ(misses, 0u);
}

TEST_F(CpuPathBasicTest, DecodedFramesEnterTheWorkingFormatAsOnTheDevice) {
  struct Case {
    const char* name;
    std::uint32_t format;
    const char* shader;
    Media::YuvOption option;
  };
  const Case cases[] = {
      {"RGBA 8", 28, "premultiply", {}},
      {"BGRA 8", 87, "premultiply", {}},
      {"BGRX 8", 88, "opaque", {}},
      {"RGBA 16", 11, "copy", {}},
      {"YC48", 13, "yuv_to_rgb", {}},
      {"YUY2 limited", 107, "yuv_to_rgb", {1, 0}},
      {"YUY2 full, BT.709", 107, "yuv_to_rgb", {2, 1}},
  };
  for (const Case& c : cases) {
    for (std::uint32_t width : {37u, 2u}) {
      SCOPED_TRACE(testing::Message() << c.name << " width " << width);
      const auto source = patternImage(c.format, width, 5);
      const auto [cpu, gpu] = bothBodies(c.shader, [&] {
        Media::ResourceBuffer target;
        target.createFromImage(*source, c.option);
        return pixels(*target.texture);
      });
      expectValues(cpu, gpu, kTolerance);
    }
  }
}

TEST_F(CpuPathBasicTest, FramesLeaveForTheOutputFormatsAsOnTheDevice) {
  // Premultiplied colours, transparent ones, and values past 0 ... 1.
  const Picture picture = makePicture(29, 4, [](std::int32_t x, std::int32_t y) {
    const float a = x % 6 == 0 ? 0.0f : x % 6 == 1 ? 1.0f : 0.1f + 0.03f * static_cast<float>(x);
    const float over = y == 3 ? 1.4f : 1.0f;
    return Rgba4{a * 0.9f * over, a * (0.1f + 0.2f * static_cast<float>(y)), y == 2 ? -0.2f : a * 0.5f, a};
  });
  struct Case {
    const char* name;
    std::uint32_t format;
    bool straight;
    const char* shader;
    float tolerance;  // in the format's units
  };
  const Case cases[] = {
      {"YC48", 13, false, "rgb_to_yuv", 2},
      {"YUY2", 107, false, "rgb_to_yuv", 1},
      {"RGBA straight", 28, true, "unpremultiply", 1},
      {"RGBA premultiplied", 28, false, "clamp_premultiplied", 1},
      {"BGRX", 88, false, "opaque", 1},
      {"BGRA straight", 87, true, "unpremultiply", 1},
  };
  for (const Case& c : cases) {
    for (int full : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << " full range " << full);
      service().outputYUVColorRange = full;
      const auto [cpu, gpu] = bothBodies(c.shader, [&] {
        Media::RenderBuffer frame;
        frame.format = Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
        frame.createTexture2D(picture.width, picture.height);
        fill(*frame.texture, picture.rgba);
        return frame.readImageAs(c.format, c.straight);
      });
      service().outputYUVColorRange = 0;
      ASSERT_EQ(cpu->pixels.size(), gpu->pixels.size());
      std::vector<float> a, b;
      for (std::uint32_t y = 0; y < cpu->height; ++y) {
        const std::size_t rowBytes = c.format == 107 ? (cpu->width + 1) / 2 * 4 : cpu->width * (c.format == 13 ? 8 : 4);
        for (std::size_t i = 0; i < rowBytes; c.format == 13 ? i += 2 : ++i) {
          const std::uint8_t* p = cpu->pixels.data() + y * cpu->pitch + i;
          const std::uint8_t* q = gpu->pixels.data() + y * gpu->pitch + i;
          std::int16_t s, t;
          std::memcpy(&s, p, 2), std::memcpy(&t, q, 2);
          a.push_back(c.format == 13 ? s : *p);
          b.push_back(c.format == 13 ? t : *q);
        }
      }
      expectValues(a, b, c.tolerance);
    }
  }
}

// Every value of the working format, in every channel, leaves for the
// export formats with the bytes of one rounding whatever unit converts the
// row and however many pixels follow the last full vector: 8 bits clamped
// with halves rounded up, 16 bits clamped with halves to even, NaN as 0.
// The reference starts from the floats the unit reads the frame as.
TEST_F(CpuPathBasicTest, FramesLeaveForTheOutputFormatsInTheSameBytesOnEveryUnit) {
  constexpr std::uint32_t kW = 131, kH = 126;  // 16,506 pixels: each half in one channel, rotated
  // Then colours whose straight values fall halfway between two bytes
  // (8.5, 42.5, 76.5, 110.5 and 212.5 steps), where rounding to even would
  // give other bytes.
  constexpr std::uint16_t kHalfway[3][4] = {
      {0x2480, 0x2da0, 0x3110, 0x3838}, {0x3350, 0x2480, 0x2da0, 0x3838}, {0x2d68, 0x36c2, 0x2d68, 0x380e}};
  const auto byteOf = [](float v) -> std::uint32_t {
    return std::isnan(v) ? 0 : static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  const auto wordOf = [](float v) -> std::uint32_t {
    return std::isnan(v) ? 0 : static_cast<std::uint32_t>(std::lrint(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
  };
  struct Case {
    const char* name;
    std::uint32_t format;
    bool straight;
    int order[4];  // the texel's bytes or words: which channel each holds
    std::uint32_t (*unit)(float);
  };
  const auto straightOf = [](const float* rgba, int c) {
    return rgba[3] != 0 ? (c == 3 ? rgba[3] : rgba[c] / rgba[3]) : 0.0f;
  };
  const Case cases[] = {{"BGRX", 88, false, {2, 1, 0, 3}, +byteOf},
                        {"BGRA straight", 87, true, {2, 1, 0, 3}, +byteOf},
                        {"RGBA straight", 28, true, {0, 1, 2, 3}, +byteOf},
                        {"RGBA 16", 11, false, {0, 1, 2, 3}, +wordOf}};
  for (const std::string& unit : Kernels::simdUnits()) {
    const Kernels::SimdUnit only(unit);
    for (std::uint32_t turn = 0; turn < 4; ++turn) {
      std::vector<std::uint16_t> halves(std::size_t{kW} * kH * 4);
      for (std::size_t p = 0; p < std::size_t{kW} * kH; ++p)
        for (std::uint32_t c = 0; c < 4; ++c) halves[p * 4 + c] = static_cast<std::uint16_t>(p + (c + turn) % 4 * 16384);
      std::memcpy(&halves[16384 * 4], kHalfway, sizeof kHalfway);
      Media::RenderBuffer frame;
      frame.format = Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
      frame.createTexture2D(kW, kH);
      context().updateSubresource(*frame.texture, nullptr, halves.data(), kW * 8, 0);
      const auto floats = frame.readImageAs(Platform::Gpu::FORMAT_R32G32B32A32_FLOAT, false);
      ASSERT_TRUE(floats && floats->width == kW && floats->height == kH);
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << unit << " " << c.name << " turn " << turn);
        const auto image = frame.readImageAs(c.format, c.straight);
        ASSERT_TRUE(image && image->width == kW && image->height == kH);
        int misses = 0;
        for (std::uint32_t y = 0; y < kH && misses < 5; ++y) {
          for (std::uint32_t x = 0; x < kW; ++x) {
            float rgba[4];
            std::memcpy(rgba, floats->row(y) + std::size_t{x} * 16, 16);
            for (int i = 0; i < 4; ++i) {
              const int channel = c.order[i];
              float v = c.straight ? straightOf(rgba, channel) : rgba[channel];
              if (c.format == 88 && channel == 3) v = 1;
              const std::uint8_t* texel = image->row(y) + std::size_t{x} * (c.format == 11 ? 8 : 4);
              std::uint16_t word = 0;
              if (c.format == 11) std::memcpy(&word, texel + i * 2, 2);
              const std::uint32_t got = c.format == 11 ? word : texel[i];
              if (got != c.unit(v) && ++misses <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " channel " << channel << " from " << rgba[channel]
                              << " (alpha " << rgba[3] << "): " << got << ", not " << c.unit(v);
            }
          }
        }
      }
    }
  }
}

// Half floats in and out of the kernels give the same bits on every unit,
// the units without half-float instructions as those with them: infinity
// stays infinity, NaN a quiet NaN with its top mantissa bits, stores round
// to nearest even, below the smallest normal half too. Rows are run whole
// and in short pieces, so that values also go through the loops after the
// last full vector; then a frame of every half leaves for the export
// formats.
TEST_F(CpuPathBasicTest, HalfFloatsConvertInTheSameBitsOnEveryUnit) {
  struct ToFloat {
    std::uint16_t half;
    std::uint32_t bits;
  };
  const ToFloat toFloat[] = {{0x8000, 0x80000000}, {0x0001, 0x33800000}, {0x8001, 0xb3800000}, {0x03ff, 0x387fc000},
                             {0x0400, 0x38800000}, {0x7bff, 0x477fe000}, {0x7c00, 0x7f800000}, {0xfc00, 0xff800000},
                             {0x7e00, 0x7fc00000}, {0x7c01, 0x7fc02000}, {0xfdff, 0xffffe000}};
  struct ToHalf {
    std::uint32_t bits;
    std::uint16_t half;
  };
  const ToHalf toHalf[] = {{0x80000000, 0x8000}, {0x00000001, 0x0000},   // -0; a float subnormal
                           {0x80000001, 0x8000}, {0x33000000, 0x0000},   // 2^-25: halfway to the least half, to even
                           {0x33000001, 0x0001}, {0x33c00000, 0x0002},   // just past it; 1.5 * 2^-24
                           {0x34200000, 0x0002}, {0x387fc000, 0x03ff},   // 2.5 * 2^-24; the largest subnormal
                           {0x387fe000, 0x0400}, {0x3f801000, 0x3c00},   // halfway to the least normal; 1 + 2^-11
                           {0x3f803000, 0x3c02}, {0x477fefff, 0x7bff},   // 1 + 3 * 2^-11; just under 65520
                           {0x477ff000, 0x7c00}, {0xff7fffff, 0xfc00},   // 65520 overflows; -FLT_MAX
                           {0x7f800000, 0x7c00}, {0xff800000, 0xfc00},   // infinities
                           {0x7fc00000, 0x7e00}, {0x7f800001, 0x7e00},   // a quiet NaN; a signalling one made quiet
                           {0x7fc02000, 0x7e01}, {0xffffffff, 0xffff}};  // NaNs with their top mantissa bits
  std::vector<std::uint16_t> halves(65536);
  std::iota(halves.begin(), halves.end(), std::uint16_t{0});
  // The table's floats, every half's value, and halfway between each two
  // neighbours with the floats just beside.
  std::vector<float> floats;
  for (const ToHalf& c : toHalf) floats.push_back(std::bit_cast<float>(c.bits));
  for (std::uint32_t h = 0; h < 65536; ++h) floats.push_back(GpuTesting::fromHalf(static_cast<std::uint16_t>(h)));
  for (std::uint32_t h = 0; h < 0x7c00; ++h) {
    for (float sign : {1.0f, -1.0f}) {
      const float below = GpuTesting::fromHalf(static_cast<std::uint16_t>(h)) * sign;
      const float halfway =
          h == 0x7bff ? 65520.0f * sign : (below + GpuTesting::fromHalf(static_cast<std::uint16_t>(h + 1)) * sign) / 2;
      floats.insert(floats.end(), {std::nextafter(halfway, 0.0f), halfway, std::nextafter(halfway, halfway * 2)});
    }
  }
  struct Run {
    std::vector<float> floats;
    std::vector<std::uint16_t> halves;
  };
  // Each row whole, then in pieces of 1 to 23 values.
  const auto run = [&](bool pieces) {
    Run out{std::vector<float>(halves.size()), std::vector<std::uint16_t>(floats.size())};
    const auto each = [&](std::size_t count, const auto& convert) {
      for (std::size_t at = 0, k = 0; at < count; ++k) {
        const std::size_t n = pieces ? std::min(count - at, 1 + k % 23) : count;
        convert(at, n);
        at += n;
      }
    };
    each(halves.size(),
         [&](std::size_t at, std::size_t n) { Kernels::Rows::halfToFloat(&halves[at], &out.floats[at], n); });
    each(floats.size(),
         [&](std::size_t at, std::size_t n) { Kernels::Rows::floatToHalf(&floats[at], &out.halves[at], n); });
    return out;
  };
  // A frame holding each half in each channel once over four bands of rows.
  constexpr std::uint32_t kW = 131, kBand = 126;
  std::vector<std::uint16_t> frameHalves(std::size_t{kW} * kBand * 4 * 4);
  for (std::size_t p = 0; p < std::size_t{kW} * kBand * 4; ++p) {
    for (std::uint32_t c = 0; c < 4; ++c) {
      frameHalves[p * 4 + c] = static_cast<std::uint16_t>(p % (kW * kBand) + (c + p / (kW * kBand)) % 4 * 16384);
    }
  }
  struct Export {
    const char* name;
    std::uint32_t format;
    bool straight;
    std::size_t pixelBytes;
  };
  const Export exports[] = {{"floats", Platform::Gpu::FORMAT_R32G32B32A32_FLOAT, false, 16},
                            {"RGBA straight", 28, true, 4},
                            {"RGBA 16", 11, false, 8}};
  const auto exported = [&] {
    Media::RenderBuffer frame;
    frame.format = Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
    frame.createTexture2D(kW, kBand * 4);
    context().updateSubresource(*frame.texture, nullptr, frameHalves.data(), kW * 8, 0);
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const Export& e : exports) {
      const auto image = frame.readImageAs(e.format, e.straight);
      bytes.emplace_back();
      if (!image) continue;
      for (std::uint32_t y = 0; y < image->height; ++y)
        bytes.back().insert(bytes.back().end(), image->row(y), image->row(y) + image->width * e.pixelBytes);
    }
    return bytes;
  };
  const auto firstMiss = [](const auto& got, const auto& want) -> std::ptrdiff_t {
    if (got.size() != want.size()) return 0;
    const auto miss = std::mismatch(got.begin(), got.end(), want.begin(),
                                    [](auto a, auto b) { return std::memcmp(&a, &b, sizeof a) == 0; });
    return miss.first == got.end() ? -1 : miss.first - got.begin();
  };
  std::optional<Run> reference;
  std::vector<std::vector<std::uint8_t>> referenceFrame;
  const std::vector<std::string> units = Kernels::simdUnits();
  for (const std::string& unit : units) {
    const Kernels::SimdUnit only(unit);
    for (bool pieces : {false, true}) {
      SCOPED_TRACE(testing::Message() << unit << (pieces ? " in pieces" : " whole rows"));
      const Run got = run(pieces);
      for (const ToFloat& c : toFloat)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got.floats[c.half]), c.bits) << std::hex << "half " << c.half;
      for (std::size_t i = 0; i < std::size(toHalf); ++i)
        EXPECT_EQ(got.halves[i], toHalf[i].half) << std::hex << "float " << toHalf[i].bits;
      if (!reference) reference = got;
      if (const auto i = firstMiss(got.floats, reference->floats); i >= 0)
        ADD_FAILURE() << std::hex << "half " << i << ": " << std::bit_cast<std::uint32_t>(got.floats[i]) << ", not "
                      << std::bit_cast<std::uint32_t>(reference->floats[i]) << " as on " << units[0];
      if (const auto i = firstMiss(got.halves, reference->halves); i >= 0)
        ADD_FAILURE() << std::hex << "float " << std::bit_cast<std::uint32_t>(floats[i]) << ": " << got.halves[i]
                      << ", not " << reference->halves[i] << " as on " << units[0];
    }
    const auto frame = exported();
    if (referenceFrame.empty()) referenceFrame = frame;
    for (std::size_t e = 0; e < std::size(exports); ++e) {
      SCOPED_TRACE(testing::Message() << unit << " " << exports[e].name);
      ASSERT_FALSE(frame[e].empty());
      if (const auto i = firstMiss(frame[e], referenceFrame[e]); i >= 0) {
        const std::uint16_t* pixel = &frameHalves[i / exports[e].pixelBytes * 4];
        ADD_FAILURE() << std::hex << "byte " << i % exports[e].pixelBytes << " of the pixel of halves " << pixel[0]
                      << " " << pixel[1] << " " << pixel[2] << " " << pixel[3] << " differs from " << units[0] << "'s";
      }
    }
  }
}

TEST_F(CpuPathBasicTest, CopiesFillsAndLightCodesGiveTheirShadersImages) {
  const std::pair<const char*, Picture> pictures[] = {
      {"one pixel", onePixel(23, 9)}, {"edge", colourEdge(19, 6)}, {"margins", marginRectangle(21, 11)}};
  const Picture below = makePicture(17, 13, [](std::int32_t x, std::int32_t y) {
    const float a = (x + y) % 4 == 0 ? 0.0f : 0.3f + 0.04f * static_cast<float>(x);
    return Rgba4{a * 0.2f, a * 0.7f, a, a};
  });
  // blend entries: 0 over, 3 replace, 7 multiplying alpha, 12 and 14 as the glows use them
  struct Case {
    const char* shader;
    std::function<Picture(Media::ResourceBuffer&)> pass;
  };
  const auto ontoBelow = [&](const std::function<void(Media::ResourceBuffer&)>& draw) {
    auto target = upload(below);
    draw(*target);
    return read(*target);
  };
  std::vector<Case> cases;
  for (std::size_t blend : {0u, 3u, 7u, 12u}) {
    for (std::pair<int, int> offset : {std::pair{0, 0}, std::pair{-3, 2}, std::pair{5, -4}, std::pair{-40, 0}}) {
      cases.push_back({"copy_offset", [=, &ontoBelow](Media::ResourceBuffer& image) {
                         return ontoBelow([&](Media::ResourceBuffer& target) {
                           Effect::Passes::copyOffset(target, image, offset.first, offset.second, blend);
                         });
                       }});
    }
    cases.push_back({"solid_color", [=, &ontoBelow](Media::ResourceBuffer&) {
                       return ontoBelow([&](Media::ResourceBuffer& target) {
                         Effect::Passes::solidColor(target, {0.25f, 0.5f, 0.75f, 0.6f}, blend);
                       });
                     }});
  }
  for (float base : {1.0f, 7.5f}) {
    cases.push_back({"log_decode", [=](Media::ResourceBuffer& image) {
                       return read(*Effect::Passes::logDecode(*Effect::Passes::expEncode(image, base), base));
                     }});
  }
  for (const auto& [name, picture] : pictures) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name << " " << c.shader << " case " << (&c - cases.data()));
      const auto [cpu, gpu] = bothBodies(c.shader, [&] {
        auto image = upload(picture);
        return c.pass(*image);
      });
      expectPicture(cpu, gpu, kTolerance);
    }
  }
}

TEST_F(CpuPathBasicTest, FiltersOfOneTexelPerPixelGiveTheirShadersImages) {
  const std::pair<const char*, Picture> pictures[] = {
      {"one pixel", onePixel(23, 9)}, {"edge", colourEdge(19, 6)}, {"margins", marginRectangle(21, 11)}};
  struct Case {
    const char* name;
    const char* shader;
    std::function<std::unique_ptr<Media::ResourceBuffer>(std::unique_ptr<Media::ResourceBuffer>)> filter;
  };
  std::vector<Case> cases;
  for (bool fill : {false, true}) {
    cases.push_back({"expanded", fill ? "copy_offset_clamp" : "copy_offset", [this, fill](auto image) {
                       auto expand = make<Effect::BasicExpand>();
                       setNumber(*expand, L"上", 3), setNumber(*expand, L"左", 5), setNumber(*expand, L"右", 2);
                       expand->fill.value = fill;
                       return expand->filterVideo(context_, std::move(image));
                     }});
  }
  cases.push_back({"alpha inverted", "invert_alpha", [this](auto image) {
                     auto invert = make<Effect::BasicInvert>();
                     invert->invertAlpha.value = true;
                     return invert->filterVideo(context_, std::move(image));
                   }});
  cases.push_back({"gradation", "copy_alpha", [this](auto image) {
                     auto gradation = make<Effect::GradationFilter>();
                     setNumber(*gradation, L"強さ", 70), setNumber(*gradation, L"角度", 30);
                     setNumber(*gradation, L"幅", 9);
                     return gradation->filterVideo(context_, std::move(image));
                   }});
  for (const auto& [name, picture] : pictures) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name << " " << c.name);
      const auto [cpu, gpu] = bothBodies(c.shader, [&] { return read(*c.filter(upload(picture))); });
      expectPicture(cpu, gpu, kTolerance);
    }
  }
}

}  // namespace
}  // namespace EffectsTesting
