// What reading a project, alias or legacy object file may take is bounded
// by the memory it needs, not by a count that real projects reach: a large
// project saves and opens again, and a file whose document, or what is
// built from it, would grow the heap past the memory budget is refused
// whole, in the words its writer would use.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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
  std::vector<std::wstring> refusal(Reader reader) const {
    const wchar_t* text = reader == Reader::Project       ? L"プロジェクトの読み込みに失敗しました"
                          : reader == Reader::ObjectAlias ? L"エイリアスの読み込みに失敗しました"
                                                          : L"シーンの読み込みに失敗しました";
    return {std::wstring(text) + L"\n" + path_ + L"\nini file too large."};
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
// it kept, and read whole once the budget holds it.
TEST_F(FileBoundsTest, AFileThatNeedsMoreThanTheMemoryBudgetIsRefusedWhole) {
  struct Case {
    const char* what;
    Reader reader;
    std::string text;
    std::uint64_t budget;
  };
  // 20,000 objects: about a megabyte of text whose document takes twenty;
  // scenes of far layers: a few kilobytes that build hundreds of megabytes.
  const std::vector<Case> cases = {
      {"project, its document", Reader::Project, objectsText(Reader::Project, 20000), 8 << 20},
      {"object alias, its document", Reader::ObjectAlias, objectsText(Reader::ObjectAlias, 20000), 8 << 20},
      {"legacy file, its document", Reader::Legacy, objectsText(Reader::Legacy, 20000), 8 << 20},
      {"project, what it builds", Reader::Project, farLayersText(Reader::Project, 20), 64 << 20},
      {"legacy file, what it builds", Reader::Legacy, farLayersText(Reader::Legacy, 1), 8 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const Budget budget(c.budget);
      EXPECT_FALSE(read(c.reader, c.text));
      EXPECT_EQ(errors(), refusal(c.reader));
      EXPECT_EQ(objectCount(), 0);
      EXPECT_EQ(edit().project.scenes.size(), 1u);
    }
    EXPECT_TRUE(read(c.reader, c.text));
    EXPECT_TRUE(errors().empty()) << System::toUtf8(errors().front());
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
  EXPECT_EQ(errors(), refusal(Reader::Project));
}

}  // namespace
}  // namespace EditTest
