#include <gtest/gtest.h>

#include <clocale>

#include "system/text.h"

using namespace System;

TEST(Text, Utf8RoundTripAndMalformedInput) {
  const std::wstring text = L"aé日本語😀";
  EXPECT_EQ(toWide(toUtf8(text)), text);
  EXPECT_EQ(toUtf8(text), "a\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xF0\x9F\x98\x80");
  EXPECT_EQ(toWide("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(toWide("\xE6\x97"), L"\uFFFD\uFFFD");
  EXPECT_TRUE(isValidUtf8("abc\xE6\x97\xA5"));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97"}) EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

TEST(Text, AnsiCodePageIsCp932) {
  EXPECT_EQ(wideToAnsi(L"日本"), "\x93\xFA\x96\x7B");
  EXPECT_EQ(ansiToWide("\x93\xFA\x96\x7B"), L"日本");
  EXPECT_EQ(wideToAnsi(L"a😀b"), "a?b");
  EXPECT_EQ(ansiToWide(""), L"");
}

TEST(Text, Utf16UnitsAndSurrogates) {
  EXPECT_EQ(toUtf16(L"a😀"), std::u16string(u"a\xD83D\xDE00"));
  EXPECT_EQ(fromUtf16(u"a\xD83D\xDE00"), L"a😀");
  EXPECT_EQ(fromUtf16(u"\xD83D"), L"\uFFFD");
}

TEST(Text, WindowsFormatMeanings) {
  EXPECT_EQ(format(L"%s=%d", L"幅", 3), L"幅=3");
  EXPECT_EQ(format(L"[%S]", "narrow"), L"[narrow]");
  EXPECT_EQ(format(L"%hs|%ls|%c", "n", L"w", L'字'), L"n|w|字");
  EXPECT_EQ(format("%s %S", "n", L"w"), "n w");
  EXPECT_EQ(format("0x%p", reinterpret_cast<void*>(0xABCull)), "0x0000000000000ABC");
  EXPECT_EQ(format("%I64d %5.2f %%", 1ll << 40, 1.5), "1099511627776  1.50 %");
}

TEST(Text, ShownTextsAreUtf8AndCutBetweenCharacters) {
  EXPECT_EQ(format("%S|%ls", L"日本語", L"/データ/映像.avi"), "日本語|/データ/映像.avi");
  EXPECT_EQ(format(L"%hs", "日本語"), L"日本語");
  char narrow[8];
  EXPECT_EQ(formatTo(narrow, sizeof(narrow), "%s", "日本語"), 6u);
  EXPECT_STREQ(narrow, "日本");
  const std::string text = "a日本";  // 1 + 3 + 3 bytes
  const std::pair<std::size_t, std::size_t> cuts[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {6, 4}, {7, 7}, {9, 7}};
  for (auto [limit, length] : cuts) EXPECT_EQ(utf8Prefix(text, limit), length) << limit;
}

TEST(Text, FormattingIgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C.UTF-8");
  EXPECT_EQ(format("%.2f", 1.25), "1.25");
  EXPECT_EQ(format(L"%.1f", 2.5), L"2.5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Text, BoundedFormattingCuts) {
  char narrow[8];
  EXPECT_EQ(formatTo(narrow, sizeof(narrow), "%s", "0123456789"), 7u);
  EXPECT_STREQ(narrow, "0123456");
  wchar_t wide[8];
  EXPECT_EQ(formatTo(wide, 8, L"%s", L"0123456789"), 7u);
  EXPECT_STREQ(wide, L"0123456");
  EXPECT_EQ(format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
}

// An unbounded result keeps every character, wherever the working buffers
// end inside a multi-byte one.
TEST(Text, UnboundedFormattingKeepsEveryCharacter) {
  for (std::size_t pad = 250; pad < 260; ++pad) {
    SCOPED_TRACE(pad);
    const std::string narrow = std::string(pad, 'x') + "日本語|end";
    EXPECT_EQ(format("%s", narrow.c_str()), narrow);
    EXPECT_EQ(format("%ls", toWide(narrow).c_str()), narrow);
    const std::wstring wide = std::wstring(pad, L'x') + L"日本語|end";
    EXPECT_EQ(format(L"%s", wide.c_str()), wide);
    EXPECT_EQ(format(L"%hs", narrow.c_str()), wide);
  }
}

TEST(Text, NumberParsing) {
  int i = 0;
  EXPECT_TRUE(parseInt("-42", i));
  EXPECT_EQ(i, -42);
  EXPECT_TRUE(parseInt("+7", i));
  EXPECT_EQ(i, 7);
  for (const char* bad : {"", "4x", " 4", "99999999999", "+"}) EXPECT_FALSE(parseInt(bad, i)) << bad;
  double d = 0;
  EXPECT_TRUE(parseDouble("1.25", d));
  EXPECT_EQ(d, 1.25);
  EXPECT_FALSE(parseDouble("1,25", d));
}
