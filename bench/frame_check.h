#pragma once
// The frame checks of the render benchmarks: a rendered frame is read back
// outside the timing and compared with values computed here on the CPU,
// independently of the render path, so that an empty or wrong frame fails
// the benchmark instead of looking fast. A composition's frame, ours or a
// peer's, passes the one check of composition.h over all its pixels; ours
// is also held to the working format's precision at a handful of pixels.
// Also the picture with detail and translucency that the single passes
// draw, and the references of the passes they run: the blur's two box
// passes per axis, the premultiplied over and the BT.709 decoding of YUV
// bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "composition.h"
#include "media/gpu_image.h"
#include "media/image_buffer.h"

namespace FrameCheck {

// A premultiplied colour.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

inline Rgba operator*(const Rgba& c, double f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
inline Rgba operator+(const Rgba& x, const Rgba& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }

// The plain blend: top over bottom, both premultiplied.
inline Rgba over(const Rgba& top, const Rgba& bottom) { return top + bottom * (1 - top.a); }

inline float fromHalf(std::uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const auto mantissa = static_cast<float>(half & 0x3FF);
  const float magnitude = exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
  return half & 0x8000 ? -magnitude : magnitude;
}

// Values in [0, 1] only: what the pictures here hold.
inline std::uint16_t toHalf(double value) {
  if (value <= 0) return 0;
  int exponent = 0;
  const double mantissa = std::frexp(value, &exponent);  // [0.5, 1)
  const auto bits = static_cast<std::uint16_t>(std::lround((mantissa * 2 - 1) * 1024));
  if (exponent - 1 + 15 <= 0) return static_cast<std::uint16_t>(std::lround(value * 16777216.0));  // subnormal
  // Added: a mantissa that rounds up to 1024 carries into the exponent.
  return static_cast<std::uint16_t>(((exponent - 1 + 15) << 10) + bits);
}

inline double roundedToHalf(double value) { return fromHalf(toHalf(value)); }

// A pattern with gradients, sharp edges and alpha that is 1 in some cells,
// translucent in others and 0 on thin lines; as it is stored (half floats).
inline Rgba detailTexel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  const std::int32_t cx = x / 60, cy = y / 60;
  const double r = static_cast<double>(x) / (width - 1);
  const double g = (cx + cy) % 2 ? 0.85 : 0.15;
  const double b = static_cast<double>(y) / (height - 1);
  double a = (cx + 2 * cy) % 3 == 0 ? 1.0 : 0.2 + 0.6 * static_cast<double>((x + y) % 256) / 255.0;
  if (x % 97 == 0 || y % 89 == 0) a = 0;
  return {roundedToHalf(r * a), roundedToHalf(g * a), roundedToHalf(b * a), roundedToHalf(a)};
}

// A texel of a picture, transparent outside it.
using Picture = std::function<Rgba(std::int32_t x, std::int32_t y)>;

// The picture's texels as a picture of the size in half or single floats,
// uploaded once.
inline std::shared_ptr<Media::ResourceBuffer> uploadPicture(
    const Picture& texels, std::uint32_t width, std::uint32_t height,
    Platform::Gpu::Format format = Platform::Gpu::FORMAT_R16G16B16A16_FLOAT) {
  const bool half = format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
  std::vector<std::uint16_t> halves(half ? std::size_t{width} * height * 4 : 0);
  std::vector<float> floats(half ? 0 : std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba c = texels(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      const std::size_t i = (std::size_t{y} * width + x) * 4;
      const double channels[4] = {c.r, c.g, c.b, c.a};
      for (std::size_t k = 0; k < 4; ++k) {
        if (half) halves[i + k] = toHalf(channels[k]);
        else floats[i + k] = static_cast<float>(channels[k]);
      }
    }
  Platform::Gpu::SubresourceData data;
  data.data = half ? static_cast<const void*>(halves.data()) : static_cast<const void*>(floats.data());
  data.rowPitch = width * (half ? 8 : 16);
  return std::make_shared<Media::ResourceBuffer>(width, height, format, &data);
}

inline Picture detailPattern(std::int32_t width, std::int32_t height) {
  return [width, height](std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgba{};
    return detailTexel(x, y, width, height);
  };
}

inline std::shared_ptr<Media::ResourceBuffer> detailPicture(
    std::uint32_t width, std::uint32_t height,
    Platform::Gpu::Format format = Platform::Gpu::FORMAT_R16G16B16A16_FLOAT) {
  return uploadPicture(detailPattern(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)), width,
                       height, format);
}

// An 8-bit picture with straight alpha premultiplied, as the image input
// keeps it (in half floats).
inline Picture stored(const Composition::Picture& picture) {
  return [&picture](std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= picture.width ||
        static_cast<std::uint32_t>(y) >= picture.height)
      return Rgba{};
    const std::uint8_t* p =
        &picture.rgba[(static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)) * 4];
    const double a = p[3] / 255.0;
    return Rgba{roundedToHalf(p[0] / 255.0 * a), roundedToHalf(p[1] / 255.0 * a), roundedToHalf(p[2] / 255.0 * a),
                roundedToHalf(a)};
  };
}

// The picture blurred with the range in the growing mode, at the point of
// the picture's own coordinates: the image grows by the range on every
// side, so its pixel (x + range, y + range) holds this.
inline Rgba blurredAt(const Picture& picture, std::int32_t range, std::int32_t x, std::int32_t y) {
  const Composition::Kernel k = Composition::rangeKernel(range);
  Rgba sum;
  for (std::int32_t dy = -range; dy <= range; ++dy)
    for (std::int32_t dx = -range; dx <= range; ++dx)
      sum = sum + picture(x + dx, y + dy) * (k[static_cast<std::size_t>(dx + range)] *
                                             k[static_cast<std::size_t>(dy + range)]);
  return sum;
}

// The colour of limited-range BT.709 bytes (Y, Cb, Cr), as frames of
// 1080 lines are decoded and encoded.
inline Rgba bt709(double y, double cb, double cr) {
  const double l = (y - 16) / 219, b = (cb - 128) / 224, r = (cr - 128) / 224;
  return {l + 1.5748 * r, l - 0.187324 * b - 0.468124 * r, l + 1.8556 * b, 1};
}

// A frame read back: its pixels as floats, whatever its format.
class FramePixels {
 public:
  explicit FramePixels(const Media::ImageBuffer& image) : width_(image.width), height_(image.height) {
    pixels_.resize(std::size_t{width_} * height_);
    for (std::uint32_t y = 0; y < height_; ++y)
      for (std::uint32_t x = 0; x < width_; ++x) pixels_[std::size_t{y} * width_ + x] = decode(image, x, y);
  }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool contains(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < width_ && static_cast<std::uint32_t>(y) < height_;
  }
  Rgba at(std::int32_t x, std::int32_t y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
  }

 private:
  static Rgba decode(const Media::ImageBuffer& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* row = image.row(y);
    switch (image.format) {
      case Platform::Gpu::FORMAT_R16G16B16A16_FLOAT: {
        std::uint16_t h[4];
        std::memcpy(h, row + std::size_t{x} * 8, 8);
        return {fromHalf(h[0]), fromHalf(h[1]), fromHalf(h[2]), fromHalf(h[3])};
      }
      case Platform::Gpu::FORMAT_R32G32B32A32_FLOAT: {
        float f[4];
        std::memcpy(f, row + std::size_t{x} * 16, 16);
        return {f[0], f[1], f[2], f[3]};
      }
      case Platform::Gpu::FORMAT_R8G8B8A8_UNORM: {
        const std::uint8_t* p = row + std::size_t{x} * 4;
        return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
      }
      case Platform::Gpu::FORMAT_B8G8R8A8_UNORM: {
        const std::uint8_t* p = row + std::size_t{x} * 4;
        return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0};
      }
      default: return {-1, -1, -1, -1};  // fails every comparison
    }
  }
  std::uint32_t width_, height_;
  std::vector<Rgba> pixels_;
};

// A pixel of the frame and what it must hold.
struct Sample {
  std::int32_t x, y;
  Rgba expected;
};

// Empty when every sample matches within the tolerance (each channel);
// else what the first one that does not holds. The largest difference is
// left in worst.
inline std::string compare(const FramePixels& frame, const std::vector<Sample>& samples, double tolerance,
                           double* worst = nullptr) {
  if (frame.width() == 0 || frame.height() == 0) return "the frame is empty (no pixels read back)";
  if (samples.empty()) return "no reference to check the frame against";
  double largest = 0;
  std::string message;
  for (const Sample& s : samples) {
    if (!frame.contains(s.x, s.y)) return "a sample lies outside the frame";
    const Rgba got = frame.at(s.x, s.y);
    const Rgba& want = s.expected;
    const double error = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b),
                                   std::fabs(got.a - want.a)});
    largest = std::max(largest, std::isnan(error) ? 1e9 : error);
    if (message.empty() && !(error <= tolerance)) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "wrong frame: pixel (%d, %d) is (%.4f %.4f %.4f %.4f), the CPU reference (%.4f %.4f %.4f %.4f)",
                    s.x, s.y, got.r, got.g, got.b, got.a, want.r, want.g, want.b, want.a);
      message = text;
    }
  }
  if (worst != nullptr) *worst = largest;
  return message;
}

// Fails the benchmark with the comparison's message; true when it passed.
// "frame_error" reports the largest difference from the reference.
inline bool check(benchmark::State& state, const FramePixels& frame, const std::vector<Sample>& samples,
                  double tolerance) {
  double worst = 0;
  const std::string message = compare(frame, samples, tolerance, &worst);
  state.counters["frame_error"] = worst;
  if (message.empty()) return true;
  state.SkipWithError(message.c_str());
  return false;
}

// The tolerance of frames in the working format: every pass rounds to half
// floats (a relative step of 2^-11), and a frame adds up a dozen of them.
constexpr double kHalfFrameTolerance = 4.0 / 1024;

// Pixels spread over a 1920 x 1080 frame: its corners and edges (where a
// growing blur fades in), cell corners and transparent lines of the
// pattern, and a few in between.
inline std::vector<std::pair<std::int32_t, std::int32_t>> spreadPoints() {
  return {{0, 0},      {3, 540},    {1919, 1079}, {1916, 2},   {60, 60},    {97, 300},  {959, 540},
          {970, 89},   {1200, 601}, {1500, 715},  {300, 1077}, {1800, 960}, {481, 119}, {1700, 30}};
}

// The expected frame at the points, from the reference of one pixel.
inline std::vector<Sample> samplesAt(const std::vector<std::pair<std::int32_t, std::int32_t>>& points,
                                     const std::function<Rgba(std::int32_t, std::int32_t)>& reference) {
  std::vector<Sample> samples;
  for (const auto& [x, y] : points) samples.push_back({x, y, reference(x, y)});
  return samples;
}

// Full-frame layers, one picture each, the lowest first, each moved right
// by its offset and blurred with the range (0: not blurred), drawn with the
// plain blend over a transparent frame.
inline Rgba layersAt(const std::vector<Picture>& pictures, const std::vector<std::int32_t>& offsets, std::int32_t range,
                     std::int32_t x, std::int32_t y) {
  Rgba frame;
  for (std::size_t i = 0; i < pictures.size() && i < offsets.size(); ++i) {
    const std::int32_t at = x - offsets[i];
    frame = over(range > 0 ? blurredAt(pictures[i], range, at, y) : pictures[i](at, y), frame);
  }
  return frame;
}

// A frame read back as the composition check takes it: its colour over
// black (the premultiplied colour).
inline Composition::Frame overBlack(const FramePixels& pixels) {
  Composition::Frame frame = Composition::blackFrame(pixels.width(), pixels.height());
  for (std::uint32_t y = 0; y < pixels.height(); ++y)
    for (std::uint32_t x = 0; x < pixels.width(); ++x) {
      const Rgba c = pixels.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      float* q = &frame.rgb[(std::size_t{y} * pixels.width() + x) * 3];
      q[0] = static_cast<float>(c.r), q[1] = static_cast<float>(c.g), q[2] = static_cast<float>(c.b);
    }
  return frame;
}

// The one check of a composition's frame, whichever side made it (ours or
// a peer): prints how the side's frame compares with the reference and
// fails the benchmark when it is not the composition.
inline bool checkComposition(benchmark::State& state, const std::string& side, const Composition::Frame& frame,
                             const Composition::Reference& reference) {
  const Composition::Measures m = Composition::measure(frame, reference);
  std::fprintf(stderr, "  %s: %s\n", side.c_str(), Composition::describe(m).c_str());
  std::fflush(stderr);
  if (Composition::composed(m)) return true;
  const std::string message = side + (frame.rgb.empty() ? ": no whole frame" : ": the frame is not the composition");
  state.SkipWithError(message.c_str());
  return false;
}

}  // namespace FrameCheck
