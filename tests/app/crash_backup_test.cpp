// A fault that ends the whole program still leaves the work behind: the
// program runs in a child process, makes an edit and dies of a real fault;
// the crash backup it leaves is read back here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "edit/edit_service.h"
#include "effect/builtin_names.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "render/render_service.h"
#include "support/faults.h"
#include "support/test_support.h"
#include "system/file_name.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderVariable = "TAVREN_CRASH_TEST_FOLDER";

class CrashBackupTest : public ::testing::Test {
 protected:
  // A child that forks a process with the GPU's threads alive could hang:
  // it starts afresh and runs this test again from its start instead, so
  // it takes the parent's folder from the environment.
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* parent = std::getenv(kFolderVariable)) {
      install_ = parent;
    } else {
      temp_.emplace();
      install_ = temp_->path();
      ::setenv(kFolderVariable, install_.c_str(), 1);
      fs::create_directories(install_ / "data");
      for (const char* name : {"system.conf", "style.conf", "effect.conf"})
        fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, install_ / name);
      std::ofstream(install_ / "data" / "tavren2.ini", std::ios::binary) << "[Edit]\r\nEditResume=1\r\n";
    }
    System::FileName::setInstallFolderForTesting(install_.wstring());
    System::FileName::initializeVariableList();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  void TearDown() override {
    System::FileName::setInstallFolderForTesting(L"");
    if (temp_) ::unsetenv(kFolderVariable);
  }

  fs::path resume() const { return install_ / "data" / "resume.tvp2"; }

  std::vector<fs::path> backups() const {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(install_ / "data" / "Backup", ignored)) found.push_back(entry.path());
    return found;
  }

  // In the child: starts the program, makes an edit, waits until the copy
  // holds it, leaves a resume file and faults.
  void runAndFault(void (*fault)()) {
    Platform::Ui::Application application;
    App::Frame frame = App::programFrame();
    frame.messageLoop = [this, fault] {
      Edit::EditService& edit = *Edit::EditService::Get();
      edit.createObject(Effect::BuiltinName::kFigureLoad, 0, 0);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!edit.crashBackup.isCurrent() && std::chrono::steady_clock::now() < end) {
        Platform::UiThread::dispatchTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::ofstream(resume(), std::ios::binary) << "the state that led to the fault";
      fault();
    };
    App::run(App::startupSteps(), frame);
  }

  // Runs the program in a child that faults, then reads what it left.
  void expectBackupAfter(void (*fault)());

  std::optional<TestSupport::TempDir> temp_;
  fs::path install_;
};

// The time a backup's name carries, read as local time.
std::time_t stampOf(const fs::path& backup) {
  std::tm t{};
  int millisecond = 0;
  if (std::sscanf(backup.filename().c_str(), "ExceptionBackup_%d-%d-%d_%d-%d-%d-%d.tvp2", &t.tm_year, &t.tm_mon,
                  &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &millisecond) != 7)
    return 0;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

bool diedAbnormally(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

// One death test a test: its child runs the test again up to it.
void CrashBackupTest::expectBackupAfter(void (*fault)()) {
  const std::time_t before = std::time(nullptr);
  EXPECT_EXIT(runAndFault(fault), diedAbnormally, "fatal fault: crash backup .*ExceptionBackup_");
  const std::vector<fs::path> written = backups();
  ASSERT_EQ(written.size(), 1u);
  const std::time_t stamp = stampOf(written[0]);
  EXPECT_GE(stamp, before - 2) << written[0];
  EXPECT_LE(stamp, std::time(nullptr) + 2) << written[0];
  const std::string contents = TestSupport::readFile(written[0]);
  EXPECT_NE(contents.find("effect.name=図形\r\n"), std::string::npos) << "the work is in it";
  EXPECT_NE(contents.find("edit.unsaved=1\r\n"), std::string::npos) << contents;
  EXPECT_FALSE(fs::exists(resume()));
}

TEST_F(CrashBackupTest, ABadReadOnTheUserInterfaceThreadLeavesTheWork) {
  expectBackupAfter([] { TestSupport::readNowhere(); });
}

TEST_F(CrashBackupTest, AnExceptionLostOnAWorkerThreadLeavesTheWork) {
  expectBackupAfter([] { std::thread([] { throw std::runtime_error("nobody catches this"); }).join(); });
}

// The handler then runs on the alternate stack that every thread of the
// program has, a few pages.
TEST_F(CrashBackupTest, AStackOverflowOnARenderThreadLeavesTheWork) {
  expectBackupAfter([] {
    Render::RenderService::Get()->videoWorker.getRequestThread().pushTask(99, [] { TestSupport::overflowStack(); });
    std::this_thread::sleep_for(std::chrono::seconds(30));
  });
}

}  // namespace
