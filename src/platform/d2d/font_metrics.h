#pragma once
// The design metrics of a font face, in font design units, as both the
// user-interface fonts and the text object's glyph engine report them.
#include <cstdint>

namespace Platform {

struct FontMetrics {
  std::uint16_t designUnitsPerEm = 0;
  std::uint16_t ascent = 0;
  std::uint16_t descent = 0;
  std::int16_t lineGap = 0;
  std::uint16_t capHeight = 0;
  std::uint16_t xHeight = 0;
  std::int16_t underlinePosition = 0;
  std::uint16_t underlineThickness = 0;
  std::int16_t strikethroughPosition = 0;  // above the baseline
  std::uint16_t strikethroughThickness = 0;
};

}  // namespace Platform
