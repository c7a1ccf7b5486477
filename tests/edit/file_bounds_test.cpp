// What reading a project, alias or legacy object file may take is bounded
// by the memory it needs, measured from the file and not by a count that
// real projects reach: a large project saves and opens again, a file whose
// document, or what is built from it, needs more than the memory budget is
// refused whole, and a save past the budget still keeps the user's work
// and says what opening it needs, in the reader's own measure.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "edit/alias_file.h"
#include "edit/file_fixture.h"
#include "system/ini_file.h"
#include "system/memory_budget.h"
#include "system/text.h"

namespace EditTest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScene =
    "video.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\nvideo.scale=1\r\n";

// Lowers the memory budget while it lives.
struct Budget {
  explicit Budget(std::uint64_t bytes) { System::MemoryBudget::setLimit(bytes); }
  ~Budget() { System::MemoryBudget::setLimit(0); }
};

constexpr const wchar_t* kSettingPlace = L"設定 → キャッシュサイズの設定 → メモリの上限 [MB]";
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// What opening a file is said to need under a budget: in MB, rounded up,
// and "at least" where only its text was counted.
std::wstring openingNeeds(std::uint64_t needed, std::uint64_t budget, bool least = false) {
  return std::wstring(L"開くのに必要なメモリ: ") + (least ? L"少なくとも " : L"") +
         std::to_wstring((needed + kMiB - 1) / kMiB) + L" MB (メモリの上限: " + std::to_wstring(budget / kMiB) +
         L" MB; 設定場所: " + kSettingPlace + L")";
}

// The figure a refusal gives of what opening the file needs, in bytes;
// 0 when the reason is not openingNeeds' under the budget.
std::uint64_t toldNeed(const std::wstring& reason, std::uint64_t budget, bool least) {
  const std::wstring head = std::wstring(L"開くのに必要なメモリ: ") + (least ? L"少なくとも " : L"");
  if (reason.rfind(head, 0) != 0) return 0;
  const std::uint64_t needed = std::stoull(reason.substr(head.size())) * kMiB;
  return reason == openingNeeds(needed, budget, least) ? needed : 0;
}

// What a save past the budget says of the file: what opening it needs and
// where the budget is set.
std::wstring savedPastBudget(const std::wstring& file, std::uint64_t needed, std::uint64_t budget) {
  return L"保存しましたが、このファイルを開くにはメモリの上限を上げる必要があります\n" + file + L"\n" +
         openingNeeds(needed, budget);
}

enum class Reader { Project, ObjectAlias, Legacy };

// Objects of one figure each, one after another on 20 layers, in the
// reader's form (the legacy file counts layers and frames from 1).
std::string objectsText(Reader reader, int count) {
  std::string text = reader == Reader::Project  ? std::string("[scene.0]\r\nscene=0\r\n") + kScene
                     : reader == Reader::Legacy ? std::string("[montax]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n")
                                                : std::string();
  for (int n = 0; n < count; ++n) {
    const std::string name = std::to_string(n);
    const int layer = n % 20;
    const int start = n / 20 * 30;
    if (reader == Reader::Legacy) {
      text += "[" + name + "]\r\nlayer=" + std::to_string(layer + 1) + "\r\nstart=" + std::to_string(start + 1) +
              "\r\nend=" + std::to_string(start + 25) + "\r\n[" + name + ".0]\r\n_name=図形\r\n";
    } else {
      text += "[" + name + "]\r\nlayer=" + std::to_string(layer) + "\r\nframe=" + std::to_string(start) + "," +
              std::to_string(start + 24) + "\r\n[" + name + ".0]\r\neffect.name=図形\r\n";
    }
  }
  return text;
}

// A few lines that make scenes of the most layers a file may name: each
// of them kilobytes in the file and megabytes once built.
std::string farLayersText(Reader reader, int scenes) {
  if (reader == Reader::Legacy) {
    return "[montax]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n[0]\r\nlayer=100000\r\nstart=1\r\nend=25\r\n"
           "[0.0]\r\n_name=図形\r\n";
  }
  std::string text;
  for (int k = 0; k < scenes; ++k) {
    const std::string id = std::to_string(k);
    text += "[scene." + id + "]\r\nscene=" + id + "\r\n" + kScene + "[layer." + id + "]\r\nscene=" + id +
            "\r\nlayer=99999\r\nlock=1\r\n";
  }
  return text;
}

class FileBoundsTest : public FileFixture {
 protected:
  std::int64_t objectCount() {
    std::int64_t count = 0;
    for (const auto& entry : edit().project.scenes) {
      const Edit::Scene& scene = *entry.second;
      for (std::int32_t i = 0; static_cast<std::size_t>(i) < scene.layers.size(); ++i)
        for (const auto& object : scene.getLayerObjectList(i).objects) count += object->layer == i ? 1 : 0;
    }
    return count;
  }

  // Reads the file as the user does (open, drop of an alias, import); true
  // when something came in.
  bool read(Reader reader, const std::string& text) {
    edit().resetProject();
    errors().clear();
    const std::string file = reader == Reader::Project ? "p.tvp2" : reader == Reader::Legacy ? "p.mto" : "p.object";
    const fs::path path = reader == Reader::ObjectAlias ? appData() / "Alias" / file : folder / file;
    TestSupport::writeFile(path, reader == Reader::Legacy ? System::wideToAnsi(System::toWide(text)) : text);
    path_ = path.wstring();
    switch (reader) {
      case Reader::Project: edit().loadProject(path_, false, true); return !edit().project.path.empty();
      case Reader::ObjectAlias: edit().loadObjectAlias(path_, 0, 0); return objectCount() != 0;
      case Reader::Legacy: return edit().createSceneFromMto(path_);
    }
    return false;
  }
  // What the user is told of a refused file: the file and the reason.
  std::vector<std::wstring> refusal(Reader reader, const std::wstring& reason) const {
    const wchar_t* text = reader == Reader::Project       ? L"プロジェクトの読み込みに失敗しました"
                          : reader == Reader::ObjectAlias ? L"エイリアスの読み込みに失敗しました"
                                                          : L"シーンの読み込みに失敗しました";
    return {std::wstring(text) + L"\n" + path_ + L"\n" + reason};
  }

  // Figures of the stand-in figure, one after another on 20 layers.
  void placeFigures(std::int32_t count) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    for (std::int32_t i = 0; i < count; ++i)
      section.getScene().createObject(Figure::kName, i % 20, i / 20 * 30, i / 20 * 30 + 24);
  }

  // The least budget under which save keeps the file without a word of
  // the budget (a save always keeps it): what opening the file needs.
  static std::uint64_t leastBudget(const std::function<bool()>& save) {
    std::uint64_t low = 1, high = std::uint64_t{1} << 30;
    while (low < high) {
      const std::uint64_t middle = low + (high - low) / 2;
      const Budget budget(middle);
      warnings().clear();
      if (!save()) return 0;
      if (warnings().empty()) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    warnings().clear();
    return low;
  }

  std::wstring path_;
};

// 140,000 objects of two effects are 420,002 sections, past the count the
// reader once stopped at.
TEST_F(FileBoundsTest, AProjectOf140000ObjectsSavesAndOpensAgain) {
  constexpr std::int64_t kObjects = 140000;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    for (std::int32_t i = 0; i < kObjects; ++i)
      section.getScene().createObject(Figure::kName, i % 20, i / 20 * 30, i / 20 * 30 + 24);
  }
  edit().project.path = pathOf("large.tvp2");
  ASSERT_TRUE(edit().saveCurrentProject());
  const std::string saved = FileFixture::read(pathOf("large.tvp2"));
  edit().resetProject();
  ASSERT_TRUE(edit().loadProject(pathOf("large.tvp2"), false, true));
  EXPECT_TRUE(errors().empty()) << System::toUtf8(errors().front());
  EXPECT_EQ(objectCount(), kObjects);
  ASSERT_TRUE(edit().saveCurrentProject());
  EXPECT_TRUE(FileFixture::read(pathOf("large.tvp2")) == saved) << "opened as it was saved";
}

// Each file is refused under a budget it needs more than, with nothing of
// it kept, and with what opening it needs. A project names that whole,
// measured from its file whether its text or what it builds is past the
// budget, and reads whole under a budget of that figure. An alias or a
// legacy file past the budget by its text names the least it needs, under
// which its text is read, as does a project that cannot be measured an
// object at a time; one past it by what it builds names the budget.
TEST_F(FileBoundsTest, AFileThatNeedsMoreThanTheMemoryBudgetIsRefusedWhole) {
  enum class Told { Whole, Text, Budget };
  struct Case {
    const char* what;
    Reader reader;
    std::string text;
    std::uint64_t budget;
    Told told;
  };
  // 20,000 objects: about a megabyte of text whose document takes twenty;
  // scenes of far layers: a few kilobytes that build hundreds of megabytes.
  // Effect sections apart from their objects' are not measured with them:
  // that project names the least it needs.
  std::string apart = std::string("[scene.0]\r\nscene=0\r\n") + kScene;
  for (int n = 0; n < 20000; ++n) {
    apart += "[" + std::to_string(n) + "]\r\nlayer=" + std::to_string(n % 20) + "\r\nframe=" +
             std::to_string(n / 20 * 30) + "," + std::to_string(n / 20 * 30 + 24) + "\r\n";
  }
  for (int n = 0; n < 20000; ++n) apart += "[" + std::to_string(n) + ".0]\r\neffect.name=図形\r\n";
  const std::vector<Case> cases = {
      {"project, its document", Reader::Project, objectsText(Reader::Project, 20000), 8 << 20, Told::Whole},
      {"project, its effects apart", Reader::Project, apart, 8 << 20, Told::Text},
      {"object alias, its document", Reader::ObjectAlias, objectsText(Reader::ObjectAlias, 20000), 8 << 20,
       Told::Text},
      {"legacy file, its document", Reader::Legacy, objectsText(Reader::Legacy, 20000), 8 << 20, Told::Text},
      {"project, what it builds", Reader::Project, farLayersText(Reader::Project, 20), 64 << 20, Told::Whole},
      {"legacy file, what it builds", Reader::Legacy, farLayersText(Reader::Legacy, 1), 8 << 20, Told::Budget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t needed = 0;
    {
      const Budget budget(c.budget);
      EXPECT_FALSE(read(c.reader, c.text));
      ASSERT_EQ(errors().size(), 1u);
      const std::wstring head = refusal(c.reader, L"")[0];
      ASSERT_EQ(errors()[0].rfind(head, 0), 0u) << System::toUtf8(errors()[0]);
      const std::wstring reason = errors()[0].substr(head.size());
      if (c.told == Told::Budget) {
        EXPECT_EQ(reason, L"このプログラムが使えるメモリの上限を超えます (メモリの上限: " +
                              std::to_wstring(c.budget / kMiB) + L" MB; 設定場所: " + kSettingPlace + L")");
      } else {
        needed = toldNeed(reason, c.budget, c.told == Told::Text);
        EXPECT_GT(needed, c.budget) << System::toUtf8(reason);
      }
      EXPECT_EQ(objectCount(), 0);
      EXPECT_EQ(edit().project.scenes.size(), 1u);
    }
    if (c.told == Told::Text) {
      const Budget told(needed);
      read(c.reader, c.text);
      EXPECT_TRUE(errors().empty() || errors()[0].find(L"少なくとも") == std::wstring::npos)
          << "its text is read: " << System::toUtf8(errors()[0]);
    }
    const Budget told(c.told == Told::Whole ? needed : System::MemoryBudget::getDefaultLimit());
    EXPECT_TRUE(read(c.reader, c.text));
    EXPECT_TRUE(errors().empty()) << System::toUtf8(errors().front());
  }
}

// 40,000 figures under a budget of 48 MB, which the save, the backups and
// the resume file once refused, keeping the work nowhere: each writes the
// whole project, the save and the resume file warn of what opening it
// needs and where the budget is set (the backup, a quiet save, only logs
// it), the reader refuses each under that budget naming the same figure,
// and each opens whole once the budget is raised as the note says.
TEST_F(FileBoundsTest, FortyThousandFiguresPastTheBudgetAreSavedAndSayWhatOpeningThemNeeds) {
  constexpr std::int32_t kObjects = 40000;
  constexpr std::uint64_t kLowered = std::uint64_t{48} << 20;
  placeFigures(kObjects);
  const std::wstring project = pathOf("large.tvp2");
  const std::wstring resume = (appData() / "resume.tvp2").wstring();
  edit().project.path = project;
  TestSupport::writeFile(folder / "large.tvp2", "previous");
  std::uint64_t needed = 0;
  {
    const Budget budget(kLowered);
    undo().modified = true;
    ASSERT_TRUE(edit().saveCurrentProject());
    EXPECT_FALSE(undo().modified) << "the project's own file holds the work";
    EXPECT_TRUE(errors().empty()) << "the save did not fail";
    ASSERT_EQ(warnings().size(), 1u);
    const std::wstring head = L"保存しましたが、このファイルを開くにはメモリの上限を上げる必要があります\n" + project +
                              L"\n";
    ASSERT_EQ(warnings()[0].rfind(head, 0), 0u) << System::toUtf8(warnings()[0]);
    needed = toldNeed(warnings()[0].substr(head.size()), kLowered, false);
    EXPECT_GT(needed, kLowered) << System::toUtf8(warnings()[0]);

    warnings().clear();
    undo().modified = true;
    edit().backupHistory.autoBackupProject();
    ASSERT_EQ(edit().backupHistory.paths.size(), 1u);
    EXPECT_TRUE(warnings().empty()) << "a backup is quiet";
    edit().editResume = 1;
    edit().onApplicationExit();
    edit().editResume = 0;
    EXPECT_EQ(warnings(), std::vector<std::wstring>{savedPastBudget(resume, needed, kLowered)});
    EXPECT_TRUE(errors().empty());

    // Its text is past the budget: the reader measures the file and names
    // what the save said.
    for (const std::wstring& file : {project, edit().backupHistory.paths[0], resume}) {
      SCOPED_TRACE(System::toUtf8(file));
      errors().clear();
      path_ = file;
      edit().loadProject(file, false, true);
      EXPECT_EQ(errors(), refusal(Reader::Project, openingNeeds(needed, kLowered)));
      EXPECT_EQ(objectCount(), 0);
    }
  }
  const Budget raised(needed);
  for (const std::wstring& file : {project, edit().backupHistory.paths[0], resume}) {
    SCOPED_TRACE(System::toUtf8(file));
    errors().clear();
    ASSERT_TRUE(edit().loadProject(file, false, true));
    EXPECT_TRUE(errors().empty()) << System::toUtf8(errors().front());
    EXPECT_EQ(objectCount(), kObjects);
  }
}

// What a save says opening a project or an alias needs is what its reader
// takes, to the byte: under that budget it opens whole; a byte less, the
// save still writes the file and says so, and the reader refuses it in its
// own words, naming the same figure (for the alias, whose reader counts
// only its text, as the least it needs). The projects' measure is ruled by their text (many objects)
// or by what is built (scenes whose layers reach the most a file may
// name), the alias's by the values of its object's section points.
TEST_F(FileBoundsTest, WhatASaveSaysOpeningAFileNeedsIsWhatItsReaderTakes) {
  struct Case {
    const char* what;
    Reader reader;
    std::function<void()> make;
    std::function<std::int64_t()> made;  // what the file holds, read back
    bool least;
  };
  const auto layers = [this] {
    std::int64_t count = 0;
    for (const auto& entry : edit().project.scenes) count += static_cast<std::int64_t>(entry.second->layers.size());
    return count;
  };
  const std::vector<Case> cases = {
      {"a project of 40,000 figures", Reader::Project, [this] { placeFigures(40000); }, [this] { return objectCount(); },
       false},
      {"a project of 20 scenes of 100,000 layers", Reader::Project,
       [this] { ASSERT_TRUE(read(Reader::Project, farLayersText(Reader::Project, 20))); }, layers, false},
      {"an object alias of 20,000 section points", Reader::ObjectAlias,
       [this] {
         const auto object = place(Figure::kName, 0, 0, 100000);
         for (std::int32_t i = 1; i < 20000; ++i) object->boundaries.push_back(i * 5);
         setMovement(*object, L"直線移動");
         scene().focusObject = object;
       },
       [this] {
         const auto& objects = scene().getLayerObjectList(0).objects;
         return objects.empty() ? std::int64_t{-1} : static_cast<std::int64_t>(objects[0]->boundaries.size());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit().resetProject();
    c.make();
    const bool project = c.reader == Reader::Project;
    path_ = project ? pathOf("edge.tvp2") : (appData() / "Alias" / "edge.object").wstring();
    const std::function<bool()> save = [&] {
      if (project) {
        edit().project.path = path_;
        undo().modified = true;
        return edit().saveCurrentProject();
      }
      dialogs.aliasAnswers = {{L"edge", L""}};
      dialogs.confirmAnswers = {true};
      fs::remove(path_);
      Edit::EditCommand::saveObjectAlias();
      return fs::exists(path_);
    };
    const std::function<bool()> open = [&] {
      errors().clear();
      if (project) return edit().loadProject(path_, false, true) && !edit().project.path.empty();
      edit().resetProject();
      edit().loadObjectAlias(path_, 0, 0);
      return errors().empty();
    };
    const std::int64_t expected = c.made();
    const std::uint64_t least = leastBudget(save);
    ASSERT_NE(least, 0u) << "a save failed";
    {
      const Budget budget(least - 1);
      fs::remove(path_);
      errors().clear();
      warnings().clear();
      EXPECT_TRUE(save());
      EXPECT_TRUE(fs::exists(path_)) << "the save keeps the work";
      EXPECT_TRUE(errors().empty());
      EXPECT_EQ(warnings(), std::vector<std::wstring>{savedPastBudget(path_, least, least - 1)});
      EXPECT_FALSE(open());
      EXPECT_EQ(errors(), refusal(c.reader, openingNeeds(least, least - 1, c.least)));
    }
    const Budget budget(least);
    EXPECT_TRUE(open());
    EXPECT_TRUE(errors().empty()) << System::toUtf8(errors().front());
    EXPECT_EQ(c.made(), expected);
  }
}

// A file larger than a file may be is refused by its reader in the words
// the writer refuses to save it with.
TEST_F(FileBoundsTest, AFilePastTheSizeBoundIsRefusedInTheWritersWords) {
  struct Restore {
    ~Restore() { System::IniFile::setMaxFileBytesForTesting(0); }
  } restore;
  const std::string text = objectsText(Reader::Project, 100);
  System::IniFile::setMaxFileBytesForTesting(text.size() - 1);
  EXPECT_FALSE(read(Reader::Project, text));
  EXPECT_EQ(errors(), refusal(Reader::Project, L"ini file too large."));
}

}  // namespace
}  // namespace EditTest
