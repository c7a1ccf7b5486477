// The text object's label and dropped text files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "effects/text_input.h"
#include "support/test_support.h"

namespace EffectsTesting {
namespace {

TEST(TextInputTest, TheLabelShowsTheFirstHundredUnitsWithVisibleLineBreaks) {
  Effect::TextInput text;
  EXPECT_EQ(text.getDisplayName(), L"テキスト");
  text.text.value = L"一行目\n二\t行";
  EXPECT_EQ(text.getDisplayName(), L"一行目\u23CE二 行");
  text.text.value = std::wstring(150, L'あ');
  EXPECT_EQ(text.getDisplayName(), std::wstring(100, L'あ') + L"...");
  text.text.value = std::wstring(100, L'あ');
  EXPECT_EQ(text.getDisplayName(), std::wstring(100, L'あ'));
  // A character beyond the 16-bit range counts as two units.
  text.text.value = std::wstring(99, L'a') + L"\U0001F600";
  EXPECT_EQ(text.getDisplayName(), std::wstring(99, L'a') + L"...");
}

TEST(TextInputTest, ADroppedTextFileBecomesTheTextAndOnlyTxtFilesAreTaken) {
  TestSupport::TempDir dir;
  const std::filesystem::path file = dir.path() / "memo.TXT";
  std::ofstream(file, std::ios::binary) << "こんにちは\nworld";
  Effect::TextInput text;
  EXPECT_TRUE(text.isSupportedFile(file.wstring()));
  EXPECT_FALSE(text.isSupportedFile(L"a.text"));
  Effect::NotifyEvent drop;
  drop.code = Effect::kNotifyFileDropped;
  const std::wstring path = file.wstring();
  drop.path = path.c_str();
  EXPECT_TRUE(text.notifyEvent(drop));
  EXPECT_EQ(text.text.value, L"こんにちは\nworld");
  // An unreadable file leaves the text.
  const std::wstring missing = (dir.path() / "none.txt").wstring();
  drop.path = missing.c_str();
  EXPECT_FALSE(text.notifyEvent(drop));
  EXPECT_EQ(text.text.value, L"こんにちは\nworld");
}

}  // namespace
}  // namespace EffectsTesting
