#pragma once
// The layered composition that the render benchmarks and their peers draw,
// and the one check that every side's frame passes.
//
// The pictures: distinct 8-bit pictures with straight alpha, as PNG files
// hold them, each with its own cells of flat colour (sharp colour edges), a
// slow gradient, an alpha that varies smoothly between 0.04 and 0.24, and
// holes and near-opaque marks inside some cells (sharp alpha edges, kept
// clear of the colour edges, so that a blur of straight alpha and one of
// premultiplied alpha agree). The translucency lets every layer show: the
// bottom one of eight still shows by about a third.
//
// The reference: each picture premultiplied, blurred with a kernel (the
// same weights along each axis, transparent outside the picture), moved
// right by its layer's offset and drawn with the plain blend over black,
// computed in floats. A frame is its colour over black, as RGB floats.
//
// The check: the frame against the reference over every pixel but a
// margin at the edges (where each side blurs across the edge its own way),
// by three measures. The mean difference catches a frame darker or lighter
// all over; the deviation (the root mean square of the difference less the
// mean), a missing layer or a wrong blend; the blur (how far the frame
// lies toward the same layers without blur), a blur weaker or stronger
// than asked, which moves every edge, and which the roundings of 8-bit
// peers do not move. Peers that blur with their own kernels and round to
// 8 bits at every blend stay inside the limits; a frame without blur, with
// every radius or sigma a quarter smaller, or with a layer missing does
// not (tests/bench).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Composition {

// An 8-bit picture, RGBA rows with straight alpha, without padding.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

inline std::uint32_t hash(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  return h ^ (h >> 16);
}

// The picture of a layer: each index gives another.
inline Picture picture(int index, std::uint32_t width, std::uint32_t height) {
  const auto k = static_cast<std::uint32_t>(index);
  // Cells of each picture have their own size and origin, so that the
  // layers' edges do not coincide.
  const std::uint32_t cell = 40 + 6 * (k % 8), ox = 13 * k, oy = 29 * k;
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<double> alongX(width), alongY(height);
  for (std::uint32_t x = 0; x < width; ++x) alongX[x] = std::sin(kTwoPi * ((1 + k % 3) * x / double(width) + k / 8.0));
  for (std::uint32_t y = 0; y < height; ++y)
    alongY[y] = std::cos(kTwoPi * ((1 + k % 2) * y / double(height) + k / 5.0));
  Picture p{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t cx = (x + ox) / cell, cy = (y + oy) / cell;
      const std::uint32_t lx = (x + ox) % cell, ly = (y + oy) % cell;
      const std::uint32_t h = hash(k * 0x9e3779b1U + hash(cx * 0x85ebca6bU + hash(cy)));
      double rgb[3] = {0.1 + 0.85 * (h & 255) / 255.0, 0.1 + 0.85 * ((h >> 8) & 255) / 255.0,
                       0.1 + 0.85 * ((h >> 16) & 255) / 255.0};
      rgb[0] = 0.8 * rgb[0] + 0.2 * x / (width - 1);
      rgb[2] = 0.8 * rgb[2] + 0.2 * y / (height - 1);
      double a = 0.14 + 0.10 * alongX[x] * alongY[y];
      const bool mark = lx >= cell / 3 && lx < 2 * cell / 3 && ly >= cell / 3 && ly < 2 * cell / 3;
      if (mark && (h >> 24) % 3 == 0) a = 0;
      if (mark && (h >> 24) % 3 == 1) a = 0.9;
      std::uint8_t* q = &p.rgba[(std::size_t{y} * width + x) * 4];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::lround(rgb[c] * 255));
      q[3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
  return p;
}

// A blur's weights along one axis over offsets -r ... r.
using Kernel = std::vector<double>;

// Boxes of the given radii, one after the other. A fractional radius
// weighs the pixels just beyond its whole part by the fraction.
inline Kernel boxes(const std::vector<double>& radii) {
  Kernel k = {1};
  for (double radius : radii) {
    const auto whole = static_cast<int>(std::floor(radius));
    const double fraction = radius - whole;
    const int reach = whole + (fraction > 0 ? 1 : 0);
    std::vector<double> box(static_cast<std::size_t>(2 * reach + 1), 1.0 / (2 * radius + 1));
    if (fraction > 0) box.front() = box.back() = fraction / (2 * radius + 1);
    Kernel next(k.size() + box.size() - 1);
    for (std::size_t i = 0; i < k.size(); ++i)
      for (std::size_t j = 0; j < box.size(); ++j) next[i + j] += k[i] * box[j];
    k = next;
  }
  return k;
}

// The blur of "ぼかし" at a range: boxes of range - range / 2 and range / 2.
inline Kernel rangeKernel(std::int32_t range) {
  return boxes({static_cast<double>(range - range / 2), static_cast<double>(range / 2)});
}

// Premultiplied RGBA floats.
struct Layer {
  std::uint32_t width = 0, height = 0;
  std::vector<float> rgba;
};

// A frame's colour over black: RGB floats, 0 to 1.
struct Frame {
  std::uint32_t width = 0, height = 0;
  std::vector<float> rgb;
};

inline Frame blackFrame(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::vector<float>(std::size_t{width} * height * 3, 0.0f)};
}

// Draws the layer over the frame with the plain blend, moved right by the
// offset (what falls outside the frame is cut).
inline void drawOver(Frame& frame, const Layer& layer, std::int32_t offset) {
  for (std::uint32_t y = 0; y < frame.height && y < layer.height; ++y)
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::int64_t from = std::int64_t{x} - offset;
      if (from < 0 || from >= layer.width) continue;
      const float* p = &layer.rgba[(std::size_t{y} * layer.width + static_cast<std::size_t>(from)) * 4];
      float* q = &frame.rgb[(std::size_t{y} * frame.width + x) * 3];
      for (int c = 0; c < 3; ++c) q[c] = p[c] + q[c] * (1 - p[3]);
    }
}

// Makes the layers of pictures, one at a time, in buffers kept from one to
// the next: on this machine a page touched for the first time costs more
// than the blur's arithmetic on it.
class LayerMaker {
 public:
  // The picture premultiplied and blurred by the kernel (not when it is
  // empty), transparent outside; valid until the next call.
  const Layer& make(const Picture& picture, const Kernel& kernel) {
    const std::size_t w = picture.width, h = picture.height, row = w * 4;
    layer_.width = picture.width, layer_.height = picture.height;
    layer_.rgba.resize(picture.rgba.size());
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
      const float a = picture.rgba[i + 3] / 255.0f;
      for (std::size_t c = 0; c < 3; ++c) layer_.rgba[i + c] = picture.rgba[i + c] / 255.0f * a;
      layer_.rgba[i + 3] = a;
    }
    if (kernel.empty()) return layer_;
    const std::vector<float> weights(kernel.begin(), kernel.end());
    const std::size_t reach = weights.size() / 2;
    // Along rows, from a row with transparent ends into across_.
    across_.resize(layer_.rgba.size());
    padded_.assign((w + 2 * reach) * 4, 0.0f);
    for (std::size_t y = 0; y < h; ++y) {
      std::copy_n(&layer_.rgba[y * row], row, &padded_[reach * 4]);
      float* out = &across_[y * row];
      std::fill_n(out, row, 0.0f);
      for (std::size_t k = 0; k < weights.size(); ++k) accumulate(out, &padded_[k * 4], weights[k], row);
    }
    // Along columns, back into the layer.
    for (std::size_t y = 0; y < h; ++y) {
      float* out = &layer_.rgba[y * row];
      std::fill_n(out, row, 0.0f);
      for (std::size_t k = 0; k < weights.size(); ++k)
        if (y + k >= reach && y + k - reach < h) accumulate(out, &across_[(y + k - reach) * row], weights[k], row);
    }
    return layer_;
  }

 private:
  static void accumulate(float* __restrict out, const float* __restrict from, float weight, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] += weight * from[i];
  }
  Layer layer_;
  std::vector<float> across_, padded_;
};

// What a composition is: the layers' pictures, lowest first, each moved
// right by step pixels more than the one below and blurred by the kernel
// (none when empty).
struct Stack {
  const std::vector<Picture>* pictures = nullptr;
  std::int32_t step = 0;
  Kernel kernel;
};

// The frame of the composition, and of the same layers without blur: the
// check measures how far a frame lies from the one toward the other.
struct Reference {
  Frame blurred, unblurred;
};

inline Frame frameOf(const Stack& composition) {
  const std::vector<Picture>& pictures = *composition.pictures;
  Frame frame = blackFrame(pictures.at(0).width, pictures.at(0).height);
  LayerMaker layers;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    drawOver(frame, layers.make(pictures[i], composition.kernel), static_cast<std::int32_t>(i) * composition.step);
  return frame;
}

inline Reference reference(const Stack& composition) {
  Stack sharp = composition;
  sharp.kernel.clear();
  return {frameOf(composition), frameOf(sharp)};
}

// A frame of RGB bytes, as the peers write them; empty when the bytes are
// not a whole frame.
inline Frame fromRgb24(std::uint32_t width, std::uint32_t height, const std::string& bytes) {
  if (bytes.size() != std::size_t{width} * height * 3) return {};
  Frame frame{width, height, std::vector<float>(bytes.size())};
  for (std::size_t i = 0; i < bytes.size(); ++i) frame.rgb[i] = static_cast<std::uint8_t>(bytes[i]) / 255.0f;
  return frame;
}

// How a frame compares with the reference, channel by channel.
struct Measures {
  std::size_t compared = 0;  // pixels inside the margin
  double mean = 0;           // the mean difference, frame less reference
  double deviation = 0;      // the root mean square of the difference less its mean
  // Where the frame lies from the reference (0) toward the layers without
  // blur (1): the projection of the difference on that way.
  double blur = 0;
};

// The limits. Each of 8 blends rounded down to 8 bits may lose half a
// level; the peers' kernels and roundings move edges by 1.5 levels at
// most (rms), a missing layer by 6 and more, a blur a quarter weaker
// 2 to 3; a tenth of the way to no blur is about half what a quarter
// weaker blur makes (see tests/bench).
constexpr double kMaxMean = 4.0 / 255;
constexpr double kMaxDeviation = 2.0 / 255;
constexpr double kMaxBlur = 0.1;
// The edges left out: more than any side's blur reaches across them.
constexpr std::uint32_t kMargin = 16;

inline Measures measure(const Frame& frame, const Reference& reference) {
  Measures m;
  const Frame& r = reference.blurred;
  const Frame& u = reference.unblurred;
  if (frame.width != r.width || frame.height != r.height || frame.rgb.size() != r.rgb.size() ||
      u.rgb.size() != r.rgb.size() || frame.width <= 2 * kMargin || frame.height <= 2 * kMargin)
    return m;
  double sum = 0, squares = 0, along = 0, way = 0;
  for (std::uint32_t y = kMargin; y + kMargin < frame.height; ++y) {
    const std::size_t begin = (std::size_t{y} * frame.width + kMargin) * 3;
    const std::size_t end = (std::size_t{y} * frame.width + frame.width - kMargin) * 3;
    for (std::size_t i = begin; i < end; ++i) {
      const double d = double{frame.rgb[i]} - r.rgb[i], toward = double{u.rgb[i]} - r.rgb[i];
      sum += d;
      squares += d * d;
      along += d * toward;
      way += toward * toward;
    }
    m.compared += frame.width - 2 * kMargin;
  }
  const double values = 3.0 * static_cast<double>(m.compared);
  m.mean = sum / values;
  m.deviation = std::sqrt(std::max(0.0, squares / values - m.mean * m.mean));
  m.blur = way > 0 ? along / way : 0;
  return m;
}

inline bool composed(const Measures& m) {
  return m.compared > 0 && std::fabs(m.mean) <= kMaxMean && m.deviation <= kMaxDeviation &&
         std::fabs(m.blur) <= kMaxBlur;
}

inline std::string describe(const Measures& m) {
  char text[256];
  std::snprintf(text, sizeof text, "%zu pixels: mean %+.2f/255, deviation %.2f/255, blur %+.3f of the way to none: %s",
                m.compared, m.mean * 255, m.deviation * 255, m.blur,
                composed(m) ? "the composition" : "NOT the composition");
  return text;
}

}  // namespace Composition
