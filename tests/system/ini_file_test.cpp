#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/test_support.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/memory_budget.h"
#include "system/text.h"

using namespace System;
namespace fs = std::filesystem;

namespace {

// "key=text" for every key of a section, in order.
std::vector<std::string> keys(const IniFile::SectionRef& section) {
  std::vector<std::string> out;
  for (auto [key, value] : section) out.push_back(key + "=" + value.text);
  return out;
}

std::vector<std::string> warnings(const TestSupport::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& e : log.ofType("WARN")) {
    EXPECT_EQ(e.tag, "System::IniFile::loadFile");
    out.push_back(e.message);
  }
  return out;
}

class IniFileTest : public ::testing::Test {
 protected:
  // Writes the content to a file in the folder and loads it.
  void load(const std::string& content, bool asDefaults = false, const char* name = "a.ini") {
    TestSupport::writeFile(dir / name, content);
    ini.loadFile(path(name), asDefaults);
  }
  std::wstring path(const char* name = "a.ini") const { return (dir / name).wstring(); }
  std::string spath(const char* name = "a.ini") const { return (dir / name).string(); }

  TestSupport::TempDir dir;
  IniFile ini;
};

}  // namespace

TEST_F(IniFileTest, SectionsReopenAndKeysKeepTheirTextUntrimmed) {
  TestSupport::LogCapture log;
  load("[a]\nx=1\n[b]\nx=2\n[a]\ny=3\nk = v \nk2=a=b\n=v\n");
  EXPECT_EQ(keys(ini.getSection("a")), (std::vector<std::string>{"x=1", "y=3", "k = v ", "k2=a=b", "=v"}));
  EXPECT_EQ(keys(ini.getSection("b")), (std::vector<std::string>{"x=2"}));
  EXPECT_EQ(ini.getSection("a").getValue("k ").text, " v ");
  EXPECT_TRUE(warnings(log).empty());
  const auto verbose = log.ofType("VERBOSE");
  ASSERT_EQ(verbose.size(), 1u);
  EXPECT_EQ(verbose[0].message, "load ini file : " + spath() + " (section=2)");
  EXPECT_EQ(ini.getFileName(), path());
}

TEST_F(IniFileTest, IllegalLinesAreReportedWithTheirLineAndSkipped) {
  TestSupport::LogCapture log;
  load("k=before\n; comment\n\n[s]\nno equals\n[]\nk=under empty\n[t]\r\nk=v\r\n");
  const std::string prefix = "ini file line illegal format. file=" + spath();
  EXPECT_EQ(warnings(log), (std::vector<std::string>{prefix + "(line 1)", prefix + "(line 5)", prefix + "(line 7)"}));
  EXPECT_TRUE(ini.hasSection(""));
  EXPECT_TRUE(keys(ini.getSection("")).empty());
  EXPECT_EQ(keys(ini.getSection("t")), (std::vector<std::string>{"k=v"}));
  EXPECT_EQ(ini.getSection("t").getValue("k").line, 9);
}

TEST_F(IniFileTest, ByteOrderMarkIsSkipped) {
  TestSupport::LogCapture log;
  load("\xEF\xBB\xBF[first]\nk=v\n");
  EXPECT_EQ(keys(ini.getSection("first")), (std::vector<std::string>{"k=v"}));
  EXPECT_TRUE(warnings(log).empty());
}

TEST_F(IniFileTest, DuplicatesKeepTheFirstValueAndDefaultsOnlyComplete) {
  TestSupport::LogCapture log;
  load("[s]\nk=first\nk=second\n");
  EXPECT_EQ(ini.getSection("s").getValue("k").text, "first");
  EXPECT_EQ(warnings(log), (std::vector<std::string>{"ini file parameter duplicate key? file=" + spath() +
                                                     "(line 3) section=s key=k"}));
  log.clear();
  ini.setModified(true);
  load("[s]\nk=default\nk=again\nnew=1\n[t]\nx=2\n", true, "defaults.ini");
  EXPECT_TRUE(warnings(log).empty());
  EXPECT_EQ(keys(ini.getSection("s")), (std::vector<std::string>{"k=first", "new=1"}));
  EXPECT_EQ(keys(ini.getSection("t")), (std::vector<std::string>{"x=2"}));
  EXPECT_EQ(ini.getFileName(), path());
  EXPECT_TRUE(ini.isModified());
  ini.setModified(false);
  // A load that is not for defaults starts over.
  load("[u]\n", false, "other.ini");
  EXPECT_FALSE(ini.hasSection("s"));
  EXPECT_TRUE(ini.hasSection("u"));
}

TEST_F(IniFileTest, MissingFileLoadsNothingSilently) {
  TestSupport::LogCapture log;
  load("[s]\nk=v\n");
  log.clear();
  ini.loadFile(path("missing.ini"), true);
  EXPECT_TRUE(ini.hasSection("s"));
  ini.loadFile(path("missing.ini"));
  EXPECT_FALSE(ini.hasSection("s"));
  EXPECT_EQ(ini.getFileName(), path("missing.ini"));
  EXPECT_TRUE(log.entries().empty());
}

// A file that is there but cannot be read loads nothing, as a missing one
// does, but is logged; a reader that must read its file whole refuses it
// with the system's reason.
TEST_F(IniFileTest, AFileThatCannotBeReadIsLoggedAndRefusedWithTheReason) {
  const fs::path folder = dir / "folder.ini", locked = dir / "locked.ini";
  fs::create_directories(folder);
  TestSupport::writeFile(locked, "[s]\r\nk=v\r\n");
  fs::permissions(locked, fs::perms::none);
  // What a reader that must read the whole file makes of it.
  const auto refusal = [](const fs::path& file) -> std::string {
    IniFile document;
    document.loadFile(file.wstring());
    if (document.hasSection("s")) return "read";
    try {
      document.checkReadWhole("Test::read");
      return "nothing to refuse";
    } catch (const FileError& e) {
      const std::string text = e.what();
      return text.substr(0, text.find('\n')) + " " + toUtf8(e.reason());
    }
  };
  TestSupport::LogCapture log;
  EXPECT_EQ(refusal(dir / "missing.ini"), "nothing to refuse");
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(refusal(folder), "failed to open file. Access is denied.");
  EXPECT_EQ(warnings(log), std::vector<std::string>{"ini file cannot be read. file=" + folder.string() +
                                                    " Access is denied."});
  // Permissions stop the user (nobody, when the tests run as root).
  EXPECT_EQ(TestSupport::runUnprivileged([&] { return refusal(locked); }), "failed to open file. Access is denied.");
}

TEST_F(IniFileTest, AnsiFilesAreReadInTheCodePage) {
  TestSupport::writeFile(dir / "legacy.mto", "[montax]\nname=\x83\x65\x83\x4C\x83\x58\x83\x67\n");
  ini.loadFile(path("legacy.mto"), false, true);
  EXPECT_EQ(ini.getSection("montax").getValue("name").toString(), L"\u30C6\u30AD\u30B9\u30C8");
}

TEST_F(IniFileTest, LookupsNeverCreateButGetValueDoes) {
  load("[bookmark.2]\nname=x\n");
  EXPECT_EQ(ini.getIndexedSection("bookmark", 2).getValue("name").text, "x");
  const auto missing = ini.getSection("nope");
  EXPECT_EQ(missing.name(), "");
  EXPECT_EQ(missing.findValue("k").toInt(7), 7);
  EXPECT_TRUE(keys(missing).empty());
  EXPECT_FALSE(ini.hasSection("nope"));
  EXPECT_EQ(TestSupport::exceptionText([&] { ini.getSection("bookmark.2").getValue("path"); }),
            "ini file parameter undefined.\n\n[Note]\n section=bookmark.2 key=path\n\n[Place]\n"
            "System::IniFile::SectionRef::getValue()");

  IniFile::VALUE& created = ini.getValue("nope", "k");
  EXPECT_EQ(created.text, "");
  EXPECT_EQ(created.line, 0);
  EXPECT_EQ(created.document, &ini);
  EXPECT_TRUE(ini.hasSection("nope"));
  EXPECT_FALSE(ini.isModified());
  created.text = "5";
  EXPECT_EQ(&ini.getValue("nope", "k"), &created);
  EXPECT_EQ(ini.getSection("nope").getValue("k").toInt(), 5);
  // The composed name is cut to 63 characters.
  const std::string longName(70, 'n');
  ini.getValue(longName.substr(0, 61) + ".1", "k");
  EXPECT_TRUE(ini.hasSection(longName.substr(0, 61) + ".1"));
  EXPECT_FALSE(keys(ini.getIndexedSection(longName.substr(0, 61).c_str(), 12)).empty());
}

TEST_F(IniFileTest, ConversionsAndTheirErrors) {
  load("[s]\n\n\nempty=\nint= -12abc\nbad=abc\nbig=99999999999\nfloat=1e2\nhuge=1e99\ncolor=ff8000\n"
       "alpha= ff800080 \nshort=fff\ntext=Meiryo UI\nbroken=a\xFF" "b\n");
  const auto s = ini.getSection("s");
  const std::string note = "file=" + spath();
  EXPECT_EQ(s.getValue("int").toInt(), -12);
  EXPECT_EQ(s.getValue("empty").toInt(5), 5);
  EXPECT_FLOAT_EQ(s.getValue("float").toFloat(), 100.0f);
  EXPECT_FLOAT_EQ(s.getValue("empty").toFloat(2.5f), 2.5f);
  EXPECT_DOUBLE_EQ(s.getValue("huge").toDouble(), 1e99);
  EXPECT_EQ(s.getValue("text").toString(), L"Meiryo UI");
  EXPECT_EQ(s.getValue("empty").toString(L"dflt"), L"dflt");
  EXPECT_EQ(s.getValue("broken").toString(), L"a\uFFFDb");
  const RGBA orange = s.getValue("color").toRGBA();
  EXPECT_FLOAT_EQ(orange.r, 1.0f);
  EXPECT_NEAR(orange.g, 0.50196f, 1e-5);
  EXPECT_FLOAT_EQ(orange.b, 0.0f);
  EXPECT_FLOAT_EQ(orange.a, 1.0f);
  EXPECT_NEAR(s.getValue("alpha").toRGBA().a, 0.50196f, 1e-5);

  struct Case {
    std::function<void()> call;
    const char* message;
    std::string note;
    const char* place;
  };
  const Case cases[] = {
      {[&] { s.getValue("bad").toInt(5); }, "ini file parameter invalid format(int).", "(line 6) section=s key=bad",
       "toInt"},
      {[&] { s.getValue("big").toInt(5); }, "ini file parameter invalid format(int).", "(line 7) section=s key=big",
       "toInt"},
      {[&] { s.getValue("empty").toInt(); }, "ini file parameter invalid format(int) or undefined.",
       "(line 4) section=s key=empty", "toInt"},
      {[&] { s.getValue("bad").toInt(); }, "ini file parameter invalid format(int) or undefined.",
       "(line 6) section=s key=bad", "toInt"},
      {[&] { s.getValue("bad").toFloat(1.0f); }, "ini file parameter invalid format(float).",
       "(line 6) section=s key=bad", "toFloat"},
      {[&] { s.getValue("huge").toFloat(1.0f); }, "ini file parameter invalid format(float).",
       "(line 9) section=s key=huge", "toFloat"},
      {[&] { s.getValue("empty").toFloat(); }, "ini file parameter invalid format(float) or undefined.",
       "(line 4) section=s key=empty", "toFloat"},
      {[&] { s.getValue("bad").toDouble(); }, "ini file parameter invalid format(double) or undefined.",
       "(line 6) section=s key=bad", "toDouble"},
      {[&] { s.getValue("empty").toString(); }, "ini file parameter invalid format(UTF8) or undefined.",
       "(line 4) section=s key=empty", "toString"},
      {[&] { s.getValue("short").toRGBA(); }, "ini file parameter invalid format(RGB) or undefined.",
       "(line 12) section=s key=short", "toRGBA"},
      {[&] { s.getValue("text").toRGBA(); }, "ini file parameter invalid format(RGB) or undefined.",
       "(line 13) section=s key=text", "toRGBA"},
      {[&] { s.getValue("empty").toRGBA(); }, "ini file parameter invalid format(RGB) or undefined.",
       "(line 4) section=s key=empty", "toRGBA"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TestSupport::exceptionText(c.call), std::string(c.message) + "\n\n[Note]\n" + note + c.note +
                                "\n\n[Place]\nSystem::IniFile::VALUE::" + c.place + "()");
}

TEST_F(IniFileTest, SplitPiecesDescribeTheirKey) {
  load("[Grid]\nx=16,-16\nempty=\nnone=abc\n");
  const auto s = ini.getSection("Grid");
  const auto pieces = s.getValue("x").split(',');
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].toInt(), 16);
  EXPECT_EQ(pieces[1].toInt(), -16);
  EXPECT_EQ(pieces[1].origin, &s.getValue("x"));
  EXPECT_EQ(pieces[1].describe(), L"file=" + path() + L"(line 2) section=Grid key=x");
  EXPECT_EQ(s.getValue("empty").split(',').size(), 1u);
  EXPECT_EQ(s.getValue("empty").split(',')[0].text, "");
  EXPECT_EQ(s.getValue("none").split(',')[0].text, "abc");
  const auto inner = pieces[1].split('-');
  EXPECT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[1].describe(7), L"file=" + path() + L"(line 7) section=Grid key=x");

  IniFile memory;
  EXPECT_EQ(memory.getValue("s", "k").describe(), L" section=s key=k");
  EXPECT_EQ(IniFile::VALUE().describe(), L"");
}

TEST_F(IniFileTest, SaveWritesCrlfInFirstSeenOrderAndReloadsIdentically) {
  load("[z]\nb=2\na=1\n[empty]\n[y]\nk=\xE3\x81\x82\n");
  ini.getValue("z", "c").text = "3";
  ini.getValue("new", "k").text = "v";
  TestSupport::LogCapture log;
  IniFile::Save(ini, path("out.ini"));
  const std::string expected = "[z]\r\nb=2\r\na=1\r\nc=3\r\n[empty]\r\n[y]\r\nk=\xE3\x81\x82\r\n[new]\r\nk=v\r\n";
  EXPECT_EQ(TestSupport::readFile(dir / "out.ini"), expected);
  ASSERT_EQ(log.ofType("VERBOSE").size(), 1u);
  EXPECT_EQ(log.ofType("VERBOSE")[0].tag, "System::IniFile::Save::Save");
  EXPECT_EQ(log.ofType("VERBOSE")[0].message, "saveFile : " + spath("out.ini"));

  IniFile again;
  again.loadFile(path("out.ini"));
  IniFile::Save(again, path("again.ini"));
  EXPECT_EQ(TestSupport::readFile(dir / "again.ini"), expected);
}

TEST_F(IniFileTest, WriteKeyValueWritesOneUtf8Line) {
  File file;
  file.open(path("lines.txt"), 1);
  IniFile::Save::writeKeyValue(file, "name", L"\u30C6\u30AD\u30B9\u30C8");
  IniFile::Save::writeKeyValue(file, "empty", L"");
  file.close();
  EXPECT_EQ(TestSupport::readFile(dir / "lines.txt"),
            "name=\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\r\nempty=\r\n");
}

// What a save writes, a load reads whole: the longest line and the largest
// file go out and come back; a byte more of either is refused before the
// previous file is replaced. The file limit is lowered here: it is the one
// the reader takes too.
TEST_F(IniFileTest, WhatSavesAtTheLimitsLoadsAndABytePastThemIsNotSaved) {
  struct Restore {
    ~Restore() { IniFile::setMaxFileBytesForTesting(0); }
  } restore;
  struct Case {
    const char* what;
    std::uint64_t fileLimit;  // 0: the real one
    std::size_t value;        // bytes of the value in "[s]\r\nk=<value>\r\n"
    const char* refusal;
  };
  const Case cases[] = {
      {"the longest line", 0, IniFile::kMaxLineBytes - 2, nullptr},
      {"a line a byte longer", 0, IniFile::kMaxLineBytes - 1, "ini file line too long."},
      {"the largest file", 4096, 4096 - 9, nullptr},
      {"a file a byte larger", 4096, 4096 - 8, "ini file too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::writeFile(dir / "doc.ini", "[s]\r\nk=previous\r\n");
    IniFile::setMaxFileBytesForTesting(c.fileLimit);
    {
      IniFile document;
      document.getValue("s", "k").text.assign(c.value, 'x');
      const std::string error = TestSupport::exceptionText([&] { IniFile::Save(document, path("doc.ini")); });
      if (c.refusal != nullptr) {
        EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
        EXPECT_EQ(TestSupport::readFile(dir / "doc.ini"), "[s]\r\nk=previous\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
        continue;
      }
      EXPECT_EQ(error, "(no exception)");
    }
    IniFile back;
    back.loadFile(path("doc.ini"));
    EXPECT_EQ(back.getLongLine(), 0);
    EXPECT_EQ(back.getSection("s").findValue("k").text.size(), c.value);
  }
}

// What a document takes in memory is measured from its text, the same by
// the writer and the reader: at the least budget under which a document of
// every shape of line saves (sections of many keys, long names and
// values, empty ones), it loads whole; a byte less, the save is refused
// before the previous file is replaced, and the reader refuses that file
// in the same words.
TEST_F(IniFileTest, AtTheLeastBudgetThatSavesADocumentItLoadsWholeAndAByteLessNeither) {
  struct Budget {
    explicit Budget(std::uint64_t bytes) { MemoryBudget::setLimit(bytes); }
    ~Budget() { MemoryBudget::setLimit(0); }
  };
  IniFile document;
  for (int s = 0; s < 40; ++s) {
    const std::string section = s % 2 == 0 ? format("s%d", s) : format("a section named at length, %d", s);
    for (int k = 0; k < s * 3; ++k) {
      const std::string key = k % 3 == 0 ? format("k%d", k) : format("a key whose name is longer %d", k);
      document.getValue(section, key).text.assign(static_cast<std::size_t>(k * 7 % 50), 'v');
    }
  }
  const auto save = [&] { return TestSupport::exceptionText([&] { IniFile::Save(document, path("doc.ini")); }); };
  std::uint64_t low = 1, high = std::uint64_t{1} << 30;
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    const Budget budget(middle);
    if (save() == "(no exception)") {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const std::string saved = TestSupport::readFile(dir / "doc.ini");
  // A budget below a megabyte is said as such; the reader, which has the
  // whole text, says the least it needs.
  ASSERT_LT(low, std::uint64_t{1} << 20);
  const std::string budgetAndPlace = " (メモリの上限: 1 MB 未満; 設定場所: 設定 → キャッシュサイズの設定 → メモリの上限 [MB])";
  {
    const Budget budget(low - 1);
    EXPECT_EQ(save().rfind("このプログラムが使えるメモリの上限を超えます" + budgetAndPlace + "\n", 0), 0u) << save();
    EXPECT_EQ(TestSupport::readFile(dir / "doc.ini"), saved);
    IniFile back;
    back.loadFile(path("doc.ini"));
    EXPECT_TRUE(back.sectionNames().empty());
    EXPECT_EQ(TestSupport::exceptionText([&] { back.checkReadWhole("test"); }),
              "開くのに必要なメモリ: 少なくとも 1 MB" + budgetAndPlace + "\n\n[Note]\nfile=" + spath("doc.ini") +
                  "\n\n[Place]\ntest()");
  }
  const Budget budget(low);
  IniFile back;
  back.loadFile(path("doc.ini"));
  EXPECT_EQ(TestSupport::exceptionText([&] { back.checkReadWhole("test"); }), "(no exception)");
  EXPECT_EQ(back.sectionNames(), document.sectionNames());
  for (const std::string& name : document.sectionNames())
    EXPECT_EQ(keys(back.getSection(name)), keys(document.getSection(name))) << name;
}

TEST_F(IniFileTest, ModifiedDocumentSavesOnDestruction) {
  TestSupport::writeFile(dir / "main.ini", "[s]\nk=old\n");
  {
    IniFile main;
    main.loadFile(path("main.ini"));
    main.getValue("s", "k").text = "new";
  }
  EXPECT_EQ(TestSupport::readFile(dir / "main.ini"), "[s]\nk=old\n");
  {
    IniFile main;
    main.loadFile(path("main.ini"));
    main.setModified(true);
    main.getValue("s", "k").text = "new";
  }
  EXPECT_EQ(TestSupport::readFile(dir / "main.ini"), "[s]\r\nk=new\r\n");
  // A failing save on destruction is logged, never thrown.
  TestSupport::LogCapture log;
  {
    IniFile main;
    main.loadFile(path("missing/main.ini"));
    main.setModified(true);
  }
  EXPECT_FALSE(log.ofType("ERROR").empty());
}

TEST_F(IniFileTest, InterruptedSaveKeepsThePreviousFile) {
  TestSupport::writeFile(dir / "main.ini", "[s]\nk=previous\n");
  ini.loadFile(path("main.ini"));
  for (int i = 0; i < 200; ++i) ini.getValue("s", format("key%d", i)).text = std::string(20, 'x');
  std::string error;
  {
    // A real write error (file size limit) after part of the document is out.
    TestSupport::FileSizeLimit limit(1024);
    error = TestSupport::exceptionText([&] { IniFile::Save(ini, path("main.ini")); });
  }
  EXPECT_NE(error.find("WriteFile() failed."), std::string::npos) << error;
  EXPECT_EQ(TestSupport::readFile(dir / "main.ini"), "[s]\nk=previous\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, ConcurrentReadsMayAddKeys) {
  load("[Config]\nWorkerThreadPriority=1\n");
  constexpr int kThreads = 8, kKeys = 500;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kKeys; ++i) {
        // Every thread reads the same missing keys, plus keys of its own.
        if (ini.getValue("Config", format("shared%d", i)).toInt(3) != 3) ++wrong;
        if (ini.getValue(format("T%d", t), format("k%d", i)).toInt(4) != 4) ++wrong;
        if (ini.getSection("Config").findValue("WorkerThreadPriority").toInt(0) != 1) ++wrong;
        int count = 0;
        for (auto entry : ini.getSection("Config")) count += entry.first.empty() ? 0 : 1;
        if (count < 1) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(keys(ini.getSection("Config")).size(), 1u + kKeys);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(keys(ini.getSection(format("T%d", t))).size(), 1u * kKeys);
}
