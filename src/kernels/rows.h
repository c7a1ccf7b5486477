#pragma once
// Rows of RGBA pixels in SIMD, with run-time dispatch to the widest unit of
// the machine. Counts are in values (four per pixel); halves are the
// working format's 16-bit floats, converted with rounding to nearest even
// as the device stores them.
#include <cstddef>
#include <cstdint>

namespace Kernels::Rows {

void halfToFloat(const std::uint16_t* in, float* out, std::size_t count);
void floatToHalf(const float* in, std::uint16_t* out, std::size_t count);
// sum += row, sum -= row.
void addHalf(float* sum, const std::uint16_t* row, std::size_t count);
void subtractHalf(float* sum, const std::uint16_t* row, std::size_t count);
// sum += weight * row.
void addScaledHalf(float* sum, const std::uint16_t* row, float weight, std::size_t count);
// out = sum * scale.
void scaleToHalf(const float* sum, float scale, std::uint16_t* out, std::size_t count);
// One step of a running sum down columns: sum += add, out = sum * scale,
// sum -= drop (add or drop null: nothing there).
void slideHalf(float* sum, const std::uint16_t* add, const std::uint16_t* drop, float scale, std::uint16_t* out,
               std::size_t count);
// The same on rows of floats.
void slideFloat(float* sum, const float* add, const float* drop, float scale, float* out, std::size_t count);
// Box sums along up to four rows at once: out[k][x] = scale times the sum
// of pixels x ... x + 2 radius of line[k] (pixels of four floats; a line
// holds width + 2 radius of them).
void boxRows(const float* const* lines, float* const* outs, std::size_t rows, std::size_t width, std::size_t radius,
             float scale);
// Premultiplied over: dst = src + dst (1 - src alpha), for `pixels` pixels.
void overHalf(const float* src, std::uint16_t* dst, std::size_t pixels);
// The same with the source read from halves and scaled by `opacity` first.
void overHalfScaled(const std::uint16_t* src, float opacity, std::uint16_t* dst, std::size_t pixels);
// out = in * scale, halves to halves (an opaque copy at an opacity).
void scaleHalf(const std::uint16_t* in, float scale, std::uint16_t* out, std::size_t count);

}  // namespace Kernels::Rows
