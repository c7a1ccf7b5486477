#include "system/color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "system/string_util.h"
#include "system/text.h"

namespace System {

HSV rgbToHsv(float r, float g, float b) {
  const float value = std::max({r, g, b});
  const float delta = value - std::min({r, g, b});
  const float saturation = value == 0.0f ? 0.0f : delta / value;
  if (delta == 0.0f) return {0.0f, saturation, value};
  float h;
  if (r == value)
    h = (g - b) / delta;
  else if (g == value)
    h = (b - r) / delta + 2.0f;
  else
    h = (r - g) / delta + 4.0f;
  float hue = std::fmod(h / 6.0f, 1.0f);
  if (hue < 0.0f) hue += 1.0f;
  return {hue, saturation, value};
}

RGBA hsvToRgb(float hue, float saturation, float value) {
  hue = std::fmod(hue, 1.0f);
  if (hue < 0.0f) hue += 1.0f;
  const float h6 = hue * 6.0f;
  const float low = value * (1.0f - saturation);
  const float span = value - low;
  switch (static_cast<int>(h6)) {
    case 0: return {value, low + span * h6, low, 1.0f};
    case 1: return {low + span * (2.0f - h6), value, low, 1.0f};
    case 2: return {low, value, low + span * (h6 - 2.0f), 1.0f};
    case 3: return {low, low + span * (4.0f - h6), value, 1.0f};
    case 4: return {low + span * (h6 - 4.0f), low, value, 1.0f};
    default: return {value, low, low + span * (6.0f - h6), 1.0f};
  }
}

Bytes3 colorToBytes(float r, float g, float b) {
  auto toByte = [](float c) {
    const double v = std::round(static_cast<double>(c) * 255.0);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  };
  return {toByte(r), toByte(g), toByte(b)};
}

std::string colorToHex(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return format("%02x%02x%02x", r, g, b); }

std::wstring colorToHexWide(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return format(L"%02x%02x%02x", r, g, b);
}

namespace {

// Reads one base-16 pair; anything but two hex digits is a conversion error.
int hexPair(const std::string& text, std::size_t at) {
  if (!std::isxdigit(static_cast<unsigned char>(text[at])) || !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
    throw std::invalid_argument("stoi");
  return std::stoi(text.substr(at, 2), nullptr, 16);
}

std::string trimmedOrThrow(std::string text) {
  trim(text);
  if (text.empty()) throw std::runtime_error("RGB argument is invalid.");
  return text;
}

}  // namespace

RGBA parseColor(const std::string& input) {
  const std::string text = trimmedOrThrow(input);
  if (text.size() != 6 && text.size() != 8) throw std::runtime_error("RGB argument is invalid.");
  RGBA c{hexPair(text, 0) / 255.0f, hexPair(text, 2) / 255.0f, hexPair(text, 4) / 255.0f, 1.0f};
  if (text.size() == 8) c.a = hexPair(text, 6) / 255.0f;
  return c;
}

RGBA parseColorWide(const std::wstring& text) { return parseColor(toUtf8(text)); }

void parseColorBytes(const std::string& input, std::uint8_t (&out)[3]) {
  const std::string text = trimmedOrThrow(input);
  if (text.size() != 6) return;
  const int r = hexPair(text, 0), g = hexPair(text, 2), b = hexPair(text, 4);
  out[0] = static_cast<std::uint8_t>(r);
  out[1] = static_cast<std::uint8_t>(g);
  out[2] = static_cast<std::uint8_t>(b);
}

void parseColorBytesWide(const std::wstring& text, std::uint8_t (&out)[3]) { parseColorBytes(toUtf8(text), out); }

}  // namespace System
