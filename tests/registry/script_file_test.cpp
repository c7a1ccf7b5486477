// Reading script files into named scripts.
#include "effect/script_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "system/text.h"

namespace {

namespace fs = std::filesystem;
using Effect::ScriptFileParser;
using Effect::ScriptRecord;

std::vector<std::pair<std::wstring, std::string>> load(const fs::path& path, bool legacy, bool multi) {
  std::vector<std::pair<std::wstring, std::string>> out;
  for (ScriptRecord& record : ScriptFileParser::loadScriptFile(System::toWide(path.string()), legacy, multi))
    out.emplace_back(std::move(record.name), std::move(record.source));
  return out;
}

using Records = std::vector<std::pair<std::wstring, std::string>>;

const char* const kPack = "before\r\n@ Star \r\nstar body\r\n@Ring\nring\rbody\n@\r\nlost\n@  \nlost too\n@Last";

TEST(ScriptFileTest, NamesAndSectionsFollowTheFileNameAndItsAtLines) {
  TestSupport::TempDir dir;
  struct Case {
    const char* file;
    bool multi;
    Records expected;
  };
  const Case cases[] = {
      {"Fade.anm2", false, {{L"Fade", kPack}}},
      {"@Pack.anm2", false, {{L"Star@Pack", "star body\r\n"}, {L"Ring@Pack", "ring\rbody\n"}, {L"Last@Pack", ""}}},
      {"script.obj2", true, {{L"Star", "star body\r\n"}, {L"Ring", "ring\rbody\n"}, {L"Last", ""}}},
      {"a.b.anm2", false, {{L"a.b", kPack}}},
  };
  for (const Case& c : cases) {
    TestSupport::writeFile(dir / c.file, kPack);
    EXPECT_EQ(load(dir / c.file, false, c.multi), c.expected) << c.file;
  }
  TestSupport::writeFile(dir / "@plain.anm2", "no sections\n");
  EXPECT_TRUE(load(dir / "@plain.anm2", false, false).empty());
}

TEST(ScriptFileTest, LegacyFilesArriveAsUtf8) {
  TestSupport::TempDir dir;
  const std::wstring text = L"--information:古いスクリプト\r\nobj.load(\"テキスト\")\r\n";
  TestSupport::writeFile(dir / "old.anm", System::wideToAnsi(text));
  TestSupport::writeFile(dir / "new.anm2", System::toUtf8(text));
  const Records legacy = load(dir / "old.anm", true, false);
  ASSERT_EQ(legacy.size(), 1u);
  EXPECT_EQ(legacy[0].second, System::toUtf8(text));
  EXPECT_EQ(legacy[0].second, load(dir / "new.anm2", false, false)[0].second);
}

TEST(ScriptFileTest, UnreadableFileGivesNothingAndOneWarning) {
  TestSupport::TempDir dir;
  TestSupport::LogCapture log;
  EXPECT_TRUE(load(dir / "missing.anm2", false, false).empty());
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].tag, "Effect::ScriptFileParser::loadScriptFile");
  EXPECT_EQ(warnings[0].message.rfind("script file load faild.\nfailed to open file.", 0), 0u) << warnings[0].message;
}

}  // namespace
