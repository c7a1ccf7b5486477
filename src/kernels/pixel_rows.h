#pragma once
// Rows of RGBA pixels in SIMD for the conversion passes: texels of the
// upload and output formats to four floats and back, and the per-pixel
// colour operations of the conversion shaders, done in place on rows of
// four floats per pixel. Run-time dispatch to the widest unit, as rows.h.
#include <cstddef>
#include <cstdint>

namespace Kernels::PixelRows {

// Texels to floats; counts in values (four per pixel) unless named pixels.
void unorm8ToFloat(const std::uint8_t* in, float* out, std::size_t count);
void unorm16ToFloat(const std::uint16_t* in, float* out, std::size_t count);
void snorm16ToFloat(const std::int16_t* in, float* out, std::size_t count);
// B, G, R, A bytes to R, G, B, A floats; `opaque` reads alpha as one.
void bgra8ToFloat(const std::uint8_t* in, float* out, std::size_t pixels, bool opaque);
// Floats to texels, clamped (NaN as 0) and rounded to nearest as the
// texel path rounds (texels.h): halves away from zero in 8 bits, to even in
// 16.
void floatToUnorm8(const float* in, std::uint8_t* out, std::size_t count);
// R, G, B, A floats to B, G, R, A bytes.
void floatToBgra8(const float* in, std::uint8_t* out, std::size_t pixels);
void floatToUnorm16(const float* in, std::uint16_t* out, std::size_t count);
void floatToSnorm16(const float* in, std::int16_t* out, std::size_t count);

// In place on `pixels` pixels of four floats.
void premultiply(float* rgba, std::size_t pixels);
// Straight colour; a transparent pixel becomes all zeros.
void unpremultiply(float* rgba, std::size_t pixels);
void opaque(float* rgba, std::size_t pixels);
// Every channel into [0, alpha].
void clampPremultiplied(float* rgba, std::size_t pixels);
// Straight colour kept, alpha inverted; nearly transparent becomes white.
void invertAlpha(float* rgba, std::size_t pixels);
// Every value times s (counts in values).
void scale(float* values, float s, std::size_t count);
// The pixel's alpha times the colour.
void alphaTimes(float* rgba, const float colour[4], std::size_t pixels);
// out = M (rgb + offset.rgb, 1 + offset.a), M by rows.
void yuvToRgb(float* rgba, const float matrix[16], const float offset[4], std::size_t pixels);
// out = M saturate(rgba) + offset, M by rows.
void rgbToYuv(float* rgba, const float matrix[16], const float offset[4], std::size_t pixels);

}  // namespace Kernels::PixelRows
