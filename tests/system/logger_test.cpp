#include "system/logger.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace fs = std::filesystem;

namespace {

class LoggerTest : public ::testing::Test {
 protected:
  fs::path logFolder() const { return folders_.appData() / "Log"; }

  std::vector<fs::path> logFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(logFolder()))
      if (entry.path().extension() == ".log") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<std::string> viewTexts(System::Logger& logger) {
    std::lock_guard lock(logger.mutex);
    std::vector<std::string> texts;
    for (const auto& entry : logger.viewList) texts.push_back(entry.text);
    return texts;
  }

  TestSupport::FolderVariables folders_;
};

TEST_F(LoggerTest, DefaultThresholdsRouteInfoToViewAndErrorToFile) {
  System::ServiceReference<System::Logger> reference;
  System::Logger& logger = *System::Logger::Get();
  ::testing::internal::CaptureStderr();
  System::Log::verbose("Tag", "not shown");
  System::Log::info("Tag", "info line");
  EXPECT_TRUE(logFiles().empty()) << "a run that logs nothing at the file level creates no file";
  System::Log::error("Tag", "error line");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the debugger output is off by default";

  const std::vector<std::string> view = viewTexts(logger);
  ASSERT_EQ(view.size(), 2u);
  EXPECT_NE(view[0].find("[ERROR] [Tag] error line"), std::string::npos);
  EXPECT_NE(view[1].find("[INFO] [Tag] info line"), std::string::npos);
  EXPECT_EQ(logger.viewCounter, 3);

  const auto files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("tavren2_", 0), 0u);
  const std::string content = read(files[0]);
  EXPECT_NE(content.find("[ERROR] [Tag] error line\n"), std::string::npos);
  EXPECT_EQ(content.find("info line"), std::string::npos);
}

TEST_F(LoggerTest, ThresholdsTurnSinksOnAndOff) {
  System::ServiceReference<System::Logger> reference;
  System::Logger& logger = *System::Logger::Get();
  logger.viewLogLevel = 0;
  logger.debuggerLogLevel = 1;
  logger.fileLogLevel = 3;
  logger.updateLevels();
  ::testing::internal::CaptureStderr();
  System::Log::verbose("T", "v");
  System::Log::script(L"a.obj2", "s");
  System::Log::warn("T", "w");
  const std::string debugger = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(debugger.find("[VERBOSE] [T] v"), std::string::npos);
  EXPECT_NE(debugger.find("[SCRIPT] [a.obj2] s"), std::string::npos);
  EXPECT_NE(debugger.find("[WARN] [T] w"), std::string::npos);
  EXPECT_TRUE(viewTexts(logger).empty()) << "a threshold of 0 never passes";
  ASSERT_EQ(logFiles().size(), 1u);
  EXPECT_EQ(read(logFiles()[0]).find("[SCRIPT]"), std::string::npos);
}

TEST_F(LoggerTest, FrontEndsDropLinesBelowEveryThresholdBeforeFormatting) {
  {
    System::ServiceReference<System::Logger> reference;
    System::Logger& logger = *System::Logger::Get();
    EXPECT_EQ(System::Log::getMinimumLevel(), 2);
    logger.viewLogLevel = 0;
    logger.updateLevels();
    EXPECT_EQ(System::Log::getMinimumLevel(), 4);
    logger.fileLogLevel = 0;
    logger.updateLevels();
    EXPECT_EQ(System::Log::getMinimumLevel(), INT_MAX);
  }
  // Released: the default handler is back and lets everything through.
  EXPECT_EQ(System::Log::getHandler(), &System::Log::defaultHandler);
  EXPECT_EQ(System::Log::getMinimumLevel(), 0);
}

TEST_F(LoggerTest, MultiLineMessagesGiveOneViewEntryPerLine) {
  System::ServiceReference<System::Logger> reference;
  System::Logger& logger = *System::Logger::Get();
  System::Log::warn("T", "a\r\nb");
  const std::vector<std::string> view = viewTexts(logger);
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view[0], "b");
  EXPECT_NE(view[1].find("[WARN] [T] a"), std::string::npos);
  EXPECT_EQ(logger.viewCounter, 3);
}

TEST_F(LoggerTest, ViewListKeepsTheNewestMaxViewLineEntries) {
  System::ServiceReference<System::Logger> reference;
  System::Logger& logger = *System::Logger::Get();
  for (int i = 1; i <= 201; ++i) System::Log::info("T", "line %d", i);
  const std::vector<std::string> view = viewTexts(logger);
  ASSERT_EQ(view.size(), 200u);
  EXPECT_NE(view.front().find("line 201"), std::string::npos);
  EXPECT_NE(view.back().find("line 2"), std::string::npos);
  EXPECT_EQ(logger.viewCounter, 202);
}

TEST_F(LoggerTest, NewLogFileKeepsTheNewestMaxFileNum) {
  fs::create_directories(logFolder());
  for (int day = 1; day <= 7; ++day)
    std::ofstream(logFolder() / ("tavren2_2020-01-0" + std::to_string(day) + "_10-00-00-000.log")) << "old";
  std::ofstream(logFolder() / "notes.txt") << "not a log";
  System::ServiceReference<System::Logger> reference;
  System::Log::error("T", "new run");
  const auto files = logFiles();
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].filename(), "tavren2_2020-01-04_10-00-00-000.log");
  EXPECT_EQ(files[3].filename(), "tavren2_2020-01-07_10-00-00-000.log");
  EXPECT_NE(read(files[4]).find("new run"), std::string::npos);
  EXPECT_TRUE(fs::exists(logFolder() / "notes.txt"));
}

TEST_F(LoggerTest, FileBeingWrittenIsKeptEvenWithMaxFileNumZero) {
  System::ServiceReference<System::Logger> reference;
  System::Logger::Get()->maxFileNum = 0;
  System::Log::error("T", "kept");
  ASSERT_EQ(logFiles().size(), 1u);
}

TEST_F(LoggerTest, LongLinesAreCutAndLoseTheirLineFeed) {
  System::ServiceReference<System::Logger> reference;
  System::Log::error("T", "%s", std::string(3000, 'x').c_str());
  System::Log::error("T", "second");
  const std::string content = read(logFiles().at(0));
  // The first line is cut at 1023 bytes and loses its line feed, so the
  // second follows on the same line.
  ASSERT_GT(content.size(), 1023u);
  EXPECT_EQ(content[1022], 'x');
  EXPECT_EQ(content[1023], '[');
  EXPECT_EQ(content.find('\n'), content.size() - 1);
}

TEST_F(LoggerTest, JapaneseTextsAndPathsReadRightInTheFileAndInErrorTexts) {
  System::ServiceReference<System::Logger> reference;
  System::Log::errorW("Tag", L"読み込みに失敗しました : %s", L"/tmp/映像/クリップ.avi");
  const System::Exception error =
      System::makeFormattedException("Plugin::InputService::openFile", "failed to open file.", L"%s", L"/tmp/映像.avi");
  EXPECT_EQ(std::string(error.what()),
            "failed to open file.\n\n[Note]\n/tmp/映像.avi\n\n[Place]\nPlugin::InputService::openFile()");
  // A long line is cut between characters, never inside one.
  System::Log::errorW("Tag", L"%s", std::wstring(600, L'あ').c_str());

  const std::string content = read(logFiles().at(0));
  EXPECT_NE(content.find("[ERROR] [Tag] 読み込みに失敗しました : /tmp/映像/クリップ.avi\n"), std::string::npos);
  EXPECT_NE(content.find("failed to open file. in Plugin::InputService::openFile() [/tmp/映像.avi]\n"),
            std::string::npos);
  EXPECT_TRUE(System::isValidUtf8(content));
}

TEST_F(LoggerTest, FailingSinkLogsNothingItselfAndIsRetried) {
  System::ServiceReference<System::Logger> reference;
  System::Logger& logger = *System::Logger::Get();
  // A file where the log folder should be: opening the log file fails, and
  // the exception built for it logs from inside the sink on this thread.
  fs::remove_all(logFolder());
  std::ofstream(logFolder()) << "in the way";
  System::Log::error("T", "first");
  const std::vector<std::string> view = viewTexts(logger);
  ASSERT_EQ(view.size(), 1u) << "the sink's own error lines are dropped";
  EXPECT_NE(view[0].find("first"), std::string::npos);

  fs::remove(logFolder());
  fs::create_directories(logFolder());
  System::Log::error("T", "second");
  ASSERT_EQ(logFiles().size(), 1u);
  EXPECT_NE(read(logFiles()[0]).find("second"), std::string::npos);
}

TEST_F(LoggerTest, SettingsComeFromAndGoBackToTheMainIni) {
  std::ofstream(folders_.install() / "style.conf")
      << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n";
  std::ofstream(folders_.appData() / "tavren2.ini") << "[Logger]\nFileLogLevel=2\nMaxViewLine=abc\n";
  {
    System::ServiceReference<Setting::SettingService> settings;
    System::ServiceReference<System::Logger> reference;
    EXPECT_EQ(System::Logger::Get()->maxViewLine, 200);
    System::Log::info("T", "to the file");
    EXPECT_NE(read(logFiles().at(0)).find("to the file"), std::string::npos);
    System::Logger::Get()->maxFileNum = 3;
  }
  const std::string ini = read(folders_.appData() / "tavren2.ini");
  EXPECT_NE(ini.find("FileLogLevel=2\r\n"), std::string::npos);
  EXPECT_NE(ini.find("MaxViewLine=200\r\n"), std::string::npos);
  EXPECT_NE(ini.find("MaxFileNum=3\r\n"), std::string::npos);
}

TEST_F(LoggerTest, ManyThreadsLogAtOnce) {
  System::ServiceReference<System::Logger> reference;
  System::Logger& logger = *System::Logger::Get();
  logger.maxViewLine = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) System::Log::error("T", "thread %d line %d", t, i);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(viewTexts(logger).size(), 2000u);
  std::string content = read(logFiles().at(0));
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 2000);
}

}  // namespace
