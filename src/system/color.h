#pragma once
// Colour conversions and hexadecimal colour texts.
#include <array>
#include <cstdint>
#include <string>

namespace System {

struct HSV {
  float hue;  // turns, 0..1
  float saturation;
  float value;
};

struct RGBA {
  float r, g, b, a;
  bool operator==(const RGBA&) const = default;
};

struct Bytes3 {
  std::uint8_t r, g, b;
  bool operator==(const Bytes3&) const = default;
};

HSV rgbToHsv(float red, float green, float blue);
RGBA hsvToRgb(float hue, float saturation, float value);
Bytes3 colorToBytes(float red, float green, float blue);
std::string colorToHex(std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::wstring colorToHexWide(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// "RRGGBB" or "RRGGBBAA" between blanks; throws "RGB argument is invalid."
// for other lengths and a standard conversion error for non-hex pairs.
RGBA parseColor(const std::string& text);
RGBA parseColorWide(const std::wstring& text);
// Six characters fill the output; other lengths leave it unchanged. A text of
// blanks only throws.
void parseColorBytes(const std::string& text, std::uint8_t (&out)[3]);
void parseColorBytesWide(const std::wstring& text, std::uint8_t (&out)[3]);

// Luma and colour differences (Y, Cb, Cr) of red, green and blue on one
// scale, and back: the conversion of the blend modes and the script pixels.
template <typename T>
std::array<T, 3> rgbToYCbCr(T red, T green, T blue) {
  return {red * T(0.299) + green * T(0.587) + blue * T(0.114), green * T(-0.331) - red * T(0.169) + blue * T(0.5),
          red * T(0.5) - green * T(0.419) - blue * T(0.081)};
}
template <typename T>
std::array<T, 3> yCbCrToRgb(T y, T cb, T cr) {
  return {y + T(1.402) * cr, y - T(0.344) * cb - T(0.714) * cr, y + T(1.772) * cb};
}

}  // namespace System
