// The two frequency analyses of an audio buffer: the banded, smoothed
// spectrum and the plain Fourier magnitudes. Both walk the buffer in blocks
// of 2048 samples that wrap around to its start.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "media/audio_buffer.h"
#include "media/audio_vector.h"

namespace Media {

namespace {

constexpr std::uint32_t kSize = 2048;
constexpr std::uint32_t kBins = 1024;
constexpr std::uint32_t kBands = 512;
constexpr float kMaxLevel = 32767.0f;

struct FftTables {
  std::array<std::uint16_t, kSize> reverse{};      // over 11 bits
  std::array<float, kSize / 2> cosine{}, sine{};   // of r x 2pi/2048, r bit-reversed over 10 bits
  std::array<double, kBands + 1> edges{};          // band i runs over [edges[i], edges[i + 1])

  FftTables() {
    for (std::uint32_t i = 0; i < kSize; ++i) {
      std::uint32_t r = 0;
      for (int bit = 0; bit < 11; ++bit) r |= ((i >> bit) & 1u) << (10 - bit);
      reverse[i] = static_cast<std::uint16_t>(r);
    }
    for (std::uint32_t g = 0; g < kSize / 2; ++g) {
      std::uint32_t r = 0;
      for (int bit = 0; bit < 10; ++bit) r |= ((g >> bit) & 1u) << (9 - bit);
      const float theta = static_cast<float>(r) * 0.0030679617f;
      cosine[g] = std::cos(theta);
      sine[g] = std::sin(theta);
    }
    edges[0] = 2.0;
    for (std::uint32_t i = 0; i < kBands; ++i) {
      const double t = static_cast<double>(i + 1) / kBands;
      edges[i + 1] = 256.0 * std::pow(t, 9.0) + 2.0 * std::pow(384.0, t);
    }
  }
};

const FftTables& tables() {
  static const FftTables instance;
  return instance;
}

// X[k] = sum x[n] e^(+2 pi i k n / 2048), in natural order, from the real
// block x.
void fft(const float* x, float* re, float* im) {
  const FftTables& t = tables();
  for (std::uint32_t i = 0; i < kSize; ++i) {
    re[i] = x[t.reverse[i]];
    im[i] = 0.0f;
  }
  for (std::uint32_t span = 1; span < kSize; span <<= 1) {
    const std::uint32_t groups = kSize / (2 * span);
    for (std::uint32_t g = 0; g < groups; ++g) {
      const float c = t.cosine[g], s = t.sine[g];
      const std::uint32_t base = g * 2 * span;
      for (std::uint32_t k = base; k < base + span; ++k) {
        const float ur = re[k], ui = im[k], vr = re[k + span], vi = im[k + span];
        re[k] = ur + vr;
        im[k] = ui + vi;
        const float dr = ur - vr, di = ui - vi;
        re[k + span] = dr * c - di * s;
        im[k + span] = dr * s + di * c;
      }
    }
  }
}

// Block j of a plane: samples from start on, wrapping around to the start.
void fillBlock(const float* plane, std::uint32_t samples, std::uint32_t start, float* block) {
  std::uint32_t source = start;
  for (std::uint32_t j = 0; j < kSize; ++j) {
    block[j] = plane[source];
    if (++source == samples) source = 0;
  }
}

struct Work {
  alignas(32) float block[kSize];
  alignas(32) float re[kSize];
  alignas(32) float im[kSize];
  alignas(32) float power[kBins];
};

// Sum of the power over [start, end), partial bins by their covered part; a
// band narrower than one bin takes the power interpolated at its start.
double bandValue(const float* power, double start, double end) {
  const double width = end - start;
  if (width < 1.0) {
    const auto k = static_cast<std::uint32_t>(start);
    const double next = k + 1 < kBins ? power[k + 1] : 0.0;
    return (power[k] + (start - k) * (next - power[k])) * width;
  }
  double sum = 0.0;
  for (auto k = static_cast<std::uint32_t>(start); k < kBins && k < end; ++k) {
    const double covered = std::min<double>(k + 1, end) - std::max<double>(k, start);
    if (covered > 0.0) sum += power[k] * covered;
  }
  return sum;
}

void accumulatePeaks(Work& work, std::array<float, kBands>& peaks) {
  fft(work.block, work.re, work.im);
  AudioVector::power(work.re, work.im, work.power, kBins);
  float* p = work.power;
  // Dips between two louder neighbours are filled, comparing unfilled values.
  float previous = p[0];
  for (std::uint32_t k = 1; k <= 510; ++k) {
    const float current = p[k];
    if (current < previous && current < p[k + 1]) p[k] = std::min(previous, p[k + 1]);
    previous = current;
  }
  const FftTables& t = tables();
  for (std::uint32_t i = 0; i < kBands; ++i) {
    const double value = bandValue(p, t.edges[i], t.edges[i + 1]);
    const float level = std::clamp(static_cast<float>(std::sqrt(value) * 48.0 - 64.0), 0.0f, kMaxLevel);
    peaks[i] = std::max(peaks[i], level);
  }
}

// Weighted neighbour average; weights of neighbours outside the list are
// left out of the sum.
std::vector<float> smooth(const std::vector<float>& values, const std::vector<float>& weights) {
  const int n = static_cast<int>(values.size());
  const int radius = static_cast<int>(weights.size() / 2);
  std::vector<float> out(values.size());
  for (int j = 0; j < n; ++j) {
    float sum = 0.0f, total = 0.0f;
    for (int d = -radius; d <= radius; ++d) {
      if (j + d < 0 || j + d >= n) continue;
      sum += values[j + d] * weights[d + radius];
      total += weights[d + radius];
    }
    out[j] = sum / total;
  }
  return out;
}

std::vector<std::int16_t> toLevels(const std::vector<float>& values) {
  std::vector<std::int16_t> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(values[i], 0.0f, kMaxLevel));
  return out;
}

}  // namespace

std::vector<std::int16_t> AudioBuffer::getSpectrum(std::int32_t bands) const {
  if (bands < 1) return {};
  const auto count = static_cast<std::uint32_t>(std::min<std::int32_t>(bands, kBins));
  std::array<float, kBands> peaks{};
  if (samples > 0) {
    auto work = std::make_unique<Work>();
    const float* planes[2] = {getChannel(0), getChannel(1)};
    const int planeCount = channels == 2 ? 2 : 1;  // a mono plane twice gives the same peaks
    for (std::uint32_t start = 0; start < samples; start += kSize) {
      for (int c = 0; c < planeCount; ++c) {
        fillBlock(planes[c], samples, start, work->block);
        accumulatePeaks(*work, peaks);
      }
    }
  }
  std::vector<float> smoothed(kBands);
  {
    const std::vector<float> a(peaks.begin(), peaks.end());
    smoothed = smooth(a, {1.0f, 2.0f, 1.0f});
  }
  std::vector<float> result(count, 0.0f);
  if (count <= kBands) {
    // Up to 256 bands the rounding sends the top values one past the last
    // band; they belong to the highest band, not to nowhere.
    for (std::uint32_t m = 0; m < kBands; ++m) {
      const std::uint32_t band = std::min((m * count + 256) / kBands, count - 1);
      result[band] = std::max(result[band], smoothed[m]);
    }
  } else {
    for (std::uint32_t j = 0; j < count; ++j) {
      const double x = static_cast<double>(j) * kBands / count;
      const auto i = static_cast<std::uint32_t>(x);
      const double next = i + 1 < kBands ? smoothed[i + 1] : 0.0;
      result[j] = static_cast<float>(smoothed[i] + (x - i) * (next - smoothed[i]));
    }
  }
  if (count >= 16 && count <= 127) {
    const auto side = static_cast<float>(2 * count);
    result = smooth(result, {side, 512.0f, side});
  } else if (count >= 128) {
    const int radius = static_cast<int>(2 * count / 256);
    std::vector<float> weights;
    for (int d = -radius; d <= radius; ++d) weights.push_back(static_cast<float>(radius - std::abs(d) + 1));
    result = smooth(result, weights);
  }
  return toLevels(result);
}

std::vector<std::int16_t> AudioBuffer::getFourier() const {
  std::vector<float> magnitudes(kBins, 0.0f);
  if (samples > 0) {
    RawAudioBuffer mono;
    convertToMono(mono);
    const float* sum = reinterpret_cast<const float*>(mono.bytes.data());
    // Every block overwrites the magnitudes, so only the last one counts.
    auto work = std::make_unique<Work>();
    const std::uint32_t last = (samples - 1) / kSize * kSize;
    fillBlock(sum, samples, last, work->block);
    fft(work->block, work->re, work->im);
    AudioVector::power(work->re, work->im, work->power, kBins);
    for (std::uint32_t k = 0; k < kBins; ++k) magnitudes[k] = std::min(std::sqrt(work->power[k]) * 48.0f, kMaxLevel);
  }
  return toLevels(magnitudes);
}

}  // namespace Media
