#pragma once
// The sample loops of the audio buffers, on 256-bit vectors where the
// processor has them (chosen at run time) and 128-bit ones elsewhere.
#include <cstdint>

namespace Media::AudioVector {

// Interleaved input (2 channels) to two planes.
void deinterleaveFloat(const std::uint8_t* in, float* left, float* right, std::uint32_t samples);
void deinterleavePcm16(const std::uint8_t* in, float* left, float* right, std::uint32_t samples);
// One 16-bit channel into both planes.
void monoPcm16(const std::uint8_t* in, float* left, float* right, std::uint32_t samples);
// 24-bit PCM of 1 or 2 channels into two planes.
void pcm24(const std::uint8_t* in, std::uint32_t channels, float* left, float* right, std::uint32_t samples);

// Planes to interleaved output with a stride of blockAlign bytes.
void interleaveFloat(const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
                     std::uint32_t blockAlign);
void interleavePcm16(const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
                     std::uint32_t blockAlign);
void sumToMono(const float* left, const float* right, std::uint8_t* out, std::uint32_t samples,
               std::uint32_t blockAlign);

// Lowest and highest sample of both planes over [begin, end), folded into
// low and high.
void minMax(const float* left, const float* right, std::uint32_t begin, std::uint32_t end, float& low, float& high);

// Mixing and gain, exactly over [0, samples): the tails past the last
// whole vector run one sample at a time, so nothing outside is touched.
// destination[i] += gain * source[i].
void mixScaled(float* destination, const float* source, float gain, std::uint32_t samples);
// samples[i] *= start + step * i.
void scaleRamp(float* samples, float start, float step, std::uint32_t count);
// a[i] = b[i] = wa * a[i] + wb * b[i].
void weightedSum(float* a, float* b, float wa, float wb, std::uint32_t samples);

// power[k] = re[k]^2 + im[k]^2 for k < count (a multiple of 8).
void power(const float* re, const float* im, float* power, std::uint32_t count);

}  // namespace Media::AudioVector
