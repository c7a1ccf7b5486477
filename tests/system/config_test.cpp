#include <gtest/gtest.h>

#include "support/test_support.h"
#include "system/config.h"

using namespace System;

namespace {

// A component with a section of each kind, saved back when it goes away.
struct Component {
  explicit Component(IniFile& document) : saver(section, document) { section.load(document); }

  int maxViewLine = -1;
  int maxFileNum = -1;
  float tempo = -1.0f;
  std::wstring font = L"unset";
  Config section{"Logger"};
  Config::Int p1{section, "MaxViewLine", &maxViewLine, 200};
  Config::Int p2{section, "MaxFileNum", &maxFileNum, 5};
  Config::Float p3{section, "TempoBeatPerMinute", &tempo, 120.0f};
  Config::String p4{section, "Font", &font, L"Yu Gothic UI"};
  Config::Saver saver;
};

class ConfigTest : public ::testing::Test {
 protected:
  std::string roundTrip(const std::string& content, const std::function<void(Component&)>& use = {}) {
    TestSupport::writeFile(dir / "main.ini", content);
    {
      IniFile document;
      document.loadFile((dir / "main.ini").wstring());
      document.setModified(true);
      Component component(document);
      if (use) use(component);
    }
    return TestSupport::readFile(dir / "main.ini");
  }

  TestSupport::TempDir dir;
};

}  // namespace

TEST_F(ConfigTest, MissingSectionGivesDefaultsAndIsWrittenWhole) {
  const std::string saved = roundTrip("[Other]\nk=v\n", [](Component& c) {
    EXPECT_EQ(c.maxViewLine, 200);
    EXPECT_EQ(c.maxFileNum, 5);
    EXPECT_FLOAT_EQ(c.tempo, 120.0f);
    EXPECT_EQ(c.font, L"Yu Gothic UI");
  });
  EXPECT_EQ(saved,
            "[Other]\r\nk=v\r\n[Logger]\r\nMaxViewLine=200\r\nMaxFileNum=5\r\nTempoBeatPerMinute=120.000000\r\n"
            "Font=Yu Gothic UI\r\n");
}

TEST_F(ConfigTest, TextsReadAsTheStandardConversionsDo) {
  const std::string saved = roundTrip(
      "[Logger]\nMaxViewLine=abc\nMaxFileNum= 12abc\nTempoBeatPerMinute=1e2\nFont=\nOld=kept\n", [](Component& c) {
        EXPECT_EQ(c.maxViewLine, 200);
        EXPECT_EQ(c.maxFileNum, 12);
        EXPECT_FLOAT_EQ(c.tempo, 100.0f);
        EXPECT_EQ(c.font, L"");
        c.font = L"Meiryo UI \u30E1";
        c.maxFileNum = -3;
      });
  EXPECT_EQ(saved,
            "[Logger]\r\nMaxViewLine=200\r\nMaxFileNum=-3\r\nTempoBeatPerMinute=100.000000\r\n"
            "Font=Meiryo UI \xE3\x83\xA1\r\nOld=kept\r\n");
  EXPECT_EQ(roundTrip(saved, [](Component& c) { EXPECT_EQ(c.font, L"Meiryo UI \u30E1"); }), saved);
  roundTrip("[Logger]\nMaxViewLine=99999999999\nTempoBeatPerMinute=1e99\n", [](Component& c) {
    EXPECT_EQ(c.maxViewLine, 200);
    EXPECT_FLOAT_EQ(c.tempo, 120.0f);
  });
}

TEST_F(ConfigTest, TwoOwnersShareOneSectionWithTheirOwnKeys) {
  IniFile document;
  int a = 0, b = 0;
  Config first("Edit"), second("Edit");
  Config::Int pa(first, "GridWidth", &a, 200);
  Config::Int pb(second, "UndoMax", &b, 100);
  // A string, not a literal: GCC 12 warns falsely (-Wrestrict) on the literal when optimising.
  document.getValue("Edit", "UndoMax").text = std::string("7");
  first.load(document);
  second.load(document);
  EXPECT_EQ(a, 200);
  EXPECT_EQ(b, 7);
  a = 1;
  first.save(document);
  EXPECT_EQ(document.getSection("Edit").getValue("GridWidth").text, "1");
  EXPECT_EQ(document.getSection("Edit").getValue("UndoMax").text, "7");
  EXPECT_FALSE(document.isModified());

  // A section without a name is neither read nor written.
  int c = 9;
  Config unnamed("");
  Config::Int pc(unnamed, "k", &c, 1);
  unnamed.load(document);
  unnamed.save(document);
  EXPECT_EQ(c, 9);
  EXPECT_FALSE(document.hasSection(""));
}

TEST(Config, KeyWithoutStatedDefaultKeepsTheVariablesInitialValue) {
  struct Owner {
    int count = 7;
    std::wstring name = L"first";
    Config section{"Owner"};
    Config::Int countKey{section, "Count", &count};
    Config::String nameKey{section, "Name", &name};
  } owner;
  owner.count = 1;
  owner.name = L"changed";
  IniFile document;
  document.getValue("Owner", "Other").text = std::string("x");
  owner.section.load(document);
  EXPECT_EQ(owner.count, 7);
  EXPECT_EQ(owner.name, L"first");
  document.getValue("Owner", "Count").text = std::string("3");
  owner.section.load(document);
  EXPECT_EQ(owner.count, 3);
}

TEST(Config, SharedIntReadsAndWritesAsAnInt) {
  std::atomic<std::int32_t> grid{1};
  Config section{"Render"};
  Config::SharedInt key{section, "Grid", &grid};
  IniFile document;
  for (const auto& [text, expected] : std::vector<std::pair<std::string, int>>{{"0", 0}, {" 5x", 5}, {"abc", 1}}) {
    document.getValue("Render", "Grid").text = text;
    section.load(document);
    EXPECT_EQ(grid.load(), expected) << text;
  }
  grid = -4;
  section.save(document);
  EXPECT_EQ(document.getValue("Render", "Grid").text, "-4");
}
