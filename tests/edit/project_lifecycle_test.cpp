// New, open, save and save as; what opens at start; the resume file and
// the crash backup; the recent-file and backup lists.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <tuple>

#include "edit/file_fixture.h"
#include "platform/os/command_line.h"
#include "platform/os/file.h"
#include "platform/ui/application.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/text.h"
#include "system/timer.h"

namespace EditTest {
namespace {

namespace fs = std::filesystem;

// The version the build states, read from the top-level CMakeLists.txt.
std::wstring programVersion() {
  const std::string text =
      TestSupport::readFile(std::filesystem::path(TAVREN_DATA_DIR).parent_path() / "CMakeLists.txt");
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(R"(project\(\S+ VERSION ([0-9.]+))"))) return L"(none)";
  return System::toWide(match[1].str());
}

class LifecycleTest : public FileFixture {
 protected:
  LifecycleTest() {
    events().onChangeScene.add([this](int id) { sceneEvents.push_back(id); });
  }
  ~LifecycleTest() override { Platform::setCommandLineForTesting(nullptr); }

  void modify() { placeRecorded(Figure::kName, 0, 0, 9); }
  bool modified() { return undo().modified; }
  // The backup folder made the unprivileged user's, as a user's own is.
  void ownBackupFolder() const {
    fs::create_directories(backupFolder());
    ASSERT_EQ(chown(backupFolder().c_str(), TestSupport::unprivilegedUser(), TestSupport::unprivilegedGroup()), 0);
  }
  // Saves the project as a user whom permissions stop (nobody, when the
  // tests run as root): "saved", or "failed: ", and the boxes shown.
  std::string saveUnprivileged() {
    return TestSupport::runUnprivileged([&] { return saveOutcome(); });
  }
  std::string saveOutcome() {
    errors().clear();
    const bool saved = edit().saveCurrentProject();
    std::string shown;
    for (const std::wstring& error : errors()) shown += System::toUtf8(error);
    return saved ? std::string("saved") + shown : "failed: " + shown;
  }
  // Leaves no byte free on the folder's disk.
  static void fillFolder(const fs::path& folder) {
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    if (filler == nullptr) return;
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  // A project file with one object, its stored path as given.
  std::wstring writeProject(const std::string& name, const std::wstring& stored) {
    edit().resetProject();
    const auto object = place(Figure::kName, 0, 0, 9);
    edit().project.path = stored;
    const std::wstring path = pathOf(name);
    edit().project.saveProjectFile(path);
    edit().resetProject();
    return path;
  }
  void commandLine(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    Platform::setCommandLineForTesting(&arguments_);
  }

  std::vector<int> sceneEvents;

 private:
  std::vector<std::string> arguments_;
};

TEST_F(LifecycleTest, UnsavedWorkIsDiscardedOnlyWithConsent) {
  EXPECT_TRUE(edit().confirmDiscardProject());
  EXPECT_TRUE(dialogs.confirms.empty()) << "nothing to lose: no question";
  modify();
  EXPECT_FALSE(edit().confirmDiscardProject());
  dialogs.confirmAnswers = {true};
  EXPECT_TRUE(edit().confirmDiscardProject());
  EXPECT_EQ(dialogs.confirms, (std::vector<std::wstring>(2, L"現在の編集データは破棄されますがよろしいですか？")));
}

TEST_F(LifecycleTest, ResetLeavesAnEmptyRootSceneAndNoUnsavedWork) {
  modify();
  edit().project.getOrCreateScene(3);
  edit().clipboard.pushCopy(place(Figure::kName, 1, 0, 9));
  edit().resetProject();
  EXPECT_FALSE(modified());
  EXPECT_TRUE(edit().clipboard.empty());
  EXPECT_EQ(edit().project.scenes.size(), 1u);
  EXPECT_EQ(scene().id, 0);
  EXPECT_EQ(scene().lastFrame, 0);
  EXPECT_EQ(sceneEvents, std::vector<int>{0});
}

TEST_F(LifecycleTest, NewProjectTakesTheDialogsFormatAndRemembersIt) {
  modify();
  EXPECT_FALSE(edit().createProject()) << "the user keeps the work";
  EXPECT_TRUE(modified());

  dialogs.confirmAnswers = {true};
  EXPECT_FALSE(edit().createProject()) << "dialog cancelled";
  EXPECT_EQ(scene().lastFrame, 9);

  dialogs.confirmAnswers = {true};
  dialogs.sceneAnswers = {{L"", 640, 360, 24000, 1001, 22050}};
  EXPECT_TRUE(edit().createProject());
  EXPECT_EQ(scene().lastFrame, 0);
  EXPECT_EQ(scene().width, 640);
  EXPECT_EQ(scene().rate, 24000);
  EXPECT_EQ(scene().scale, 1001);
  EXPECT_EQ(scene().audioRate, 22050);
  EXPECT_FALSE(modified());
  const auto& settings = *Setting::SettingService::Get();
  EXPECT_EQ(settings.projectHeight, 360);
  EXPECT_EQ(settings.projectAudioRate, 22050);
}

TEST_F(LifecycleTest, OpeningAMissingFileChangesNothing) {
  modify();
  EXPECT_FALSE(edit().loadProject(pathOf("missing.tvp2"), true, true));
  EXPECT_EQ(errors(), std::vector<std::wstring>{L"指定のファイルが存在しません\n" + pathOf("missing.tvp2")});
  EXPECT_EQ(scene().lastFrame, 9);
  EXPECT_TRUE(dialogs.confirms.empty());
}

TEST_F(LifecycleTest, OpeningReplacesTheProjectAndTakesThePath) {
  const std::wstring path = writeProject("a.tvp2", L"");
  modify();
  EXPECT_FALSE(edit().loadProject(path, true, true)) << "the user keeps the work";
  EXPECT_EQ(scene().lastFrame, 9);

  dialogs.confirmAnswers = {true};
  sceneEvents.clear();
  EXPECT_TRUE(edit().loadProject(path, true, true));
  EXPECT_EQ(edit().project.path, path);
  EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
  EXPECT_FALSE(modified());
  EXPECT_EQ(edit().projectHistory.getPath(0), path);
  EXPECT_EQ(sceneEvents, (std::vector<int>{0, 0}));
  EXPECT_EQ(dialogs.statusTexts, (std::vector<std::wstring>{L"Loading...", L""}));
}

TEST_F(LifecycleTest, AFailedReadTakesNoPathSoTheNextSaveCannotOverwriteTheFile) {
  // The box names the file and the reason.
  const std::vector<std::tuple<const char*, std::string, std::wstring>> broken = {
      {"bad scene", "[scene.0]\r\nscene=0\r\n", L"ini file parameter undefined."},
      {"CR line ends", "[project]\rfile=x.tvp2\r[scene.0]\rscene=0\r", L"invalid project file."},
  };
  for (const auto& [name, bytes, reason] : broken) {
    SCOPED_TRACE(name);
    errors().clear();
    edit().project.path = pathOf("before.tvp2");
    TestSupport::writeFile(folder / "broken.tvp2", bytes);
    EXPECT_TRUE(edit().loadProject(pathOf("broken.tvp2"), false, true));
    EXPECT_EQ(errors(), std::vector<std::wstring>{L"プロジェクトの読み込みに失敗しました\n" + pathOf("broken.tvp2") +
                                                  L"\n" + reason});
    EXPECT_EQ(edit().project.scenes.size(), 1u);
    EXPECT_EQ(scene().id, 0);
    EXPECT_EQ(edit().project.path, L"");
    EXPECT_TRUE(edit().projectHistory.paths.empty());

    EXPECT_FALSE(edit().saveCurrentProject()) << "no path: the save dialog asks, and is cancelled";
    EXPECT_EQ(TestSupport::readFile(folder / "broken.tvp2"), bytes);
  }
}

// Scene section N with the id, a usable format and any further keys.
std::string sceneText(int n, int id, const std::string& keys = "") {
  return "[scene." + std::to_string(n) + "]\r\nscene=" + std::to_string(id) +
         "\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\nvideo.scale=1\r\n" + keys;
}
// Object section n with the keys and an effect section naming the effect.
std::string objectText(int n, const std::string& keys, const std::string& effect = "図形") {
  const std::string name = std::to_string(n);
  return "[" + name + "]\r\n" + keys + "[" + name + ".0]\r\neffect.name=" + effect + "\r\n";
}

TEST_F(LifecycleTest, APartlyReadProjectIsSavedOnlyUnderANewName) {
  // Three objects, the middle one of an effect this installation lacks; the
  // file names itself, as every saved project and the resume file do.
  const std::wstring path = pathOf("three.tvp2");
  const std::string bytes = "[project]\r\nfile=" + System::toUtf8(path) + "\r\n" + sceneText(0, 0) +
                            objectText(0, "layer=0\r\nframe=0,9\r\n") +
                            objectText(1, "layer=1\r\nframe=0,9\r\n", "無い効果") +
                            objectText(2, "layer=2\r\nframe=0,9\r\n");
  for (const bool take : {true, false}) {
    SCOPED_TRACE(take ? "opened" : "resumed");
    TestSupport::writeFile(folder / "three.tvp2", bytes);
    errors().clear();
    dialogs.saveDialogStarts.clear();
    EXPECT_TRUE(edit().loadProject(path, false, take));
    EXPECT_EQ(errors(), std::vector<std::wstring>{L"一部のオブジェクトの読み込みに失敗しました"});
    EXPECT_EQ(scene().getLayerObjectList(0).objects.size() + scene().getLayerObjectList(2).objects.size(), 2u);
    EXPECT_EQ(edit().project.path, L"");

    EXPECT_FALSE(edit().saveCurrentProject()) << "Save asks for a name, and is cancelled";
    EXPECT_EQ(dialogs.saveDialogStarts.size(), 1u);
    EXPECT_EQ(TestSupport::readFile(folder / "three.tvp2"), bytes);
    dialogs.savePaths = {pathOf("two.tvp2")};
    EXPECT_TRUE(edit().saveCurrentProject());
    EXPECT_TRUE(fs::exists(folder / "two.tvp2"));
    EXPECT_EQ(TestSupport::readFile(folder / "three.tvp2"), bytes);
  }
}

TEST_F(LifecycleTest, NegativeFramesAndSceneIdsAndAMissingCurrentSceneAreLoggedAndOpenSound) {
  struct Case {
    const char* what;
    std::string text;
    const char* logged;
    std::int32_t current;
    bool complete;
  };
  const std::string first = objectText(0, "layer=0\r\nframe=0,9\r\n");
  const std::vector<Case> cases = {
      {"object before frame 0", sceneText(0, 0) + first + objectText(1, "layer=1\r\nframe=-5,9\r\n"),
       "invalid frame number list.", 0, false},
      {"scene section with a negative id", sceneText(0, 0) + sceneText(1, -2) + first, "scene id -2", 0, false},
      {"layer section with a negative scene",
       sceneText(0, 0) + "[layer.0]\r\nlayer=1\r\nscene=-1\r\nlock=1\r\n" + first, "scene id -1", 0, false},
      {"object with a negative scene",
       sceneText(0, 0) + first + objectText(1, "layer=0\r\nscene=-3\r\nframe=20,29\r\n"), "scene id -3", 0, false},
      {"current scene not in the file", "[project]\r\ndisplay.scene=7\r\n" + sceneText(0, 0) + sceneText(1, 3) + first,
       "current scene 7", 0, true},
      {"negative current scene", "[project]\r\ndisplay.scene=-1\r\n" + sceneText(0, 0) + first, "current scene -1",
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::writeFile(folder / "odd.tvp2", c.text);
    TestSupport::LogCapture log;
    errors().clear();
    EXPECT_TRUE(edit().loadProject(pathOf("odd.tvp2"), false, true));
    bool logged = false;
    for (const auto& entry : log.entries()) logged |= entry.message.find(c.logged) != std::string::npos;
    EXPECT_TRUE(logged) << c.logged;
    EXPECT_EQ(scene().id, c.current);
    for (const auto& [id, held] : edit().project.scenes) {
      EXPECT_GE(id, 0);
      for (std::int32_t i = 0; static_cast<std::size_t>(i) < held->layers.size(); ++i) {
        for (const auto& object : held->getLayerObjectList(i).objects) EXPECT_GE(object->start, 0);
      }
    }
    EXPECT_EQ(edit().project.scenes.count(7), 0u) << "no empty scene made for a missing one";
    EXPECT_EQ(edit().project.path.empty(), !c.complete);
    EXPECT_EQ(errors().empty(), c.complete);
  }
}

TEST_F(LifecycleTest, AValueOrAFileTooLargeToReadFailsTheOpen) {
  // A value past 16 MiB is refused rather than held several times over;
  // taking the project without it would drop it at the next save.
  const std::string huge = sceneText(0, 0) + "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=図形\r\nnote=" +
                           std::string((std::size_t{16} << 20) + 1, 'x') + "\r\n";
  TestSupport::writeFile(folder / "long.tvp2", huge);
  // Past the size any project file may have: not read at all.
  TestSupport::writeFile(folder / "large.tvp2", sceneText(0, 0));
  fs::resize_file(folder / "large.tvp2", std::uintmax_t{257} << 20);
  for (const char* name : {"long.tvp2", "large.tvp2"}) {
    SCOPED_TRACE(name);
    errors().clear();
    TestSupport::LogCapture log;
    EXPECT_TRUE(edit().loadProject(pathOf(name), false, true));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].rfind(L"プロジェクトの読み込みに失敗しました\n" + pathOf(name) + L"\n", 0), 0u)
        << "the file and the reason are named";
    EXPECT_EQ(edit().project.path, L"");
    EXPECT_FALSE(log.ofType("ERROR").empty());
  }
  EXPECT_EQ(fs::file_size(folder / "long.tvp2"), huge.size());
}

// What the program saves it opens again. A project whose longest line is
// as long as a line may be read, or whose file is as large as a file may
// be (the limit lowered for both writer and reader here), saves and opens;
// a byte more is not saved at all, by a save, a backup or the resume file,
// and the file saved before stays.
TEST_F(LifecycleTest, ProjectsAtTheReadLimitsSaveAndOpenAndABytePastThemIsNotSaved) {
  struct Restore {
    ~Restore() { System::IniFile::setMaxFileBytesForTesting(0); }
  } restore;
  place(Figure::kName, 0, 0, 9);
  fs::create_directories(backupFolder());
  // The text of the one object, which a load makes anew.
  const auto text = [&]() -> std::wstring& {
    return effectAt<Figure>(*scene().getLayerObjectList(0).objects.at(0), 0).text.value;
  };
  edit().project.path = pathOf("p.tvp2");
  const auto size = [&] { return static_cast<std::size_t>(fs::file_size(folder / "p.tvp2")); };
  struct Case {
    const char* what;
    std::uint64_t fileLimit;               // 0: the real one
    std::function<std::size_t()> longest;  // the text that just fits
  };
  const std::vector<Case> cases = {
      {"the longest line", 0, [] { return System::IniFile::kMaxLineBytes - System::toUtf8(L"テキスト=").size(); }},
      {"the largest file", 64 << 10,
       [&] {
         text().assign(1, L'x');
         EXPECT_TRUE(edit().saveCurrentProject());
         return (std::size_t{64} << 10) - size() + 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    System::IniFile::setMaxFileBytesForTesting(c.fileLimit);
    const std::size_t longest = c.longest();
    text().assign(longest, L'x');
    undo().modified = true;
    errors().clear();
    ASSERT_TRUE(edit().saveCurrentProject());
    if (c.fileLimit != 0) {
      EXPECT_EQ(size(), c.fileLimit);
    }
    const auto savedTime = fs::last_write_time(folder / "p.tvp2");
    const std::size_t savedSize = size();
    ASSERT_TRUE(edit().loadProject(pathOf("p.tvp2"), false, true));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(text().size(), longest);

    // A character more: no save, and (the same writer, tried where it is
    // quick) no backup and no resume file.
    text().push_back(L'x');
    undo().modified = true;
    EXPECT_FALSE(edit().saveCurrentProject());
    if (c.fileLimit != 0) {
      edit().backupHistory.autoBackupProject();
      edit().editResume = 1;
      edit().onApplicationExit();
      edit().editResume = 0;
    }
    // Each box names its file and the limit it met.
    const std::wstring reason = c.fileLimit != 0 ? L"ini file too large." : L"ini file line too long.";
    ASSERT_EQ(errors().size(), c.fileLimit != 0 ? 3u : 1u);
    EXPECT_EQ(errors()[0], L"プロジェクトの保存に失敗しました\n" + pathOf("p.tvp2") + L"\n" + reason);
    for (const std::wstring& error : errors()) {
      EXPECT_EQ(error.rfind(L"プロジェクトの保存に失敗しました\n", 0), 0u) << System::toUtf8(error);
      EXPECT_TRUE(error.ends_with(L"\n" + reason)) << System::toUtf8(error);
    }
    EXPECT_TRUE(modified());
    EXPECT_EQ(fs::last_write_time(folder / "p.tvp2"), savedTime);
    EXPECT_EQ(size(), savedSize);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(backupFiles().empty());
    EXPECT_TRUE(edit().backupHistory.paths.empty());
    EXPECT_FALSE(fs::exists(appData() / "resume.tvp2"));
  }
}

// A project saved under a folder and name that are not UTF-8 stores its
// path by those bytes, and the recent list keeps them across runs, so it
// opens again from there; a project written before, whose paths are UTF-8,
// reads and writes them as it always did.
TEST_F(LifecycleTest, APathThatIsNotUtf8IsStoredByItsBytesAndAUtf8OneAsBefore) {
  const fs::path odd = folder / "caf\xE9" / "作品\x83.tvp2";
  fs::create_directories(odd.parent_path());
  const std::wstring path = System::fromNativePath(odd.string());
  modify();
  dialogs.savePaths = {path};
  ASSERT_TRUE(edit().saveCurrentProject());
  EXPECT_NE(TestSupport::readFile(odd).find("\r\nfile=" + odd.string() + "\r\n"), std::string::npos);

  restart("");
  ASSERT_EQ(edit().projectHistory.paths, std::vector<std::wstring>{path});
  EXPECT_TRUE(edit().loadProject(edit().projectHistory.getPath(0), true, true));
  EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
  edit().project.path.clear();
  loadInto(path);
  EXPECT_EQ(edit().project.path, path) << "the path the file stores";

  const std::string before = "[project]\r\nfile=C:\\作品\\\xEF\xBF\xBD.tvp2\r\n" + sceneText(0, 0);
  loadText(before);
  EXPECT_EQ(edit().project.path, L"C:\\作品\\\uFFFD.tvp2");
  edit().project.saveProjectFile(pathOf("again.tvp2"));
  EXPECT_EQ(read(pathOf("again.tvp2")).rfind("[project]\r\nfile=C:\\作品\\\xEF\xBF\xBD.tvp2\r\n", 0), 0u);
}

TEST_F(LifecycleTest, AKilledSaveLeavesATemporaryThatTheNextSaveRemoves) {
  // As on FAT media, where files cannot be made without a name.
  Platform::setUnnamedTemporaryFilesForTesting(false);
  struct Restore {
    ~Restore() { Platform::setUnnamedTemporaryFilesForTesting(true); }
  } restore;
  const auto temporaries = [&](const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  edit().project.path = pathOf("p.tvp2");
  for (std::int32_t layer = 0; layer < 20; ++layer) place(Figure::kName, layer, 0, 9);
  ASSERT_TRUE(edit().saveCurrentProject());
  const std::string saved = TestSupport::readFile(folder / "p.tvp2");
  modify();
  ASSERT_EQ(TestSupport::runKilledAtFileSize(saved.size() / 2, [&] { edit().saveCurrentProject(); }), SIGXFSZ);
  EXPECT_EQ(TestSupport::readFile(folder / "p.tvp2"), saved);
  ASSERT_EQ(temporaries("p.tvp2.tmp").size(), 1u) << "the killed save's file stays until the next save";

  // A running process may be writing its own; other names are not ours.
  const std::vector<std::string> kept = {"p.tvp2.tmp" + std::to_string(getppid()) + "-7", "p.tvp2.tmpx-1",
                                         "q.tvp2" + temporaries("p.tvp2.tmp")[0].substr(6)};
  for (const std::string& name : kept) TestSupport::writeFile(folder / name, "");
  EXPECT_TRUE(edit().saveCurrentProject());
  EXPECT_NE(TestSupport::readFile(folder / "p.tvp2"), saved);
  EXPECT_EQ(temporaries("p.tvp2.tmp"), (std::vector<std::string>{kept[0], kept[1]}));
  EXPECT_TRUE(fs::exists(folder / kept[2]));
}

TEST_F(LifecycleTest, AMovedProjectAsksOnceAndOnlyWhenMoved) {
  const std::wstring path = writeProject("here.tvp2", L"");
  // Written where it is: the stored path is the file's own.
  edit().loadProject(path, false, true);
  edit().saveProject(path, false);
  EXPECT_TRUE(edit().loadProject(path, false, true));
  EXPECT_TRUE(dialogs.confirms.empty());

  const std::wstring moved = writeProject("moved.tvp2", pathOf("elsewhere/moved.tvp2"));
  EXPECT_TRUE(edit().loadProject(moved, false, true));
  EXPECT_TRUE(dialogs.confirms.empty()) << "no file item points under the old folder";
  EXPECT_EQ(edit().project.path, moved);
}

TEST_F(LifecycleTest, OnlyASaveToItsOwnFileClearsTheModifiedFlag) {
  edit().project.path = pathOf("p.tvp2");
  modify();
  EXPECT_TRUE(edit().saveProject(pathOf("copy.tvp2"), false));
  EXPECT_TRUE(modified()) << "a copy elsewhere does not hold the project's work";
  EXPECT_TRUE(fs::exists(folder / "copy.tvp2"));
  EXPECT_EQ(edit().projectHistory.paths, std::vector<std::wstring>{pathOf("p.tvp2")}) << "the project's path";

  dialogs.statusTexts.clear();
  EXPECT_TRUE(edit().saveProject(pathOf("quiet.tvp2"), true));
  EXPECT_TRUE(modified()) << "nor does a quiet backup";
  EXPECT_TRUE(dialogs.statusTexts.empty());
  EXPECT_FALSE(edit().confirmDiscardProject()) << "closing still asks";

  EXPECT_TRUE(edit().saveProject(pathOf("p.tvp2"), false));
  EXPECT_FALSE(modified());

  modify();
  edit().project.path = pathOf("no/such/folder/x.tvp2");
  EXPECT_FALSE(edit().saveProject(edit().project.path, false));
  EXPECT_TRUE(modified());
  EXPECT_EQ(errors(), std::vector<std::wstring>{L"プロジェクトの保存に失敗しました\n" +
                                                pathOf("no/such/folder/x.tvp2") +
                                                L"\nThe system cannot find the path specified."});
}

// Only other content in the project's file asks before a save writes over
// it: a file touched, or written again with the bytes it held, loses
// nothing.
TEST_F(LifecycleTest, ASaveOverAProjectFileChangedSinceAsksAndCancelKeepsTheOtherSave) {
  const std::wstring path = writeProject("shared.tvp2", L"");
  const fs::path file = folder / "shared.tvp2";
  ASSERT_TRUE(edit().loadProject(path, false, true));
  const std::wstring question =
      L"プロジェクトファイルが他のアプリケーションで変更されています\n上書きすると、その変更は失われます\n上書きしますか？";
  // What another instance's save, or another program, leaves in the file.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool asks;
  };
  const Case cases[] = {
      {"other bytes", [&] { TestSupport::writeFile(file, TestSupport::readFile(file) + "[x]\r\n"); }, true},
      {"as many bytes, at the same time",
       [&] {
         const auto time = fs::last_write_time(file);
         std::string bytes = TestSupport::readFile(file);
         bytes[bytes.find("layer=0")] = ';';
         TestSupport::writeFile(file, bytes);
         fs::last_write_time(file, time);
       },
       true},
      {"touched", [&] { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2)); }, false},
      {"the same bytes, written again",
       [&] {
         const std::string bytes = TestSupport::readFile(file);
         fs::remove(file);
         TestSupport::writeFile(file, bytes);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modify();
    c.change();
    const std::string theirs = TestSupport::readFile(file);
    dialogs.confirms.clear();
    if (c.asks) {
      dialogs.confirmAnswers = {false};
      EXPECT_FALSE(edit().saveCurrentProject());
      EXPECT_EQ(dialogs.confirms, std::vector<std::wstring>{question});
      EXPECT_EQ(TestSupport::readFile(file), theirs);
      EXPECT_TRUE(modified());
      dialogs.confirmAnswers = {true};
    }
    EXPECT_TRUE(edit().saveCurrentProject());
    EXPECT_FALSE(modified());
    EXPECT_EQ(dialogs.confirms.size(), c.asks ? 2u : 0u);
    const std::string ours = TestSupport::readFile(file);
    EXPECT_NE(ours, theirs);
    // Its own file as it wrote it: the next save asks nothing.
    modify();
    EXPECT_TRUE(edit().saveCurrentProject());
    EXPECT_EQ(dialogs.confirms.size(), c.asks ? 2u : 0u);
  }
  // Nothing there to lose.
  fs::remove(file);
  modify();
  dialogs.confirms.clear();
  EXPECT_TRUE(edit().saveCurrentProject());
  EXPECT_TRUE(dialogs.confirms.empty());
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(LifecycleTest, ASaveNamesAFileTheUserMayNotWriteAndWritesInPlaceWhereTheFolderIsLocked) {
  // Saved by a user whom permissions stop (nobody, when the tests run as root).
  const fs::path shared = folder / "shared", locked = folder / "locked";
  fs::create_directories(shared);
  fs::create_directories(locked);
  fs::permissions(shared, fs::perms::all);
  const fs::path readOnly = shared / "read-only.tvp2", inLocked = locked / "p.tvp2";
  for (const auto& [file, mode] : {std::pair{readOnly, 0444}, std::pair{inLocked, 0644}}) {
    TestSupport::writeFile(file, "previous");
    ASSERT_EQ(chown(file.c_str(), TestSupport::unprivilegedUser(), TestSupport::unprivilegedGroup()), 0);
    ASSERT_EQ(chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
  }
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  // The user's own backup folder, where the previous file is kept meanwhile.
  ownBackupFolder();
  struct Case {
    fs::path file;
    std::string outcome;
  };
  const Case cases[] = {
      {readOnly, "failed: プロジェクトの保存に失敗しました\n" + readOnly.string() + "\nAccess is denied."},
      {inLocked, "saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    edit().project.path = c.file.wstring();
    modify();
    EXPECT_EQ(saveUnprivileged(), c.outcome);
    EXPECT_EQ(TestSupport::readFile(c.file) == "previous", c.outcome != "saved");
  }
  chmod(locked.c_str(), 0755);
}

// A save in place keeps a copy of the previous project named after it, cut
// short where the name would not fit the backup folder; where no copy can
// be kept, or the new file cannot be staged there (a full disk), nothing
// is written, and the box says so and names the backup folder, not the
// project's file.
TEST_F(LifecycleTest, TheCopyASaveInPlaceKeepsFitsAnyNameAndWhereItCannotBeKeptNothingIsWritten) {
  const fs::path locked = folder / "locked";
  fs::create_directories(locked);
  ownBackupFolder();
  std::string longName;  // 72 characters, 216 bytes
  for (int i = 0; i < 72; ++i) longName += "\xE6\xBC\xA2";
  struct Case {
    const char* what;
    std::string name;
    mode_t backupMode;
    bool fullDisk;
    std::string outcome;
  };
  const Case cases[] = {
      {"a name of 72 CJK characters", longName + ".tvp2", 0755, false, "saved"},
      {"a backup folder that takes no copy", "p.tvp2", 0555, false,
       "failed: プロジェクトの保存に失敗しました\n" + (locked / "p.tvp2").string() +
           "\nThe previous file could not be kept in " + backupFolder().string() +
           " (Access is denied.), so nothing was written."},
      {"a full backup folder", "p.tvp2", 0755, true,
       "failed: プロジェクトの保存に失敗しました\n" + (locked / "p.tvp2").string() +
           "\nThe new file could not be kept in " + backupFolder().string() +
           " (There is not enough space on the disk.), so nothing was written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = locked / c.name;
    TestSupport::writeFile(file, "previous");
    ASSERT_EQ(chown(file.c_str(), TestSupport::unprivilegedUser(), TestSupport::unprivilegedGroup()), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(chmod(backupFolder().c_str(), c.backupMode), 0);
    edit().project.path = System::toWide(file.string());
    modify();
    if (c.fullDisk) {
      const std::string outcome = TestSupport::runUnprivilegedOnSmallDisk(backupFolder(), 16 << 10, [&] {
        fillFolder(backupFolder());
        return saveOutcome();
      });
      if (outcome == TestSupport::kNoSmallDisk) continue;
      EXPECT_EQ(outcome, c.outcome);
    } else {
      EXPECT_EQ(saveUnprivileged(), c.outcome);
    }
    EXPECT_EQ(TestSupport::readFile(file) == "previous", c.outcome != "saved");
    EXPECT_TRUE(backupFiles().empty()) << "no copy is left";
    chmod(backupFolder().c_str(), 0755);
    chmod(locked.c_str(), 0755);
  }
}

// A project in a folder that takes no new file, saved once (with one
// object) by a user who may write the folder; its later saves are made by
// one who may not (nobody, when the tests run as root).
class InPlaceSaveTest : public LifecycleTest {
 protected:
  InPlaceSaveTest() : target(folder / "locked" / "p.tvp2") {
    fs::create_directories(target.parent_path());
    edit().project.path = target.wstring();
    place(Figure::kName, 0, 0, 9);
    EXPECT_TRUE(edit().saveCurrentProject());
    previous = TestSupport::readFile(target);
    EXPECT_EQ(chown(target.c_str(), TestSupport::unprivilegedUser(), TestSupport::unprivilegedGroup()), 0);
    EXPECT_EQ(chmod(target.parent_path().c_str(), 0555), 0);
    ownBackupFolder();
  }
  ~InPlaceSaveTest() override { chmod(target.parent_path().c_str(), 0755); }

  // The listed backups that keep a previous file.
  std::vector<std::wstring> listedCopies() {
    edit().backupHistory.load();
    std::vector<std::wstring> copies;
    for (const std::wstring& path : edit().backupHistory.paths) {
      if (System::FileName::getBaseName(path).rfind(L"SaveBackup_p_", 0) == 0) copies.push_back(path);
    }
    return copies;
  }

  const fs::path target;
  std::string previous;
};

// A save that fails midway (the disk lets the file grow only so far here)
// puts the previous project back; when putting it back fails too, the
// message names the copy of the previous project, which the backup list
// shows, now and at the next start, and which opens as the work it holds.
TEST_F(InPlaceSaveTest, AFailedSavePutsThePreviousProjectBackOrNamesItsListedCopy) {
  for (std::int32_t layer = 1; layer < 20; ++layer) place(Figure::kName, layer, 0, 9);
  const std::string reason = "There is not enough space on the disk.";
  for (const bool putBack : {true, false}) {
    SCOPED_TRACE(putBack ? "put back" : "kept");
    Platform::setHeldTargetSizeLimitForTesting(putBack ? previous.size() + 100 : 100);
    const std::string shown = TestSupport::runUnprivileged([&] {
      errors().clear();
      const bool saved = edit().saveCurrentProject();
      std::string out = saved ? "saved" : System::toUtf8(errors().at(0));
      return out + "\nlisted first: " + System::toUtf8(edit().backupHistory.getPath(0));
    });
    Platform::setHeldTargetSizeLimitForTesting(0);
    const std::vector<std::wstring> copies = listedCopies();
    if (putBack) {
      EXPECT_EQ(shown, "プロジェクトの保存に失敗しました\n" + target.string() + "\n" + reason + "\nlisted first: ");
      EXPECT_EQ(TestSupport::readFile(target), previous);
      EXPECT_TRUE(copies.empty());
      EXPECT_TRUE(backupFiles().empty());
      continue;
    }
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = System::nativePath(copies[0]);
    EXPECT_EQ(TestSupport::readFile(copy), previous);
    EXPECT_EQ(shown, "プロジェクトの保存に失敗しました\n" + target.string() + "\n" + reason +
                         "\nThe previous file is kept as " + copy + "\nlisted first: " + copy);
    // Rotation at the next start lets it be, and it opens as unsaved work.
    restart("[Edit]\nAutoBackupFileMax=1\n");
    commandLine({"prog"});
    edit().onApplicationReady();
    ASSERT_EQ(edit().backupHistory.paths, copies);
    ASSERT_TRUE(edit().loadProject(copies[0], false, true));
    EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
    EXPECT_TRUE(scene().getLayerObjectList(1).objects.empty());
    EXPECT_EQ(edit().project.path, L"");
    EXPECT_TRUE(modified());
  }
}

// Twenty kills spread over such a save of a project of some 460 KB over
// one of a single object: each time the previous project or the new one
// is whole in its place, or the previous one is whole in a copy that the
// backup list shows.
TEST_F(InPlaceSaveTest, ASaveKilledAtAnyMomentLeavesAWholeProjectInPlaceOrListed) {
  for (std::int32_t layer = 1; layer < 100; ++layer) {
    for (std::int32_t start = 0; start < 320; start += 10) place(Figure::kName, layer, start, start + 9);
  }
  const auto save = [&] { edit().saveCurrentProject(); };
  // The longest of three whole runs, which the load may stretch.
  std::chrono::steady_clock::duration run{};
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(TestSupport::runUnprivilegedKilledAfter(std::chrono::seconds(60), save));
    run = std::max(run, std::chrono::steady_clock::now() - start);
  }
  const std::string saved = TestSupport::readFile(target);
  ASSERT_GT(saved.size(), 400000u);
  ASSERT_EQ(listedCopies().size(), 0u);
  std::map<std::string, int> outcomes;
  // Most kills at moments spread over a whole run; the last ones as soon as
  // the file first changes, while it is being written.
  constexpr int kSpread = 15, kOnChange = 5;
  for (int i = 0; i < kSpread + kOnChange; ++i) {
    TestSupport::writeFile(target, previous);
    dialogs.confirmAnswers = {true};  // the file was written since: save anyway
    const int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(changes, 0);
    if (i >= kSpread) {
      ASSERT_GE(inotify_add_watch(changes, target.c_str(), IN_MODIFY), 0);
    }
    const auto delay = i >= kSpread ? std::chrono::duration_cast<std::chrono::microseconds>(run * 2)
                                    : std::chrono::duration_cast<std::chrono::microseconds>(run * i / (kSpread - 1));
    const bool killed = TestSupport::runUnprivilegedKilledAfter(delay, save, changes);
    close(changes);
    const std::string now = TestSupport::readFile(target);
    bool previousWhole = now == previous;
    const std::vector<std::wstring> copies = listedCopies();
    for (const std::wstring& copy : copies) {
      EXPECT_EQ(read(copy), previous) << "kill " << i << ": a listed copy is whole";
      previousWhole |= read(copy) == previous;
      fs::remove(System::nativePath(copy));
    }
    EXPECT_TRUE(now == saved || previousWhole) << "kill " << i << " after " << delay.count() << " us";
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(backupFiles().empty()) << "nothing but listed copies";
    const char* where = now == saved ? "new in place" : now == previous ? "previous in place" : "cut in place";
    outcomes[std::string(killed ? "killed, " : "ended, ") + where + (copies.empty() ? "" : ", previous listed")]++;
  }
  std::cout << "save of " << saved.size() << " bytes in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(run).count() << " ms;";
  for (const auto& [outcome, count] : outcomes) std::cout << " " << outcome << ": " << count << ";";
  std::cout << "\n";
}

TEST_F(LifecycleTest, UndoOrRedoAfterASaveIsUnsavedWork) {
  edit().project.path = pathOf("p.tvp2");
  modify();
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo);
    EXPECT_TRUE(edit().saveCurrentProject());
    EXPECT_FALSE(modified());
    redo ? undo().redo() : undo().undo();
    EXPECT_TRUE(modified()) << "the project no longer matches its file";
    EXPECT_FALSE(edit().confirmDiscardProject()) << "closing asks";
  }
}

TEST_F(LifecycleTest, SaveAsAsksForAPathOnlyWhenThereIsNone) {
  EXPECT_FALSE(edit().saveCurrentProject()) << "no path, dialog cancelled";
  EXPECT_EQ(dialogs.saveDialogStarts, std::vector<std::wstring>{L""});

  dialogs.savePaths = {pathOf("new.tvp2")};
  sceneEvents.clear();
  EXPECT_TRUE(edit().saveCurrentProject());
  EXPECT_EQ(edit().project.path, pathOf("new.tvp2"));
  EXPECT_EQ(sceneEvents, std::vector<int>{0});
  EXPECT_NE(read(pathOf("new.tvp2")).find("file=" + (folder / "new.tvp2").string() + "\r\n"), std::string::npos);

  EXPECT_TRUE(edit().saveCurrentProject());
  EXPECT_EQ(dialogs.saveDialogStarts.size(), 2u) << "the second save needs no dialog";

  dialogs.savePaths = {pathOf("new.tvp2")};
  sceneEvents.clear();
  EXPECT_TRUE(edit().saveProjectAs());
  EXPECT_TRUE(sceneEvents.empty()) << "its own path: a plain save";
}

TEST_F(LifecycleTest, TheLastProjectArgumentWins) {
  const std::vector<std::pair<std::vector<std::string>, std::wstring>> cases = {
      {{"prog", "-x", "a.tvp2", "/y", "b.TVP2"}, L"b.TVP2"},
      {{"prog", "a.tvp2", "notes.txt", "-c.tvp2"}, L"a.tvp2"},
      {{"prog", "/home/me/work/demo.tvp2"}, L"/home/me/work/demo.tvp2"},
      {{"prog", "%AppData%/resume.tvp2"}, L"%AppData%/resume.tvp2"},
      {{"prog"}, L""},
  };
  for (const auto& [arguments, expected] : cases) {
    commandLine(arguments);
    EXPECT_EQ(edit().processCommandLine(), expected);
  }
}

TEST_F(LifecycleTest, AtStartTheCommandLineOrTheResumeFileOpens) {
  commandLine({"prog"});
  edit().onApplicationReady();
  EXPECT_EQ(sceneEvents, std::vector<int>{0}) << "nothing to open: the empty scene is announced";

  const std::wstring project = writeProject("work.tvp2", L"/stored/work.tvp2");
  fs::copy_file(System::nativePath(project), appData() / "resume.tvp2");
  edit().editResume = 1;
  edit().onApplicationReady();
  EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
  EXPECT_EQ(edit().project.path, L"/stored/work.tvp2") << "the resume file continues the project";

  commandLine({"prog", System::toUtf8(project)});
  edit().resetProject();
  edit().onApplicationReady();
  EXPECT_EQ(edit().project.path, project);
}

// A project named at start that is gone: the box names it, and the windows
// are told of the empty scene that stays open, as when nothing was named.
TEST_F(LifecycleTest, AMissingProjectAtStartLeavesTheEmptySceneShown) {
  const std::wstring missing = pathOf("gone.tvp2");
  commandLine({"prog", System::toUtf8(missing)});
  edit().onApplicationReady();
  EXPECT_EQ(errors(), std::vector<std::wstring>{L"指定のファイルが存在しません\n" + missing});
  EXPECT_EQ(sceneEvents, std::vector<int>{0});
  EXPECT_EQ(edit().project.path, L"");
  EXPECT_EQ(scene().id, 0);
}

TEST_F(LifecycleTest, ARelativeProjectArgumentNamesTheFileInTheWorkingFolder) {
  writeProject("work.tvp2", pathOf("work.tvp2"));
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  const std::wstring full = System::toWide((fs::current_path() / "work.tvp2").string());
  commandLine({"prog", "./work.tvp2"});
  edit().onApplicationReady();
  fs::current_path(before);
  EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
  EXPECT_EQ(edit().project.path, full) << "a later save or a later run finds it from anywhere";
  EXPECT_EQ(edit().projectHistory.getPath(0), full);
}

TEST_F(LifecycleTest, TheResumeFileKeepsWhetherItsWorkWasSaved) {
  edit().editResume = 1;
  commandLine({"prog"});
  for (const bool unsaved : {true, false}) {
    SCOPED_TRACE(unsaved);
    edit().resetProject();
    edit().project.path = pathOf("work.tvp2");
    modify();
    if (!unsaved) edit().saveCurrentProject();
    events().onApplicationExit();
    edit().resetProject();
    EXPECT_FALSE(modified());
    edit().onApplicationReady();
    EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
    EXPECT_EQ(edit().project.path, pathOf("work.tvp2"));
    EXPECT_EQ(modified(), unsaved);
  }
}

TEST_F(LifecycleTest, ExitWritesTheResumeFileWhenAsked) {
  edit().project.path = pathOf("p.tvp2");
  edit().onApplicationExit();
  EXPECT_FALSE(fs::exists(appData() / "resume.tvp2"));

  edit().editResume = 1;
  place(Figure::kName, 0, 0, 9);
  events().onApplicationExit();
  EXPECT_TRUE(fs::exists(appData() / "resume.tvp2"));
  EXPECT_EQ(edit().projectHistory.getPath(0), pathOf("p.tvp2"));
}

TEST_F(LifecycleTest, ACrashBacksUpTheProjectAndDropsTheResumeFile) {
  edit().editResume = 1;
  TestSupport::writeFile(appData() / "resume.tvp2", "old");
  place(Figure::kName, 0, 0, 9);
  TestSupport::LogCapture log;
  edit().applicationException(std::runtime_error("壊れました: /データ/映像.avi"));

  const std::wstring text = L"壊れました: /データ/映像.avi\n\nプロジェクトをバックアップしてアプリケーションを終了します";
  ASSERT_EQ(dialogs.errorBoxes.size(), 1u);
  EXPECT_EQ(dialogs.errorBoxes[0], text);
  EXPECT_EQ(dialogs.errorCaptions[0], L"Tavren Montax2 [" + programVersion() + L"] : Application Exception");
  ASSERT_FALSE(log.ofType("ERROR").empty());
  EXPECT_EQ(log.ofType("ERROR")[0].message, "show exception dialog.\n" + System::toUtf8(text));
  EXPECT_FALSE(fs::exists(appData() / "resume.tvp2"));
  const auto files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("ExceptionBackup_", 0), 0u);
  EXPECT_EQ(files[0].substr(files[0].size() - 5), ".tvp2");

  edit().onApplicationExit();
  EXPECT_FALSE(fs::exists(appData() / "resume.tvp2")) << "no resume file after a crash";
}

// The lists.

TEST_F(LifecycleTest, RecentListKeepsEachPathOnceNewestFirst) {
  Edit::FileHistory list;
  for (const wchar_t* path : {L"/a/1.tvp2", L"/a/2.tvp2", L"/a/3.tvp2", L"/a/4.tvp2"}) list.add(path);
  list.add(L"/a/2.tvp2");
  list.add(L"/A/2.tvp2");
  list.add(L"");
  list.add(L"/a/");
  EXPECT_EQ(list.paths, (std::vector<std::wstring>{L"/A/2.tvp2", L"/a/2.tvp2", L"/a/4.tvp2", L"/a/3.tvp2",
                                                   L"/a/1.tvp2"}));
  EXPECT_EQ(list.getPath(5), L"");
  EXPECT_EQ(list.getPath(-1), L"");
  EXPECT_EQ(*list.getPathList()[1], L"/a/2.tvp2");

  list.setMaximum(3);
  EXPECT_EQ(list.paths.size(), 3u);
  list.add(L"/b.tvp2");
  EXPECT_EQ(list.paths.back(), L"/a/2.tvp2");
  list.setMaximum(80);
  EXPECT_EQ(list.maximum, 50);
  list.setMaximum(-4);
  EXPECT_TRUE(list.paths.empty());
  list.add(L"/c.tvp2");
  EXPECT_TRUE(list.paths.empty());
}

TEST_F(LifecycleTest, HistoryFileRoundTrip) {
  write(appData() / "history.ini", "[project]\r\n3=/three.tvp2\r\n60=/sixty.tvp2\r\n1=/one.tvp2\r\n");
  Edit::ProjectHistory list;
  list.load();
  EXPECT_EQ(list.paths, (std::vector<std::wstring>{L"/one.tvp2", L"/three.tvp2"}));
  list.add(L"/新しい.tvp2");
  list.save();
  EXPECT_EQ(TestSupport::readFile(appData() / "history.ini"),
            "[project]\r\n1=/新しい.tvp2\r\n2=/one.tvp2\r\n3=/three.tvp2\r\n");

  write(appData() / "history.ini", "[other]\r\n1=/x.tvp2\r\n");
  list.load();
  EXPECT_TRUE(list.paths.empty());
}

TEST_F(LifecycleTest, TheServiceKeepsItsRecentListAcrossRuns) {
  edit().projectHistory.add(L"/kept.tvp2");
  restart("");
  EXPECT_EQ(edit().projectHistory.paths, std::vector<std::wstring>{L"/kept.tvp2"});
}

TEST_F(LifecycleTest, StartTrimsTheBackupsToTheirMaximum) {
  for (const char* name : {"AutoBackup_1.tvp2", "AutoBackup_2.tvp2", "ExceptionBackup_3.tvp2", "SaveBackup_p_4.tvp2",
                           "note.txt"}) {
    write(backupFolder() / name, "x");
  }
  restart("[Edit]\nAutoBackupFileMax=3\nHistoryFileMax=3\n");
  commandLine({"prog"});
  EXPECT_EQ(edit().backupHistory.paths.size(), 4u) << "not trimmed before the application is ready";
  edit().onApplicationReady();
  EXPECT_EQ(backupFiles(), (std::vector<std::string>{"AutoBackup_2.tvp2", "ExceptionBackup_3.tvp2",
                                                     "SaveBackup_p_4.tvp2", "note.txt"}));
  EXPECT_EQ(edit().backupHistory.getPath(0), System::toWide((backupFolder() / "SaveBackup_p_4.tvp2").string()));
  EXPECT_EQ(edit().projectHistory.maximum, 3);

  // Rotation takes crash backups and kept previous files off the list but
  // never deletes them.
  edit().autoBackupFileMax = 0;
  edit().onApplicationReady();
  EXPECT_EQ(backupFiles(), (std::vector<std::string>{"ExceptionBackup_3.tvp2", "SaveBackup_p_4.tvp2", "note.txt"}));
  EXPECT_TRUE(edit().backupHistory.paths.empty());
}

TEST_F(LifecycleTest, ABackupIsWrittenBeforeTheOldestGoesAndAFailedOneIsNotListed) {
  write(backupFolder() / "AutoBackup_1.tvp2", "oldest");
  restart("[Edit]\nAutoBackupFileMax=1\n");
  commandLine({"prog"});
  edit().onApplicationReady();
  const std::wstring oldest = System::toWide((backupFolder() / "AutoBackup_1.tvp2").string());
  ASSERT_EQ(edit().backupHistory.paths, std::vector<std::wstring>{oldest});

  for (int i = 0; i < 200; ++i) place(Figure::kName, i, 0, 9);
  {
    TestSupport::FileSizeLimit limit(512);
    edit().backupHistory.autoBackupProject();
  }
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].rfind(L"プロジェクトの保存に失敗しました\n" + backupFolder().wstring() + L"/AutoBackup_", 0),
            0u);
  EXPECT_TRUE(errors()[0].ends_with(L".tvp2\nThe file size exceeds the limit allowed and cannot be saved."))
      << System::toUtf8(errors()[0]);
  EXPECT_EQ(backupFiles(), std::vector<std::string>{"AutoBackup_1.tvp2"}) << "the last good backup stays";
  EXPECT_EQ(edit().backupHistory.paths, std::vector<std::wstring>{oldest});

  edit().backupHistory.autoBackupProject();
  const auto files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0], "AutoBackup_1.tvp2");
  EXPECT_EQ(edit().backupHistory.getPath(0), System::toWide((backupFolder() / files[0]).string()));
}

// A backup restored from the list is the work it holds, not a project of
// its own: it opens as unsaved work without a path, and enters no recent
// list. Save asks for a name, starting at the project it was made from, or
// where the latest recent project is once that folder is gone; nothing is
// written into the backup folder meanwhile.
TEST_F(LifecycleTest, ARestoredBackupIsUnsavedWorkThatSaveAsksANameFor) {
  fs::create_directories(folder / "films");
  const std::wstring project = System::fromNativePath((folder / "films" / "work.tvp2").string());
  edit().project.path = project;
  modify();
  ASSERT_TRUE(edit().saveCurrentProject());
  edit().backupHistory.autoBackupProject();
  ASSERT_EQ(backupFiles().size(), 1u);
  const std::wstring backup = edit().backupHistory.getPath(0);
  const std::string backupBytes = read(backup);

  EXPECT_TRUE(edit().loadProject(backup, true, true));
  EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
  EXPECT_EQ(edit().project.path, L"");
  EXPECT_TRUE(modified()) << "closing asks before the work goes";
  EXPECT_EQ(edit().projectHistory.paths, std::vector<std::wstring>{project});
  EXPECT_FALSE(edit().saveCurrentProject()) << "Save asks for a name, and is cancelled";
  EXPECT_EQ(dialogs.saveDialogStarts, std::vector<std::wstring>{project});

  fs::remove_all(folder / "films");
  fs::create_directories(folder / "other");
  edit().projectHistory.add(System::fromNativePath((folder / "other" / "b.tvp2").string()));
  dialogs.confirmAnswers = {true};
  EXPECT_TRUE(edit().loadProject(backup, true, true));
  dialogs.savePaths = {pathOf("restored.tvp2")};
  EXPECT_TRUE(edit().saveCurrentProject());
  EXPECT_EQ(dialogs.saveDialogStarts.back(), System::fromNativePath((folder / "other").string()) + L"/");
  EXPECT_EQ(edit().project.path, pathOf("restored.tvp2"));
  EXPECT_FALSE(modified());
  EXPECT_EQ(read(backup), backupBytes);
  EXPECT_EQ(backupFiles().size(), 1u);
}

// The backup folder holds the user's file only when they choose it: a
// backup saved over by name is their project, and rotation lets it be.
TEST_F(LifecycleTest, ABackupTheUserSavesOverIsTheirFileAndOutlivesRotation) {
  write(backupFolder() / "AutoBackup_1.tvp2", "");
  restart("[Edit]\nAutoBackupFileMax=1\n");
  commandLine({"prog"});
  edit().onApplicationReady();
  const std::wstring opened = edit().backupHistory.getPath(0);
  ASSERT_TRUE(edit().loadProject(opened, true, true));
  modify();
  dialogs.savePaths = {opened};
  EXPECT_TRUE(edit().saveCurrentProject());
  EXPECT_EQ(edit().project.path, opened);

  edit().backupHistory.autoBackupProject();
  EXPECT_EQ(backupFiles().size(), 2u) << "the saved project stays; only the list lets it go";
  ASSERT_EQ(edit().backupHistory.paths.size(), 1u);
  EXPECT_NE(edit().backupHistory.getPath(0), opened);
  EXPECT_TRUE(fs::exists(System::nativePath(opened)));
}

TEST_F(LifecycleTest, TheBackupTimerWritesQuietBackups) {
  Platform::Ui::Application application;
  Edit::BackupHistory& backups = edit().backupHistory;
  edit().autoBackup = 0;
  backups.startAutoBackupTimer();
  EXPECT_FALSE(backups.isTimerRunning());
  edit().autoBackup = 1;
  edit().autoBackupInterval = 0;
  backups.startAutoBackupTimer();
  EXPECT_FALSE(backups.isTimerRunning());
  edit().autoBackupInterval = 5;
  edit().autoBackupFileMax = 0;
  backups.startAutoBackupTimer();
  EXPECT_FALSE(backups.isTimerRunning()) << "no backup may be kept";
  edit().autoBackupFileMax = 2;
  backups.startAutoBackupTimer();
  ASSERT_TRUE(backups.isTimerRunning());

  modify();
  dialogs.statusTexts.clear();
  System::Timer::timerProc(backups.getTimerId());
  const auto files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("AutoBackup_", 0), 0u);
  EXPECT_EQ(backups.getPath(0), System::toWide((backupFolder() / files[0]).string()));
  EXPECT_TRUE(modified()) << "a backup is no save of the project";
  EXPECT_TRUE(dialogs.statusTexts.empty());
  EXPECT_TRUE(edit().projectHistory.paths.empty());

  events().onApplicationExit();
  EXPECT_FALSE(backups.isTimerRunning());
}

}  // namespace
}  // namespace EditTest
