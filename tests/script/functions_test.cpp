// The global functions of every state.
#include <gtest/gtest.h>

#include "script_fixture.h"

namespace ScriptTest {
namespace {

TEST_P(LanguageTest, GlobalFunctionResults) {
  struct Case {
    const char* expression;  // its results, joined by mes
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"OR(-1, 0)", L"4294967295"},
      {"AND(511, 255)", L"255"},
      {"XOR(6, 3)", L"5"},
      {"SHIFT(1, 33)", L"2"},
      {"SHIFT(-8, -1)", L"-4"},
      {"SHIFT(1073741824, 1)", L"-2147483648"},
      {"RGB(300, -5, 128)", L"16711808"},
      {"RGB(0x123456)", L"18,52,86"},
      {"RGB(0, 0, 0, 255, 255, 255)", L"0"},
      {"HSV(0x00FF00)", L"120,100,100"},
      {"HSV(240, 100, 100)", L"255"},
      {"HSV(480, 100, 50)", L"32768"},
      {"select('#', rotation(1, 0, 0, 0, 0, 0, 0, 0, 1))", L"0"},
      {"rotation(1, 0, 0, 1, -1, 0, 0, -1, 2, 90)", L"0,2,-2,0,0,-2,2,0"},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("local r = {") + c.expression +
                               "} for i, v in ipairs(r) do if i > 1 then mes(',') end "
                               "mes(string.format('%.10g', math.floor(v * 1000 + 0.5) / 1000)) end";
    EXPECT_EQ(runEffect(source, GetParam()), c.expected) << c.expression;
  }
}

TEST_P(LanguageTest, ColourFormsOverTheObjectsLife) {
  context.frame = 50;
  context.framePosition = 50;
  // Progress 50 / 100 of the way from black to white.
  EXPECT_EQ(runEffect("mes(RGB(0, 0, 0, 255, 255, 255))", GetParam()), std::to_wstring(128 * 65793));
  EXPECT_EQ(runEffect("mes(HSV(0, 0, 0, 0, 0, 100))", GetParam()), std::to_wstring(128 * 65793));
}

TEST_P(LanguageTest, RandIsRepeatableAndSymmetricInItsBounds) {
  context.frame = 7;
  const std::wstring first = runEffect("mes(rand(1, 10) .. ',' .. rand(10, 1) .. ',' .. rand(-5, 5, 3, 9))", GetParam());
  EXPECT_EQ(runEffect("mes(rand(1, 10) .. ',' .. rand(10, 1) .. ',' .. rand(-5, 5, 3, 9))", GetParam()), first);
  const auto comma = first.find(L',');
  EXPECT_EQ(first.substr(0, comma), first.substr(comma + 1, first.find(L',', comma + 1) - comma - 1));
  // A negative seed replaces the object's own: another layer and index
  // give the same number.
  const std::wstring seeded = runEffect("mes(rand(0, 1000000, -77, 3))", GetParam());
  context.layer = 5;
  context.index = 3;
  EXPECT_EQ(runEffect("mes(rand(0, 1000000, -77, 3))", GetParam()), seeded);
  // Bounds far apart still give a number between them.
  const std::wstring wide = runEffect("local v = rand(-2147483647, 2147483647) mes(tostring(v >= -2147483647 and v <= 2147483647))", GetParam());
  EXPECT_EQ(wide, L"true");
  // Every value of a small range comes up.
  EXPECT_EQ(runEffect("local seen = {} for f = 0, 200 do seen[rand(1, 3, 5, f)] = true end "
                      "mes(tostring(seen[1] and seen[2] and seen[3] and not seen[0] and not seen[4]))",
                      GetParam()),
            L"true");
}

TEST_P(LanguageTest, MesCollectsTextsInOrder) {
  EXPECT_EQ(runEffect("mes('a') obj.mes('b') mes('日本')", GetParam()), L"ab日本");
}

}  // namespace
}  // namespace ScriptTest
