// A series of files staged beside the files of before and put in their
// places together: all of them or none, whatever stands in the way, a move
// that fails part-way or a kill while they move.
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "support/test_support.h"
#include "system/file.h"
#include "system/text.h"

using namespace System;
namespace fs = std::filesystem;

namespace {

std::string shot(int n) { return "shot" + std::to_string(n) + ".png"; }

// Stages "new <n>" for each of count targets in the folder and publishes
// them; spoil runs in between on the sixth target and its staged file.
// "(published)", or the failure's file and reason.
using Spoil = std::function<void(const fs::path& target, const fs::path& staged)>;
std::string publishSeries(const fs::path& folder, int count, const Spoil& spoil = {}) {
  StagedFiles staged;
  fs::path sixth;
  for (int n = 0; n < count; ++n) {
    const fs::path written = nativePath(staged.stage((folder / shot(n)).wstring()));
    TestSupport::writeFile(written, "new " + std::to_string(n));
    if (n == 5) sixth = written;
  }
  if (spoil) spoil(folder / shot(5), sixth);
  try {
    staged.publish();
    return "(published)";
  } catch (const FileError& e) {
    return toUtf8(e.file()) + ": " + toUtf8(e.reason());
  }
}

// Each entry of the folder with what it holds ("(folder)" for a folder).
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    found[entry.path().filename().string()] = entry.is_directory() ? "(folder)" : TestSupport::readFile(entry.path());
  return found;
}

// The files of before, "previous <n>", at the targets that have one.
std::map<std::string, std::string> writePrevious(const fs::path& folder, int count, int every) {
  std::map<std::string, std::string> written;
  for (int n = 0; n < count; n += every) {
    written[shot(n)] = "previous " + std::to_string(n);
    TestSupport::writeFile(folder / shot(n), written[shot(n)]);
    // The user whom permissions stop may write them (and no more).
    EXPECT_EQ(chown((folder / shot(n)).c_str(), TestSupport::unprivilegedUser(), TestSupport::unprivilegedGroup()), 0);
  }
  return written;
}

}  // namespace

// Whatever stands at the sixth target by the time the series is put in
// place, none of the files is replaced: the failure names that target and
// why; with nothing in the way every file takes its place and nothing else
// stays beside them. A target that is already in the way when it is staged
// is refused there.
TEST(StagedFiles, ATargetThatCannotBeReplacedFailsThePublishBeforeAnyFileIsReplaced) {
  struct Case {
    const char* what;
    bool unprivileged;  // runs as the user whom permissions stop
    std::function<bool(const fs::path&)> spoil;  // false: cannot be made here
    std::string reason;
  };
  const Case cases[] = {
      {"nothing in the way", false, [](const fs::path&) { return true; }, ""},
      {"a folder", false,
       [](const fs::path& target) {
         fs::remove(target);
         return fs::create_directory(target);
       },
       "通常のファイルではありません"},
      {"a read-only file", true, [](const fs::path& target) { return chmod(target.c_str(), 0444) == 0; },
       "Access is denied."},
      {"an immutable file", false, [](const fs::path& t) { return TestSupport::setFileFlags(t, FS_IMMUTABLE_FL); },
       "Access is denied."},
      {"an append-only file", false, [](const fs::path& t) { return TestSupport::setFileFlags(t, FS_APPEND_FL); },
       "Access is denied."},
  };
  int skipped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    std::map<std::string, std::string> previous = writePrevious(dir.path(), 10, 1);
    bool spoiled = true;
    const auto publish = [&] {
      return publishSeries(dir.path(), 10, [&](const fs::path& target, const fs::path&) { spoiled = c.spoil(target); });
    };
    const std::string result = c.unprivileged ? TestSupport::runUnprivileged(publish) : publish();
    TestSupport::setFileFlags(dir / shot(5), 0);
    if (!spoiled) {
      ++skipped;
      continue;
    }
    if (c.reason.empty()) {
      EXPECT_EQ(result, "(published)");
      for (auto& [name, held] : previous) held = "new " + name.substr(4, name.size() - 8);
    } else {
      EXPECT_EQ(result, (dir / shot(5)).string() + ": " + c.reason);
      if (fs::is_directory(dir / shot(5))) previous[shot(5)] = "(folder)";
    }
    EXPECT_EQ(contents(dir.path()), previous) << "all or none, and nothing beside them";
  }
  // Refused as it is staged: nothing is made for it.
  TestSupport::TempDir dir;
  fs::create_directory(dir / shot(0));
  StagedFiles staged;
  try {
    staged.stage((dir / shot(0)).wstring());
    ADD_FAILURE() << "staged over a folder";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), (dir / shot(0)).wstring());
    EXPECT_EQ(e.reason(), L"通常のファイルではありません");
  }
  EXPECT_EQ(contents(dir.path()), (std::map<std::string, std::string>{{shot(0), "(folder)"}}));
  if (skipped > 0) GTEST_SKIP() << skipped << " cases cannot be made here (file attributes need root)";
}

// A move that still fails part-way (the sixth file vanished after it was
// written) puts back the files of before that the first five replaced and
// removes the new ones that had none, and names the target that failed.
TEST(StagedFiles, AMoveThatFailsPartWayPutsBackTheFilesItReplaced) {
  TestSupport::TempDir dir;
  const std::map<std::string, std::string> previous = writePrevious(dir.path(), 10, 2);
  EXPECT_EQ(publishSeries(dir.path(), 10, [](const fs::path&, const fs::path& staged) { fs::remove(staged); }),
            (dir / shot(5)).string() + ": The system cannot find the file specified.");
  EXPECT_EQ(contents(dir.path()), previous);
}

// Killed at any moment while the files move into place, the series leaves
// every target whole, with its file of before or its new file, and each
// file of before that a new one replaced beside it under a name of its own
// (one with ".previous" in it), until the last new file is in place. The
// kill comes as soon as the first file has moved.
TEST(StagedFiles, AKillWhileTheFilesMoveKeepsEveryFileOfBefore) {
  constexpr int kFiles = 200;
  constexpr int kRounds = 5;
  int midway = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TestSupport::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::map<std::string, std::string> previous = writePrevious(dir.path(), kFiles, 2);
    const int moved = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(moved, 0);
    ASSERT_GE(inotify_add_watch(moved, dir.path().c_str(), IN_MOVED_TO), 0);
    TestSupport::runUnprivilegedKilledAfter(std::chrono::seconds(30), [&] { publishSeries(dir.path(), kFiles); }, moved);
    close(moved);

    std::map<std::string, std::string> kept;  // what each name of its own holds
    for (const auto& [name, held] : contents(dir.path()))
      if (name.find(".previous") != std::string::npos) kept[held] = name;
    int replaced = 0;
    for (int n = 0; n < kFiles; ++n) {
      const fs::path target = dir / shot(n);
      const std::string fresh = "new " + std::to_string(n);
      const auto before = previous.find(shot(n));
      if (before == previous.end()) {
        if (fs::exists(target)) {
          EXPECT_EQ(TestSupport::readFile(target), fresh) << n;
        }
        continue;
      }
      const std::string held = TestSupport::readFile(target);
      if (held == fresh) {
        ++replaced;
        continue;
      }
      EXPECT_EQ(held, before->second) << n;
    }
    if (replaced == static_cast<int>(previous.size())) continue;  // every new file was in place
    ++midway;
    for (const auto& [name, held] : previous) {
      if (TestSupport::readFile(dir / name) != held) {
        EXPECT_TRUE(kept.count(held)) << name << " is lost";
      }
    }
  }
  RecordProperty("killed midway", midway);
}
