// Opening a folder with the desktop's program: the opener found on the
// path is started with the folder, and a desktop where none takes it (no
// opener, or one that gives up) is reported on the user-interface thread.
// The opener here is a script that stands in for the desktop's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/shell.h"
#include "support/test_support.h"
#include "support/ui_support.h"

namespace {

namespace Ui = Platform::Ui;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ShellOpenTest : public ::testing::Test {
 protected:
  ShellOpenTest() { Ui::setDialogTestMode(false); }
  ~ShellOpenTest() override { Ui::setDialogTestMode(true); }

  // An opener on the path that writes what it was given and ends with the
  // exit status.
  void installOpener(int status) {
    const fs::path opener = bin_ / "xdg-open";
    TestSupport::writeFile(
        opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + received().string() + "'\nexit " + std::to_string(status) + "\n");
    ::chmod(opener.c_str(), 0755);
  }
  fs::path received() const { return bin_ / "received"; }

  // Runs the loop until the failure is reported, or the bound passes.
  bool reportedWithin(std::chrono::milliseconds bound) {
    if (!failed_) TestSupport::runLoopFor(bound);
    return failed_;
  }
  std::function<void()> onFailure() {
    return [this] {
      failed_ = true;
      Ui::postQuitMessage(0);
    };
  }

  Ui::Application application_;
  TestSupport::TempDir bin_;
  TestSupport::TempDir folder_;
  TestSupport::ScopedEnv path_{"PATH", bin_.path().string()};
  bool failed_ = false;
};

TEST_F(ShellOpenTest, TheOpenerGetsTheFolderAndATakenFolderIsNoFailure) {
  installOpener(0);
  const fs::path target = folder_.path() / u8"フォルダ with space";
  fs::create_directories(target);
  Ui::shellOpen(Platform::pathFromBytes(target.string()), onFailure());
  ASSERT_TRUE(TestSupport::eventually([&] { return fs::exists(received()); }, 60s));
  EXPECT_TRUE(TestSupport::eventually([&] { return TestSupport::readFile(received()) == target.string(); }, 60s));
  // Its end is heard and is no failure.
  EXPECT_FALSE(reportedWithin(300ms));
}

TEST_F(ShellOpenTest, AnOpenerThatGivesUpIsReportedOnTheInterfaceThread) {
  installOpener(3);
  Ui::shellOpen(folder_.path().wstring(), onFailure());
  EXPECT_TRUE(reportedWithin(10s));
  EXPECT_TRUE(fs::exists(received()));
}

TEST_F(ShellOpenTest, WithoutAnOpenerTheFailureIsReportedAtOnce) {
  Ui::shellOpen(folder_.path().wstring(), onFailure());
  EXPECT_TRUE(failed_);
  // Without a caller that listens nothing happens.
  Ui::shellOpen(folder_.path().wstring());
}

}  // namespace
