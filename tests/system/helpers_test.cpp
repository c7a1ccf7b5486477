#include <gtest/gtest.h>

#include <cmath>
#include <cwctype>

#include "system/array.h"
#include "system/color.h"
#include "system/curve.h"
#include "system/string_util.h"

using namespace System;

TEST(Strings, ReplaceAndTrim) {
  std::wstring s = L"aaa";
  replaceAll(s, L"a", L"aa");
  EXPECT_EQ(s, L"aaaaaa");
  s = L"x{a}y{b}{a}";
  replaceByCallback(s, [](const std::wstring& name) {
    std::wstring up = name;
    for (auto& c : up) c = static_cast<wchar_t>(std::towupper(c));
    return up;
  });
  EXPECT_EQ(s, L"xAyBA");
  // A name is the shortest non-empty run up to a "}", on one line.
  const std::pair<std::wstring, std::wstring> names[] = {
      {L"{}", L"{}"},           {L"{}}", L"<}>"},         {L"{{a}", L"<{a>"},     {L"{a}}", L"<a>}"},
      {L"{a\nb}", L"{a\nb}"}, {L"{a\rb}c{d}", L"{a\rb}c<d>"}, {L"}{x}{", L"}<x>{"}, {L"{a{b}c}", L"<a{b>c}"},
      {L"{", L"{"}};
  for (auto [in, out] : names) {
    replaceByCallback(in, [](const std::wstring& name) { return L"<" + name + L">"; });
    EXPECT_EQ(in, out);
  }
  const std::pair<std::wstring, std::wstring> trims[] = {
      {L"  a b  ", L"a b"}, {L"\ta ", L"\ta"}, {L"", L""}, {L"   ", L""}};
  for (auto [in, out] : trims) {
    trim(in);
    EXPECT_EQ(in, out);
  }
}

TEST(Strings, TimesAndNumbers) {
  wchar_t buffer[kTimeBufferSize];
  formatTimeCentiseconds(buffer, -3725.678);
  EXPECT_STREQ(buffer, L"-01:02:05.67");
  formatTime(buffer, 3599.9);
  EXPECT_STREQ(buffer, L"00:59:59");
  formatTime(buffer, 360000.0);
  EXPECT_STREQ(buffer, L"100:00:00");
  const std::pair<std::string, std::string> zeros[] = {{"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"}, {"-0.0", "-0"}};
  for (auto [in, out] : zeros) {
    trimTrailingZeros(in);
    EXPECT_EQ(in, out);
  }
  const std::pair<double, std::string> decimals[] = {
      {29.97002997, "29.97003"}, {30.0, "30"}, {44.1, "44.1"}, {-2.5, "-2.5"}, {1e-7, "0"}};
  for (auto [in, out] : decimals) EXPECT_EQ(formatDecimal(in), out) << in;
  EXPECT_EQ(formatString(L"%s-%d", L"a", 1), L"a-1");
  EXPECT_EQ(formatString(L"%s", std::wstring(2000, L'x').c_str()).size(), 1023u);
}

TEST(Strings, SplitAndJoin) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a,,b", ','), (V{"a", "", "b"}));
  EXPECT_EQ(split(",", ','), (V{"", ""}));
  EXPECT_EQ(split("", ','), (V{""}));
  EXPECT_EQ(splitComma("x"), (V{"x"}));
  EXPECT_EQ(splitWide(L"a|b", L'|'), (std::vector<std::wstring>{L"a", L"b"}));
  const std::vector<std::wstring> rest{L"b", L"c"};
  EXPECT_EQ(join(rest, L"a", L','), L"a,b,c");
  EXPECT_EQ(join(rest, L"", L','), L",b,c");
}

TEST(Strings, ArrayFindsTheFirstMatchingPointer) {
  int values[] = {3, 8, 5, 8};
  const Array<int*> list{&values[0], &values[1], &values[2], &values[3]};
  EXPECT_EQ(Array<int*>::findIf(list, [](int* v) { return *v == 8; }), &values[1]);
  EXPECT_EQ(Array<int*>::findIf(list, [](int* v) { return *v > 9; }), nullptr);
  EXPECT_EQ(Array<int*>::findIf({}, [](int*) { return true; }), nullptr);
}

TEST(Colors, HsvConversions) {
  struct Case {
    float r, g, b, h, s, v;
  };
  const Case cases[] = {{1, 0, 0, 0, 1, 1}, {0, 0, 1, 2.0f / 3, 1, 1}, {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
                        {0, 0, 0, 0, 0, 0}, {1, 0, 1, 5.0f / 6, 1, 1}};
  for (const auto& c : cases) {
    const HSV hsv = rgbToHsv(c.r, c.g, c.b);
    EXPECT_NEAR(hsv.hue, c.h, 1e-6);
    EXPECT_NEAR(hsv.saturation, c.s, 1e-6);
    EXPECT_NEAR(hsv.value, c.v, 1e-6);
  }
  EXPECT_EQ(hsvToRgb(1.25f, 1, 1), hsvToRgb(0.25f, 1, 1));
  EXPECT_EQ(hsvToRgb(0.25f, 1, 1), (RGBA{0.5f, 1, 0, 1}));
  EXPECT_EQ(hsvToRgb(-0.75f, 1, 1), (RGBA{0.5f, 1, 0, 1}));
}

TEST(Colors, BytesAndHex) {
  EXPECT_EQ(colorToBytes(0.5f, 1.2f, -0.1f), (Bytes3{128, 255, 0}));
  EXPECT_EQ(colorToHex(255, 128, 0), "ff8000");
  EXPECT_EQ(colorToHexWide(1, 2, 3), L"010203");
  EXPECT_EQ(parseColor(" 00ff00 "), (RGBA{0, 1, 0, 1}));
  EXPECT_NEAR(parseColor("00ff0080").a, 0.50196f, 1e-5);
  EXPECT_EQ(parseColorWide(L"FF0000"), (RGBA{1, 0, 0, 1}));
  for (const char* bad : {"0f0", "   ", "", "1234567"}) {
    try {
      parseColor(bad);
      FAIL() << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "RGB argument is invalid.");
    }
  }
  EXPECT_THROW(parseColor("zz0000"), std::invalid_argument);
  EXPECT_THROW(parseColor("0g0000"), std::invalid_argument);
  std::uint8_t bytes[3] = {1, 2, 3};
  parseColorBytes("00ff0080", bytes);
  EXPECT_EQ(bytes[0], 1);
  parseColorBytesWide(L" 0a0b0c", bytes);
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[2], 12);
  EXPECT_THROW(parseColorBytes("  ", bytes), std::runtime_error);
}

TEST(Curves, BezierParameter) {
  EXPECT_EQ(solveBezierParameter(5, 6, 7, 5, 5.5, 1e-6), 0.5);
  // A straight line answers at once.
  EXPECT_DOUBLE_EQ(solveBezierParameter(10, 10 + 30.0 / 3, 10 + 60.0 / 3, 40, 25, 1e-9), 0.5);
  // An eased curve: the returned t reaches x within the tolerance.
  const double t = solveBezierParameter(0, 0.9, 0.1, 1, 0.3, 1e-9);
  const double u = 1 - t;
  EXPECT_NEAR(3 * 0.9 * t * u * u + 3 * 0.1 * t * t * u + t * t * t, 0.3, 1e-9);
}

TEST(Curves, InterpolatePointAndSmoothMiddle) {
  Point3 out{};
  const Point3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 0, 0}, p3{3, 0, 0};
  const std::pair<double, double> line[] = {{0, 1}, {0.5, 1.5}, {1, 2}};
  for (auto [t, x] : line) {
    interpolatePoint(t, p0, p1, p2, p3, out);
    EXPECT_NEAR(out.x, x, 1e-12);
  }
  for (double t : {0.0, 0.3, 1.0}) {
    interpolatePoint(t, p0, p1, p1, p3, out);
    EXPECT_EQ(out.x, 1);
  }
  EXPECT_EQ(smoothMiddle(0.1, 0.2, 0.3), 0.2);
  // d = 25 + 25 = 50, e = 100 + 50 = 150: 5 + 0.5 * 50 * 10 / 150
  EXPECT_NEAR(smoothMiddle(0, 5, 10), 5 + 0.5 * 50 * 10 / 150.0, 1e-12);
}
