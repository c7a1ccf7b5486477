#pragma once
// The frame check of the peers in `bench_peers`: a peer's frame is compared
// with the composition computed here on the CPU, over the whole frame, so
// that a peer that silently drops layers (a module that could not load, a
// picture without its alpha) fails the benchmark instead of giving a rate.
// The peers blur with their own kernels and round to 8 bits at every
// blend, so two measures decide: the share of pixels off by more than such
// differences explain (a wrong blur or blend moves most of the frame), and
// the mean difference (a dropped layer darkens the whole frame alike,
// where a different kernel only moves edges both ways).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PeerCheck {

// An 8-bit picture, rows of `channels` bytes a pixel, without padding.
struct Bytes {
  std::uint32_t width = 0, height = 0, channels = 0;
  std::string data;
  bool whole() const { return data.size() == std::size_t{width} * height * channels; }
  std::uint8_t at(std::uint32_t x, std::uint32_t y, std::uint32_t c) const {
    return static_cast<std::uint8_t>(data[(std::size_t{y} * width + x) * channels + c]);
  }
};

// Premultiplied RGBA floats of a frame.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  float* at(std::uint32_t x, std::uint32_t y) { return &rgba[(std::size_t{y} * width + x) * 4]; }
  const float* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
};

// One axis of the blur with the weights over offsets -r ... r, the edge
// pixels repeated beyond the picture.
inline Image blurAxis(const Image& in, const std::vector<double>& weights, bool vertical) {
  const auto r = static_cast<std::int64_t>(weights.size() / 2);
  Image out{in.width, in.height, std::vector<float>(in.rgba.size())};
  const std::int64_t length = vertical ? in.height : in.width;
  for (std::uint32_t y = 0; y < in.height; ++y)
    for (std::uint32_t x = 0; x < in.width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      const std::int64_t at = vertical ? y : x;
      for (std::int64_t k = -r; k <= r; ++k) {
        const auto i = static_cast<std::uint32_t>(std::clamp<std::int64_t>(at + k, 0, length - 1));
        const float* p = vertical ? in.at(x, i) : in.at(i, y);
        for (int c = 0; c < 4; ++c) sum[c] += weights[static_cast<std::size_t>(k + r)] * p[c];
      }
      for (int c = 0; c < 4; ++c) out.at(x, y)[c] = static_cast<float>(sum[c]);
    }
  return out;
}

// The picture (RGBA bytes, straight alpha) blurred with the weights along
// each axis, drawn `layers` times over opaque black with the plain blend.
inline Image composition(const Bytes& picture, const std::vector<double>& weights, int layers) {
  if (!picture.whole() || picture.channels != 4) return {};
  Image layer{picture.width, picture.height, std::vector<float>(std::size_t{picture.width} * picture.height * 4)};
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const float a = picture.at(x, y, 3) / 255.0f;
      float* p = layer.at(x, y);
      for (std::uint32_t c = 0; c < 3; ++c) p[c] = picture.at(x, y, c) / 255.0f * a;
      p[3] = a;
    }
  layer = blurAxis(blurAxis(layer, weights, false), weights, true);
  Image frame{layer.width, layer.height, std::vector<float>(layer.rgba.size())};
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4) frame.rgba[i + 3] = 1;
  for (int n = 0; n < layers; ++n)
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
      for (std::size_t c = 0; c < 4; ++c)
        frame.rgba[i + c] = layer.rgba[i + c] + frame.rgba[i + c] * (1 - layer.rgba[i + 3]);
  return frame;
}

// How a peer's frame (RGB bytes) compares with the composition.
struct Difference {
  std::size_t compared = 0;   // pixels inside the margin
  std::size_t differing = 0;  // of them, those off by more than the threshold
  double largest = 0;         // the largest difference of a channel, 0 to 1
  double mean = 0;            // the mean difference of the channels, frame less reference
};

// Pixels within `margin` of the frame's edges are left out: each peer
// blurs across the edge its own way.
inline Difference compare(const Bytes& frame, const Image& reference, std::uint32_t margin, double threshold) {
  Difference d;
  if (!frame.whole() || frame.width != reference.width || frame.height != reference.height || frame.channels < 3 ||
      reference.rgba.empty())
    return d;
  for (std::uint32_t y = margin; y + margin < frame.height; ++y)
    for (std::uint32_t x = margin; x + margin < frame.width; ++x) {
      double error = 0;
      for (std::uint32_t c = 0; c < 3; ++c) {
        const double difference = frame.at(x, y, c) / 255.0 - reference.at(x, y)[c];
        error = std::max(error, std::fabs(difference));
        d.mean += difference;
      }
      ++d.compared;
      d.largest = std::max(d.largest, error);
      if (error > threshold) ++d.differing;
    }
  if (d.compared > 0) d.mean /= 3.0 * static_cast<double>(d.compared);
  return d;
}

// Whether the difference is the composition's: at most a tenth of the
// pixels off by more than 8 levels (blur kernels and rounding differ at
// edges), and a mean within 4 levels (a blend rounded down 8 times costs
// 2 or 3; the bottom layer of the test picture adds about 6).
constexpr double kThreshold = 8.0 / 255;
inline bool composed(const Difference& d) {
  return d.compared > 0 && static_cast<double>(d.differing) <= 0.1 * static_cast<double>(d.compared) &&
         std::fabs(d.mean) <= 4.0 / 255;
}

}  // namespace PeerCheck
