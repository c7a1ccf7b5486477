// The copies that keep the user's work when the program ends: the resume
// file, never taken for the last session when it is not that, and never
// written over while it holds work no session read; and the crash copy,
// whose failure is told once rather than only logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edit/file_fixture.h"
#include "platform/os/command_line.h"
#include "system/memory_budget.h"
#include "system/text.h"

namespace EditTest {
namespace {

namespace fs = std::filesystem;

struct Budget {
  explicit Budget(std::uint64_t bytes) { System::MemoryBudget::setLimit(bytes); }
  ~Budget() { System::MemoryBudget::setLimit(0); }
};

class KeptWorkTest : public FileFixture {
 protected:
  KeptWorkTest() {
    Platform::setCommandLineForTesting(&arguments_);
    edit().editResume = 1;
  }
  ~KeptWorkTest() override {
    edit().crashBackup.stop();
    Platform::setCommandLineForTesting(nullptr);
  }

  fs::path resume() const { return appData() / "resume.tvp2"; }
  std::size_t objectCount() {
    std::size_t count = 0;
    for (std::int32_t i = 0; static_cast<std::size_t>(i) < scene().layers.size(); ++i)
      for (const auto& object : scene().getLayerObjectList(i).objects) count += object->layer == i ? 1 : 0;
    return count;
  }
  void placeFigures(std::int32_t from, std::int32_t to) {
    for (std::int32_t layer = from; layer < to; ++layer) place(Figure::kName, layer, 0, 9);
  }
  // A session that ends with so many objects, leaving its resume file.
  std::string endSessionWith(std::int32_t objects) {
    edit().resetProject();
    edit().project.path = pathOf("work.tvp2");
    placeFigures(0, objects);
    undo().modified = true;
    events().onApplicationExit();
    return TestSupport::readFile(resume());
  }
  // The one set-aside resume file in the backup folder.
  fs::path keptResume() const {
    const std::vector<std::string> files = backupFiles();
    if (files.size() != 1 || files[0].rfind("ResumeBackup_", 0) != 0) return {};
    return backupFolder() / files[0];
  }

 private:
  std::vector<std::string> arguments_{"prog"};
};

// The session that opened the resume file of one object adds 199; its own
// resume file meets the file-size limit at exit. The earlier one is set
// aside as a backup, which the box names: the next start opens nothing as
// the last session, lists it with the backups, keeps it through rotation,
// and opens it as the work it holds.
TEST_F(KeptWorkTest, AResumeFileWhoseSuccessorCouldNotBeWrittenIsSetAsideNotOpened) {
  const std::string earlier = endSessionWith(1);
  edit().resetProject();
  edit().onApplicationReady();
  ASSERT_EQ(objectCount(), 1u);
  placeFigures(1, 200);
  errors().clear();
  {
    TestSupport::FileSizeLimit limit(earlier.size() + 100);
    events().onApplicationExit();
  }
  const fs::path kept = keptResume();
  ASSERT_FALSE(kept.empty());
  EXPECT_FALSE(fs::exists(resume()));
  EXPECT_EQ(TestSupport::readFile(kept), earlier);
  ASSERT_EQ(errors().size(), 2u);
  EXPECT_EQ(errors()[0], L"プロジェクトの保存に失敗しました\n" + resume().wstring() +
                             L"\nThe file size exceeds the limit allowed and cannot be saved.");
  EXPECT_EQ(errors()[1],
            L"編集レジュームのファイルを保存できなかったため、以前のファイルはバックアップとして残しました\n" +
                kept.wstring());

  restart("[Edit]\nEditResume=1\nAutoBackupFileMax=0\n");
  errors().clear();
  edit().onApplicationReady();
  EXPECT_EQ(objectCount(), 0u) << "nothing opens as the last session";
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(keptResume(), kept) << "rotation keeps it";
  edit().backupHistory.setMaximum(10);
  edit().backupHistory.load();
  EXPECT_EQ(edit().backupHistory.getPath(0), kept.wstring());
  ASSERT_TRUE(edit().loadProject(kept.wstring(), false, true));
  EXPECT_EQ(objectCount(), 1u);
  EXPECT_EQ(edit().project.path, L"") << "a restored backup, saved under a name the user gives";
  EXPECT_TRUE(undo().modified);
}

// A resume file that the start cannot read whole (past the memory budget,
// or with an object it drops) is set aside at once, so that neither the
// exit nor a crash writes over or removes the only copy of that work; the
// box names where it is then, with why it did not open, and it opens whole
// from the backups once it can be read.
TEST_F(KeptWorkTest, AResumeFileThatDoesNotOpenWholeIsSetAsideBeforeTheExitWritesAnother) {
  constexpr std::int32_t kObjects = 2000;
  struct Case {
    const char* what;
    std::uint64_t budget;  // 0: the default
    bool spoiled;          // an object the reader drops follows the others
    std::wstring before;   // a box before the one naming where it is; empty: none
  };
  const std::vector<Case> cases = {
      {"past the memory budget", 1 << 20, false, L""},
      {"with an object that is dropped", 0, true, L"一部のオブジェクトの読み込みに失敗しました"},
  };
  // The refusal names what opening the file needs, as a save of the same
  // work says it.
  const auto refusal = [this] {
    const std::uint64_t needed = edit().project.saveProjectFile(pathOf("again.tvp2"), true);
    return L"\n開くのに必要なメモリ: " + std::to_wstring((needed + (1 << 20) - 1) >> 20) +
           L" MB (メモリの上限: 1 MB; 設定場所: 設定 → キャッシュサイズの設定 → メモリの上限 [MB])";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(backupFolder());
    std::string earlier = endSessionWith(kObjects);
    const std::wstring why = c.before.empty() ? refusal() : L"";
    if (c.spoiled) earlier += "[" + std::to_string(kObjects) + "]\r\nlayer=0\r\nframe=5\r\n";
    TestSupport::writeFile(resume(), earlier);
    edit().resetProject();
    errors().clear();
    {
      const Budget budget(c.budget != 0 ? c.budget : System::MemoryBudget::getDefaultLimit());
      edit().onApplicationReady();
    }
    const fs::path kept = keptResume();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(TestSupport::readFile(kept), earlier);
    std::vector<std::wstring> told;
    if (!c.before.empty()) told.push_back(c.before);
    told.push_back(L"前回の編集レジュームのファイルを開けなかったため、バックアップとして残しました\n" + kept.wstring() + why);
    EXPECT_EQ(errors(), told) << "nothing names the resume file where it was";
    events().onApplicationExit();
    EXPECT_EQ(TestSupport::readFile(kept), earlier) << "the exit wrote only its own resume file";
    EXPECT_TRUE(fs::exists(resume()));
    edit().resetProject();
    ASSERT_TRUE(edit().loadProject(kept.wstring(), false, true));
    EXPECT_EQ(objectCount(), static_cast<std::size_t>(kObjects));
  }
}

// The crash copy is written whatever the memory budget. One that cannot be
// written (the file-size limit) is told once, however many edits fail
// after it, and told again only when it fails anew after a copy that held.
TEST_F(KeptWorkTest, ACrashCopyThatCannotBeWrittenIsToldOnce) {
  edit().crashBackup.start(resume().wstring());
  {
    const Budget budget(1);
    placeFigures(0, 10);
    edit().crashBackup.update();
    EXPECT_TRUE(edit().crashBackup.isCurrent());
  }
  const std::wstring told =
      L"異常終了に備えるバックアップを作成できません\n"
      L"The file size exceeds the limit allowed and cannot be saved.";
  std::vector<std::wstring> expected;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      TestSupport::FileSizeLimit limit(512);
      for (std::int32_t n = 0; n < 3; ++n) {
        place(Figure::kName, 20 + round * 3 + n, 0, 9);
        edit().crashBackup.update();
        EXPECT_FALSE(edit().crashBackup.isCurrent());
      }
    }
    expected.push_back(told);
    EXPECT_EQ(errors(), expected);
    place(Figure::kName, 40 + round, 0, 9);
    edit().crashBackup.update();
    EXPECT_TRUE(edit().crashBackup.isCurrent());
    EXPECT_EQ(errors(), expected);
  }
}

// A backup folder on a disk without room for the copy: the copy is kept in
// memory, but the user is told once that a crash would find no room for it.
TEST_F(KeptWorkTest, ABackupFolderWithoutRoomForTheCrashCopyIsToldOnce) {
  placeFigures(0, 1000);
  fs::create_directories(backupFolder());
  const std::string shown = TestSupport::runUnprivilegedOnSmallDisk(backupFolder(), 64 << 10, [&] {
    edit().crashBackup.start(resume().wstring());
    place(Figure::kName, 1000, 0, 9);
    edit().crashBackup.update();
    std::string out = edit().crashBackup.isCurrent() ? "current" : "not current";
    for (const std::wstring& error : errors()) out += "\n" + System::toUtf8(error);
    edit().crashBackup.stop();
    return out;
  });
  if (shown == TestSupport::kNoSmallDisk) GTEST_SKIP() << "no disk can be mounted here";
  EXPECT_EQ(shown, "current\n異常終了に備えるバックアップを作成できません\n" + backupFolder().string() +
                       "\nThere is not enough space on the disk.");
}

}  // namespace
}  // namespace EditTest
