#include "media/audio_vector.h"

#include <cmath>
#include <cstring>

namespace Media::AudioVector {

namespace {

using v8f = float __attribute__((vector_size(32)));
using v8i = std::int32_t __attribute__((vector_size(32)));
using v8u = std::uint32_t __attribute__((vector_size(32)));
using v16s = std::int16_t __attribute__((vector_size(32)));

constexpr float kPcm16Scale = 0.000030517578f;  // 2^-15
constexpr float kPcm24Scale = 4.656613e-10f;    // 2^-31

// By reference, not by value: a vector passed by value changes the calling
// convention between the clones.
template <typename V>
inline __attribute__((always_inline)) void load(V& v, const void* p) {
  std::memcpy(&v, p, sizeof(V));
}

template <typename V>
inline __attribute__((always_inline)) void store(void* p, const V& v) {
  std::memcpy(p, &v, sizeof(V));
}

std::int16_t toPcm16(float x) {
  const float v = x * 32768.0f;
  if (v != v) return 0;
  if (v <= -32768.0f) return -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<std::int16_t>(std::nearbyint(v));
}

}  // namespace

// Each vector loop is a body compiled twice, for processors with AVX2 and
// for the rest, and the public function calls the one the processor runs.
// (Chosen on the first call rather than by the loader: resolvers that run
// while the program is loaded break sanitizer builds.)
#define TAVREN_BODY static inline __attribute__((always_inline))
#define TAVREN_DISPATCH(name, params, args)                                                  \
  namespace {                                                                                \
  __attribute__((target("avx2"))) void name##Avx2 params { name##Body args; }                \
  void name##Default params { name##Body args; }                                             \
  }                                                                                          \
  void name params {                                                                         \
    static const auto chosen = __builtin_cpu_supports("avx2") ? &name##Avx2 : &name##Default; \
    chosen args;                                                                             \
  }

TAVREN_BODY void deinterleaveFloatBody(const std::uint8_t* in, float* left, float* right, std::uint32_t samples) {
  std::uint32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    v8f a;
    load(a, in + i * 8);
    v8f b;
    load(b, in + i * 8 + 32);
    store(left + i, __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14));
    store(right + i, __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15));
  }
  for (; i < samples; ++i) {
    std::memcpy(left + i, in + i * 8, 4);
    std::memcpy(right + i, in + i * 8 + 4, 4);
  }
}

TAVREN_BODY void deinterleavePcm16Body(const std::uint8_t* in, float* left, float* right, std::uint32_t samples) {
  std::uint32_t i = 0;
  // A sample frame read as one 32-bit lane holds left in its low half and
  // right in its high half: shifts split them, sign included, without shuffles.
  for (; i + 8 <= samples; i += 8) {
    v8i frames;
    load(frames, in + i * 4);
    store(left + i, __builtin_convertvector((frames << 16) >> 16, v8f) * kPcm16Scale);
    store(right + i, __builtin_convertvector(frames >> 16, v8f) * kPcm16Scale);
  }
  for (; i < samples; ++i) {
    std::int16_t l, r;
    std::memcpy(&l, in + i * 4, 2);
    std::memcpy(&r, in + i * 4 + 2, 2);
    left[i] = l * kPcm16Scale;
    right[i] = r * kPcm16Scale;
  }
}

TAVREN_BODY void monoPcm16Body(const std::uint8_t* in, float* left, float* right, std::uint32_t samples) {
  std::uint32_t i = 0;
  // 32 samples a round: two 16-sample loads, four 8-float stores a plane.
  for (; i + 32 <= samples; i += 32) {
    for (std::uint32_t half = 0; half < 32; half += 16) {
      v16s s;
    load(s, in + (i + half) * 2);
      const v8f a = __builtin_convertvector(__builtin_shufflevector(s, s, 0, 1, 2, 3, 4, 5, 6, 7), v8f) * kPcm16Scale;
      const v8f b =
          __builtin_convertvector(__builtin_shufflevector(s, s, 8, 9, 10, 11, 12, 13, 14, 15), v8f) * kPcm16Scale;
      store(left + i + half, a);
      store(left + i + half + 8, b);
      store(right + i + half, a);
      store(right + i + half + 8, b);
    }
  }
  for (; i < samples; ++i) {
    std::int16_t v;
    std::memcpy(&v, in + i * 2, 2);
    left[i] = right[i] = v * kPcm16Scale;
  }
}

void pcm24(const std::uint8_t* in, std::uint32_t channels, float* left, float* right, std::uint32_t samples) {
  const auto read = [](const std::uint8_t* p) {
    const std::uint32_t top = (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                              (static_cast<std::uint32_t>(p[2]) << 24);
    return static_cast<float>(static_cast<std::int32_t>(top)) * kPcm24Scale;
  };
  for (std::uint32_t i = 0; i < samples; ++i) {
    const std::uint8_t* frame = in + static_cast<std::size_t>(i) * 3 * channels;
    left[i] = read(frame);
    right[i] = channels == 2 ? read(frame + 3) : left[i];
  }
}

TAVREN_BODY void interleaveFloatBody(const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
                     std::uint32_t blockAlign) {
  std::uint32_t i = 0;
  if (blockAlign == 8) {
    for (; i + 8 <= samples; i += 8) {
      v8f l;
    load(l, left + i);
      v8f r;
    load(r, right + i);
      store(out + i * 8, __builtin_shufflevector(l, r, 0, 8, 1, 9, 2, 10, 3, 11));
      store(out + i * 8 + 32, __builtin_shufflevector(l, r, 4, 12, 5, 13, 6, 14, 7, 15));
    }
  }
  for (; i < samples; ++i) {
    std::memcpy(out + static_cast<std::size_t>(i) * blockAlign, left + i, 4);
    std::memcpy(out + static_cast<std::size_t>(i) * blockAlign + 4, right + i, 4);
  }
}

// Eight samples at once with toPcm16's rounding and saturation: adding and
// taking away 1.5 * 2^23 rounds to the nearest integer, ties to even, for
// every value that is not saturated anyway; out-of-range lanes and NaN are
// zeroed before the conversion, which is defined only in range.
static inline __attribute__((always_inline)) void toPcm16(v8i& out, const v8f& x) {
  constexpr float kRound = 12582912.0f;
  const v8f v = x * 32768.0f;
  const v8i low = v <= -32768.0f;
  const v8i high = v >= 32767.0f;
  const v8i keep = ~(low | high | (v != v));
  const v8f rounded = (v + kRound) - kRound;
  const v8f safe = reinterpret_cast<v8f>(reinterpret_cast<v8i>(rounded) & keep);
  out = __builtin_convertvector(safe, v8i) | (low & -32768) | (high & 32767);
}

TAVREN_BODY void interleavePcm16Body(const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
                                     std::uint32_t blockAlign) {
  std::uint32_t i = 0;
  if (blockAlign == 4) {
    for (; i + 8 <= samples; i += 8) {
      v8f l, r;
      load(l, left + i);
      load(r, right + i);
      v8i a, b;
      toPcm16(a, l);
      toPcm16(b, r);
      // A sample frame is one 32-bit lane: left in the low half, right in the high.
      const v8u frames = (reinterpret_cast<v8u>(a) & 0xFFFFu) | (reinterpret_cast<v8u>(b) << 16);
      store(out + i * 4, frames);
    }
  }
  for (; i < samples; ++i) {
    const std::int16_t pair[2] = {toPcm16(left[i]), toPcm16(right[i])};
    std::memcpy(out + static_cast<std::size_t>(i) * blockAlign, pair, 4);
  }
}

TAVREN_BODY void sumToMonoBody(const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
               std::uint32_t blockAlign) {
  std::uint32_t i = 0;
  if (blockAlign == 4) {
    for (; i + 8 <= samples; i += 8) {
      v8f l, r;
      load(l, left + i);
      load(r, right + i);
      store(out + i * 4, r + l);
    }
  }
  for (; i < samples; ++i) {
    const float sum = right[i] + left[i];
    std::memcpy(out + static_cast<std::size_t>(i) * blockAlign, &sum, 4);
  }
}

TAVREN_BODY void minMaxBody(const float* left, const float* right, std::uint32_t begin, std::uint32_t end, float& low,
                            float& high) {
  std::uint32_t i = begin;
  if (end - begin >= 8) {
    v8f lo = {low, low, low, low, low, low, low, low};
    v8f hi = {high, high, high, high, high, high, high, high};
    for (; i + 8 <= end; i += 8) {
      v8f l;
    load(l, left + i);
      v8f r;
    load(r, right + i);
      lo = lo < l ? lo : l;
      lo = lo < r ? lo : r;
      hi = hi > l ? hi : l;
      hi = hi > r ? hi : r;
    }
    for (int k = 0; k < 8; ++k) {
      low = lo[k] < low ? lo[k] : low;
      high = hi[k] > high ? hi[k] : high;
    }
  }
  for (; i < end; ++i) {
    low = left[i] < low ? left[i] : low;
    low = right[i] < low ? right[i] : low;
    high = left[i] > high ? left[i] : high;
    high = right[i] > high ? right[i] : high;
  }
}

TAVREN_BODY void powerBody(const float* re, const float* im, float* out, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; k += 8) {
    v8f r;
    load(r, re + k);
    v8f i;
    load(i, im + k);
    store(out + k, r * r + i * i);
  }
}

TAVREN_BODY void mixScaledBody(float* destination, const float* source, float gain, std::uint32_t samples) {
  const v8f g = {gain, gain, gain, gain, gain, gain, gain, gain};
  std::uint32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    v8f d, s;
    load(d, destination + i);
    load(s, source + i);
    store(destination + i, d + g * s);
  }
  for (; i < samples; ++i) destination[i] += gain * source[i];
}

TAVREN_BODY void scaleRampBody(float* samples, float start, float step, std::uint32_t count) {
  const v8f steps = {0, 1, 2, 3, 4, 5, 6, 7};
  const v8f s = {step, step, step, step, step, step, step, step};
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const float base = start + step * static_cast<float>(i);
    const v8f b = {base, base, base, base, base, base, base, base};
    v8f x;
    load(x, samples + i);
    store(samples + i, x * (b + s * steps));
  }
  for (; i < count; ++i) samples[i] *= start + step * static_cast<float>(i);
}

TAVREN_BODY void weightedSumBody(float* a, float* b, float wa, float wb, std::uint32_t samples) {
  const v8f va = {wa, wa, wa, wa, wa, wa, wa, wa};
  const v8f vb = {wb, wb, wb, wb, wb, wb, wb, wb};
  std::uint32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    v8f x, y;
    load(x, a + i);
    load(y, b + i);
    const v8f sum = va * x + vb * y;
    store(a + i, sum);
    store(b + i, sum);
  }
  for (; i < samples; ++i) a[i] = b[i] = wa * a[i] + wb * b[i];
}

TAVREN_DISPATCH(deinterleaveFloat, (const std::uint8_t* in, float* left, float* right, std::uint32_t samples),
                (in, left, right, samples))
TAVREN_DISPATCH(deinterleavePcm16, (const std::uint8_t* in, float* left, float* right, std::uint32_t samples),
                (in, left, right, samples))
TAVREN_DISPATCH(monoPcm16, (const std::uint8_t* in, float* left, float* right, std::uint32_t samples),
                (in, left, right, samples))
TAVREN_DISPATCH(interleaveFloat,
                (const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
                 std::uint32_t blockAlign),
                (left, right, out, samples, blockAlign))
TAVREN_DISPATCH(interleavePcm16,
                (const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
                 std::uint32_t blockAlign),
                (left, right, out, samples, blockAlign))
TAVREN_DISPATCH(sumToMono,
                (const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
                 std::uint32_t blockAlign),
                (left, right, out, samples, blockAlign))
TAVREN_DISPATCH(minMax,
                (const float* left, const float* right, std::uint32_t begin, std::uint32_t end, float& low,
                 float& high),
                (left, right, begin, end, low, high))
TAVREN_DISPATCH(mixScaled, (float* destination, const float* source, float gain, std::uint32_t samples),
                (destination, source, gain, samples))
TAVREN_DISPATCH(scaleRamp, (float* samples, float start, float step, std::uint32_t count),
                (samples, start, step, count))
TAVREN_DISPATCH(weightedSum, (float* a, float* b, float wa, float wb, std::uint32_t samples), (a, b, wa, wb, samples))
TAVREN_DISPATCH(power, (const float* re, const float* im, float* out, std::uint32_t count), (re, im, out, count))

}  // namespace Media::AudioVector
