#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "support/test_support.h"
#include "system/file_name.h"
#include "system/setup_problem.h"

using namespace System;
namespace fs = std::filesystem;

namespace {

std::wstring expanded(std::wstring path) {
  FileName::expandVariable(path);
  return path;
}

const wchar_t* const kSubFolders[] = {L"Plugin", L"Script",   L"Default", L"Alias", L"Figure",
                                      L"Transition", L"Language", L"Backup",  L"Log"};

}  // namespace

TEST(FolderVariables, DataFolderBesideTheExecutableHoldsEverything) {
  TestSupport::FolderVariables folders;
  const std::wstring appData = folders.appData().wstring();
  EXPECT_EQ(expanded(L"%AppInstall%"), folders.install().wstring());
  EXPECT_EQ(expanded(L"%AppData%\\tavren2.ini"), appData + L"\\tavren2.ini");
  for (const wchar_t* name : kSubFolders) {
    const std::wstring variable = std::wstring(L"%") + name + L"%";
    EXPECT_EQ(expanded(variable + L"/x"), appData + L"/" + name + L"/x");
    EXPECT_TRUE(fs::is_directory(appData + L"/" + name)) << fs::path(name);
  }
}

TEST(FolderVariables, WithoutDataFolderUsesTheUserDataFolder) {
  TestSupport::TempDir install, xdg;
  TestSupport::ScopedEnv env("XDG_DATA_HOME", xdg.path().string());
  FileName::setInstallFolderForTesting(install.path().wstring());
  FileName::initializeVariableList();
  EXPECT_EQ(expanded(L"%AppData%/tavren2.ini"), (xdg / "tavren2" / "tavren2.ini").wstring());
  EXPECT_TRUE(fs::is_directory(xdg / "tavren2" / "Log"));
  EXPECT_FALSE(fs::exists(install / "data"));
  // A "data" file (not a folder) does not count either.
  std::ofstream(install / "data") << "";
  FileName::initializeVariableList();
  EXPECT_EQ(expanded(L"%AppData%"), (xdg / "tavren2").wstring());
  FileName::setInstallFolderForTesting(L"");
}

// Start-up cannot go on without its data folders: the error names the folder
// and says why in words, not by a system code, and where the data folder is
// and what chooses it.
TEST(FolderVariables, AFolderThatCannotBeMadeIsNamedWithTheReasonAndTheDataFolder) {
  TestSupport::TempDir install, home, besideProgram;
  std::ofstream(home / "file") << "x";
  fs::create_directories(home / "other");
  std::ofstream(home / "other" / "tavren2") << "x";
  fs::create_directories(home / "share" / "tavren2");
  std::ofstream(home / "share" / "tavren2" / "Log") << "x";
  fs::create_directories(besideProgram / "data");
  std::ofstream(besideProgram / "data" / "Backup") << "x";
  const std::string chosen = ", which XDG_DATA_HOME chooses ($XDG_DATA_HOME/tavren2), else HOME "
                             "($HOME/.local/share/tavren2).";
  struct Case {
    const char* what;
    fs::path install, dataHome, folder, blocked;
    std::string note;
  };
  const Case cases[] = {
      {"under a file", install.path(), home / "file" / "share", home / "file" / "share" / "tavren2", home / "file",
       "This is the data folder of the program" + chosen},
      {"a file in its place", install.path(), home / "other", home / "other" / "tavren2", home / "other" / "tavren2",
       "This is the data folder of the program" + chosen},
      {"a file in a sub-folder's place", install.path(), home / "share", home / "share" / "tavren2" / "Log",
       home / "share" / "tavren2" / "Log",
       "This folder is in the data folder of the program (" + (home / "share" / "tavren2").string() + ")" + chosen},
      {"beside the program", besideProgram.path(), home / "share", besideProgram / "data" / "Backup",
       besideProgram / "data" / "Backup",
       "This folder is in the data folder of the program (" + (besideProgram / "data").string() +
           "), the \"data\" folder beside it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileName::setInstallFolderForTesting(c.install.wstring());
    TestSupport::ScopedEnv env("XDG_DATA_HOME", c.dataHome.string());
    try {
      FileName::initializeVariableList();
      ADD_FAILURE() << "made";
    } catch (const std::exception& e) {
      const std::string text = e.what();
      EXPECT_EQ(text, "A folder the program needs could not be made.\n\n" + c.folder.string() + "\n" + c.blocked.string() +
                          " is not a folder.\n" + c.note);
      EXPECT_NE(dynamic_cast<const System::SetupProblem*>(&e), nullptr);
    }
  }
  FileName::setInstallFolderForTesting(L"");
}

TEST(FolderVariables, OnlyALeadingKnownVariableExpandsEverywhereItOccurs) {
  TestSupport::FolderVariables folders;
  const std::wstring log = (folders.appData() / "Log").wstring();
  struct Case {
    std::wstring path, result;
  };
  const Case cases[] = {
      {L"%Log%\\x%Log%", log + L"\\x" + log},
      {L"C:\\%Log%\\x", L"C:\\%Log%\\x"},
      {L"%Nope%\\x", L"%Nope%\\x"},
      {L"%Log", L"%Log"},
      {L"%%Log%", L"%%Log%"},
      {L"%log%", L"%log%"},
      {L"/plain/path", L"/plain/path"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(expanded(c.path), c.result) << fs::path(c.path);
}

TEST(FileName, PathPartsAcceptBothSeparators) {
  struct Case {
    std::wstring path, directory, fileName, baseName, extension;
  };
  const Case cases[] = {
      {L"C:\\a\\b.txt", L"C:\\a", L"b.txt", L"b", L"txt"},
      {L"/a/b.txt", L"/a", L"b.txt", L"b", L"txt"},
      {L"b.txt", L"", L"b.txt", L"b", L"txt"},
      {L"C:\\a\\b.c.txt", L"C:\\a", L"b.c.txt", L"b.c", L"txt"},
      {L"C:\\a.b\\c", L"C:\\a.b", L"c", L"c", L""},
      {L"/a.b/c", L"/a.b", L"c", L"c", L""},
      {L"C:\\a\\B.TXT", L"C:\\a", L"B.TXT", L"B", L"txt"},
      {L"x.", L"", L"x.", L"x", L""},
      {L"/a\\b/c.Ab", L"/a\\b", L"c.Ab", L"c", L"ab"},
      {L"/a/", L"/a", L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileName::getDirectory(c.path), c.directory) << fs::path(c.path);
    EXPECT_EQ(FileName::getFileName(c.path), c.fileName) << fs::path(c.path);
    EXPECT_EQ(FileName::getBaseName(c.path), c.baseName) << fs::path(c.path);
    EXPECT_EQ(FileName::getExtension(c.path), c.extension) << fs::path(c.path);
  }
}

TEST(FileName, PathsAreBuiltWithSlashesAndReadWithEither) {
  struct Case {
    std::wstring folder, name, joined, trimmed;
  };
  const Case cases[] = {
      {L"%Default%", L"a.params", L"%Default%/a.params", L"%Default%"},
      {L"/a/", L"b", L"/a/b", L"/a"},
      {L"C:\\a\\", L"b", L"C:\\a/b", L"C:\\a"},
      {L"/a//", L"b", L"/a/b", L"/a"},
      {L"/", L"b", L"/b", L"/"},
      {L"\\", L"b", L"/b", L"/"},
      {L"", L"b", L"b", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.folder));
    EXPECT_EQ(FileName::joinPath(c.folder, c.name), c.joined);
    EXPECT_EQ(FileName::trimSeparators(c.folder), c.trimmed);
  }
  EXPECT_EQ(FileName::toSlashes(L"sub\\maps\\wood.png"), L"sub/maps/wood.png");
  const std::pair<std::wstring, bool> absolute[] = {
      {L"/a", true}, {L"\\a", true}, {L"C:\\a", true}, {L"c:/a", true}, {L"a/b", false},
      {L"C:a", false}, {L"1:/a", false}, {L"", false}, {L"%Default%/a", false},
  };
  for (const auto& [path, result] : absolute) EXPECT_EQ(FileName::isAbsolutePath(path), result) << fs::path(path);
}

TEST(FileName, TimestampedNameIsExpanded) {
  TestSupport::FolderVariables folders;
  const std::wstring name = FileName::makeTimestamped(L"%Log%/", L"tavren2", L"log");
  const std::wstring prefix = (folders.appData() / "Log").wstring() + L"/tavren2_";
  ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << fs::path(name);
  EXPECT_TRUE(std::regex_match(fs::path(name.substr(prefix.size())).string(),
                               std::regex(R"(20\d\d-[01]\d-[0-3]\d_[0-2]\d-[0-5]\d-[0-6]\d-\d\d\d\.log)")))
      << fs::path(name);
}

TEST(FileName, FullPathsStartAtTheRootOrTheWorkingFolder) {
  TestSupport::FolderVariables folders;
  const std::wstring working = fs::current_path().wstring();
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"/a/b.tvp2", L"/a/b.tvp2"},
      {L"%AppData%/resume.tvp2", (folders.appData() / "resume.tvp2").wstring()},
      {L"b.tvp2", working + L"/b.tvp2"},
      {L"./x/../b.tvp2", working + L"/b.tvp2"},
      {L"", L""},
  };
  for (const auto& [path, full] : cases) EXPECT_EQ(FileName::getFullPath(path), full) << fs::path(path);
}

TEST(FileName, DialogFilters) {
  const wchar_t* filter = L"Project\0*.tvp2\0All\0*.*\0\0";
  EXPECT_EQ(FileName::findFilterIndex(filter, L"a.TVP2"), 1);
  EXPECT_EQ(FileName::findFilterIndex(filter, L"a.txt"), 0);
  EXPECT_EQ(FileName::getFilterDefaultExtension(filter, 1), L"tvp2");
  EXPECT_EQ(FileName::getFilterDefaultExtension(filter, 0), L"tvp2");
  EXPECT_EQ(FileName::getFilterDefaultExtension(filter, 2), L"");
  EXPECT_EQ(FileName::getFilterDefaultExtension(filter, 3), L"");

  const wchar_t* media = L"Movie\0*.AVI;*.mp4;*.\0Image\0*.png;*.*;*.jpg\0\0";
  EXPECT_EQ(FileName::getFilterExtensions(media), (std::vector<std::wstring>{L"avi", L"mp4", L"png", L"jpg"}));
  EXPECT_EQ(FileName::findFilterIndex(media, L"/x/y.JPG"), 2);
  EXPECT_EQ(FileName::getFilterDefaultExtension(media, 2), L"png");
  // A filter held in a string keeps its NULs.
  const std::wstring held(media, 44);
  EXPECT_EQ(FileName::getFilterExtensions(std::wstring_view(held)), FileName::getFilterExtensions(media));
  EXPECT_TRUE(FileName::getFilterExtensions(L"").empty());
}
