// The PNG, JPEG and numbered-sequence savers on a real scene: the files
// they name, and what ffmpeg and our image reader read back from them;
// outputs into devices and FIFOs.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <atomic>
#include <future>
#include <utility>
#include <thread>

#include "media/image_service.h"
#include "output_fixture.h"
#include "plugin/image_reader.h"
#include "plugin/image_writers.h"
#include "plugin/user_interface.h"

namespace OutputTesting {
namespace {

using Plugin::OutputService;

constexpr std::int32_t kAvi = 0;
constexpr std::int32_t kPng = 1;
constexpr std::int32_t kJpeg = 2;
constexpr std::int32_t kSequence = 3;

template <typename T>
T& saver(std::int32_t index) {
  return dynamic_cast<T&>(*OutputService::Get()->getPlugins().at(static_cast<std::size_t>(index)));
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ImageOutputTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    saver<Plugin::PngFileSave>(kPng).transparent = 1;
    saver<Plugin::JpgFileSave>(kJpeg).quality = 90;
    saver<Plugin::SequentialFileSave>(kSequence).transparent = 1;
    saver<Plugin::SequentialFileSave>(kSequence).quality = 90;
  }
  System::ServiceReference<Media::ImageService> images_;
};

TEST_F(ImageOutputTest, APngHoldsTheCurrentFrameWithOrWithoutItsAlpha) {
  makeScene(kFrames);
  edit().getCurrentScene()->currentFrame = 6;
  exportTo(kPng, dir_ / "still.png");
  EXPECT_EQ(output().getLastResult(), OutputService::Result::Completed);
  EXPECT_TRUE(ui_.notices.empty());  // a still ends without the notice
  const auto drawn = renderedFrame(6, Media::kImageBgrx8);
  const std::string decoded = ffmpegFrame(dir_ / "still.png", 0, "bgra", dir_ / "frame.raw");
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (std::uint32_t y = 0; y < drawn->height; ++y)
    for (std::uint32_t x = 0; x < drawn->width; ++x)
      ASSERT_EQ(decoded.substr((y * kWidth + x) * 4, 3), std::string(reinterpret_cast<const char*>(drawn->row(y) + x * 4), 3));
  EXPECT_EQ(probe(dir_ / "still.png", "v:0", "pix_fmt"), "rgba");

  saver<Plugin::PngFileSave>(kPng).transparent = 0;
  EXPECT_EQ(saver<Plugin::PngFileSave>(kPng).getSettingText(), L"PNGファイル(透過無し)");
  exportTo(kPng, dir_ / "opaque.png");
  EXPECT_EQ(probe(dir_ / "opaque.png", "v:0", "pix_fmt"), "rgb24");
}

// The renders of the output, each held until the test lets them go.
class HeldRender : public Plugin::OutputRender {
 public:
  explicit HeldRender(Plugin::OutputRender& real) : real_(real) {}
  void requestFrame(std::int32_t frame, std::uint32_t format, bool straightAlpha, ImageDone done,
                    Stopped stopped) override {
    if (!askedOnce_.exchange(true)) asked_.set_value();
    released_.wait();
    real_.requestFrame(frame, format, straightAlpha, std::move(done), std::move(stopped));
  }
  void requestAudio(std::int32_t frame, AudioDone done, Stopped stopped) override {
    real_.requestAudio(frame, std::move(done), std::move(stopped));
  }
  void flushVideo() override { real_.flushVideo(); }
  void flushAudio() override { real_.flushAudio(); }

  std::future<void> firstAsked() { return asked_.get_future(); }
  void release() { release_.set_value(); }

 private:
  Plugin::OutputRender& real_;
  std::atomic<bool> askedOnce_{false};
  std::promise<void> asked_, release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

// A still says from its first progress on that it writes one frame, and
// while its one frame is made the footer's marker moves at every showing
// of the progress, the counts standing still; the end clears the footer.
TEST_F(ImageOutputTest, AStillCountsItsOneFrameFromTheStartAndShowsItsFrameBeingMade) {
  makeScene(kFrames);
  for (const std::int32_t index : {kPng, kJpeg}) {
    SCOPED_TRACE(index);
    ui_.statuses.clear();
    ui_.activities.clear();
    HeldRender held(*Plugin::neighbours().outputRender);
    Plugin::OutputRender* real = std::exchange(Plugin::neighbours().outputRender, &held);
    ui_.savePaths = {(dir_ / (index == kPng ? "held.png" : "held.jpg")).wstring()};
    output().outputFile(index);
    ASSERT_EQ(held.firstAsked().wait_for(kBound), std::future_status::ready) << "the frame was never asked for";
    ASSERT_TRUE(ui_.progressWait);
    for (int tick = 0; tick < 3; ++tick) ui_.progressWait();
    held.release();
    const bool ended = runUntilEnded();
    Plugin::neighbours().outputRender = real;
    ASSERT_TRUE(ended);
    EXPECT_EQ(output().getLastResult(), OutputService::Result::Completed);

    ASSERT_GE(ui_.statuses.size(), 5u);
    for (std::size_t i = 0; i + 1 < ui_.statuses.size(); ++i)
      EXPECT_EQ(ui_.statuses[i], L"ファイル出力中|0.00% (0/1)") << i;
    EXPECT_EQ(ui_.statuses.back(), L"|");
    ASSERT_GE(ui_.activities.size(), 4u);
    for (std::size_t i = 1; i < ui_.activities.size(); ++i) EXPECT_GT(ui_.activities[i], ui_.activities[i - 1]);
  }
}

TEST_F(ImageOutputTest, AJpegIsWrittenAtItsQuality) {
  makeScene(kFrames);
  edit().getCurrentScene()->currentFrame = 2;
  EXPECT_EQ(saver<Plugin::JpgFileSave>(kJpeg).getSettingText(), L"JPEG品質:90");
  saver<Plugin::JpgFileSave>(kJpeg).quality = 100;
  exportTo(kJpeg, dir_ / "best.jpg");
  saver<Plugin::JpgFileSave>(kJpeg).quality = 5;
  exportTo(kJpeg, dir_ / "worst.jpg");
  EXPECT_EQ(probe(dir_ / "best.jpg", "v:0", "codec_name"), "mjpeg");
  EXPECT_GT(std::filesystem::file_size(dir_ / "best.jpg"), 2 * std::filesystem::file_size(dir_ / "worst.jpg"));
  // The best quality stays near the frame on average.
  const auto drawn = renderedFrame(2, Media::kImageBgrx8);
  const std::string decoded = ffmpegFrame(dir_ / "best.jpg", 0, "bgr24", dir_ / "frame.raw");
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
  double error = 0;
  for (std::uint32_t y = 0; y < drawn->height; ++y)
    for (std::uint32_t x = 0; x < drawn->width; ++x)
      for (int c = 0; c < 3; ++c)
        error += std::abs(static_cast<int>(static_cast<std::uint8_t>(decoded[(y * kWidth + x) * 3 + c])) -
                          static_cast<int>(drawn->row(y)[x * 4 + c]));
  EXPECT_LT(error / (kWidth * kHeight * 3), 6.0);
}

// The notice at the end names the first and the last file the series
// wrote, not the path it was given, which names none of them.
TEST_F(ImageOutputTest, ASequenceNumbersItsFilesWithAsManyDigitsAsTheCountNeeds) {
  struct Case {
    std::int32_t frames;
    const char* name;
    std::vector<std::string> expected;
    std::wstring files;  // as the notice names them
  };
  const Case cases[] = {
      {9, "shot.png", {"shot0.png", "shot1.png", "shot2.png", "shot3.png", "shot4.png", "shot5.png", "shot6.png",
                       "shot7.png", "shot8.png"}, L"shot0.png - shot8.png"},
      {10, "shot.png", {"shot00.png", "shot01.png", "shot02.png", "shot03.png", "shot04.png", "shot05.png",
                        "shot06.png", "shot07.png", "shot08.png", "shot09.png"}, L"shot00.png - shot09.png"},
      {3, "clip.v1.JPG", {"clip.v10.JPG", "clip.v11.JPG", "clip.v12.JPG"}, L"clip.v10.JPG - clip.v12.JPG"},
      {1, "one.png", {"one0.png"}, L"one0.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeScene(c.frames, 16, 16);
    TestSupport::TempDir folder;
    ui_.notices.clear();
    exportTo(kSequence, folder / c.name);
    EXPECT_EQ(output().getLastResult(), OutputService::Result::Completed);
    EXPECT_EQ(filesIn(folder.path()), c.expected);
    ASSERT_EQ(ui_.notices.size(), 1u);
    EXPECT_EQ(ui_.notices[0].text, L"ファイル出力が完了しました\n出力されたファイル " + c.files);
  }
  EXPECT_EQ(ui_.dialogFlags, std::make_pair(false, false));
  // A thousand frames take four digits; a range from frame 10 still counts
  // its files from 0.
  makeScene(1000, 8, 8);
  edit().getCurrentScene()->selectStartFrame = 10;
  edit().getCurrentScene()->selectEndFrame = 12;
  Plugin::SequentialFileSaveFile wide(saver<Plugin::SequentialFileSave>(kSequence), (dir_ / "w.png").wstring());
  edit().getCurrentScene()->selectStartFrame = -1;
  Plugin::SequentialFileSaveFile thousand(saver<Plugin::SequentialFileSave>(kSequence), (dir_ / "w.png").wstring());
  ASSERT_TRUE(thousand.prepare());
  EXPECT_EQ(thousand.getFilePath(7), (dir_ / "w0007.png").wstring());
  ASSERT_TRUE(wide.prepare());
  EXPECT_EQ(wide.getFilePath(0), (dir_ / "w0.png").wstring());
}

TEST_F(ImageOutputTest, ASequenceFramesMatchTheRenderer) {
  makeScene(4);
  edit().getCurrentScene()->selectStartFrame = 1;
  edit().getCurrentScene()->selectEndFrame = 3;
  exportTo(kSequence, dir_ / "seq.png");
  ASSERT_EQ(filesIn(dir_.path()), (std::vector<std::string>{"seq0.png", "seq1.png", "seq2.png"}));
  // File 1 is frame 2 of the scene.
  const auto drawn = renderedFrame(2, Media::kImageBgrx8);
  const std::string decoded = ffmpegFrame(dir_ / "seq1.png", 0, "bgra", dir_ / "frame.raw");
  EXPECT_EQ(decoded.substr(0, 3), std::string(reinterpret_cast<const char*>(drawn->row(0)), 3));
  EXPECT_EQ(static_cast<std::uint8_t>(decoded[3]), 255);
}

TEST_F(ImageOutputTest, ASequenceAsksBeforeOverwritingAndRefusesOtherExtensions) {
  makeScene(5, 8, 8);
  TestSupport::writeFile(dir_ / "shot3.png", "old");
  // A .bmp is refused and the dialog comes again; the existing shot3.png is
  // asked about once, Cancel reopens the dialog, which is then cancelled.
  ui_.savePaths = {(dir_ / "shot.bmp").wstring(), (dir_ / "shot.png").wstring()};
  output().outputFile(kSequence);
  EXPECT_FALSE(output().getRunningOutput());
  EXPECT_EQ(ui_.dialogs, 3);
  EXPECT_EQ(ui_.exclamations, std::vector<std::wstring>{L"対応していないファイル拡張子です"});
  EXPECT_EQ(ui_.questions, std::vector<std::wstring>{L"同名のファイルが存在しています\n上書きしますか？"});
  EXPECT_EQ(TestSupport::readFile(dir_ / "shot3.png"), "old");
  // OK overwrites.
  ui_.answer = true;
  exportTo(kSequence, dir_ / "shot.png");
  EXPECT_EQ(ui_.questions.size(), 2u);
  EXPECT_EQ(probe(dir_ / "shot3.png", "v:0", "codec_name"), "png");
}

// Cancelled part-way over a series of files of before, the series puts the
// frames it wrote in their places and leaves the rest as they were, with
// nothing of its own beside them, and its end names the first and the
// last file it wrote.
TEST_F(ImageOutputTest, ACancelledSequenceKeepsTheFramesItWroteAndTheFilesAfterThem) {
  makeScene(300, 8, 8);
  TestSupport::TempDir folder;
  const auto name = [&folder](int n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", n);
    return folder / (std::string("shot") + digits + ".png");
  };
  for (int n = 0; n < 300; ++n) TestSupport::writeFile(name(n), "previous");
  ui_.savePaths = {(folder / "shot.png").wstring()};
  ui_.answer = true;  // overwrite, then stop
  output().outputFile(kSequence);
  ASSERT_TRUE(output().getRunningOutput());
  const auto bound = std::chrono::steady_clock::now() + kBound;
  while (output().getRunningOutput()->progress.done.load() < 5 && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Plugin::getUserInterfaceMessageHook()(nullptr, Platform::Ui::WM_CLOSE, 0, 0);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(output().getLastResult(), OutputService::Result::Cancelled);
  int written = 0;
  while (written < 300 && TestSupport::readFile(name(written)) != "previous") ++written;
  EXPECT_GE(written, 5);
  EXPECT_LT(written, 300);
  for (int n = written; n < 300; ++n) ASSERT_EQ(TestSupport::readFile(name(n)), "previous") << n;
  EXPECT_EQ(probe(name(written - 1), "v:0", "codec_name"), "png");
  EXPECT_EQ(filesIn(folder.path()).size(), 300u) << "nothing of its own beside them";
  EXPECT_EQ(ui_.exclamations, std::vector<std::wstring>{L"ファイル出力を中断しました\n" + (folder / "shot.png").wstring() +
                                                        L"\n\n出力されたファイル shot000.png - " +
                                                        name(written - 1).filename().wstring()});
}

// A series whose sixth target cannot be replaced (a folder stands there, or
// a file marked immutable or append-only where one can be made) fails
// there, before any file of before is replaced, and its box names that
// target and why, and says that the files that were there are unchanged.
TEST_F(ImageOutputTest, ASeriesWhoseSixthTargetCannotBeReplacedLeavesEveryPreviousFile) {
  makeScene(10, 8, 8);
  ui_.answer = true;  // overwrite
  struct Case {
    const char* what;
    std::function<bool(const std::filesystem::path&)> spoil;  // false: cannot be made here
    std::wstring cause;
  };
  const Case cases[] = {
      {"a folder",
       [](const std::filesystem::path& target) {
         std::filesystem::remove(target);
         std::filesystem::create_directory(target);
         TestSupport::writeFile(target / "inside", "kept");
         return true;
       },
       L"通常のファイルではありません"},
      {"an immutable file", [](const std::filesystem::path& t) { return TestSupport::setFileFlags(t, FS_IMMUTABLE_FL); },
       L"Access is denied."},
      {"an append-only file", [](const std::filesystem::path& t) { return TestSupport::setFileFlags(t, FS_APPEND_FL); },
       L"Access is denied."},
  };
  const auto shot = [](const TestSupport::TempDir& folder, int n) {
    return folder / ("shot0" + std::to_string(n) + ".png");
  };
  std::vector<std::string> skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::TempDir folder;
    for (int n = 0; n < 10; ++n) TestSupport::writeFile(shot(folder, n), "previous");
    const auto sixth = shot(folder, 5);
    if (!c.spoil(sixth)) {
      skipped.push_back(c.what);
      continue;
    }
    log_.clear();
    exportTo(kSequence, folder / "shot.png");
    const bool wasFile = std::filesystem::is_regular_file(sixth);
    if (wasFile) TestSupport::setFileFlags(sixth, 0);
    EXPECT_EQ(output().getLastResult(), OutputService::Result::Failed);
    for (int n = 0; n < 10; ++n) {
      const auto target = shot(folder, n);
      EXPECT_EQ(wasFile || n != 5 ? TestSupport::readFile(target) : TestSupport::readFile(target / "inside"),
                n != 5 || wasFile ? "previous" : "kept")
          << n;
    }
    EXPECT_EQ(filesIn(folder.path()).size(), 10u) << "nothing of the series beside them";
    EXPECT_EQ(errorBoxes(), std::vector<std::wstring>{L"ファイル出力に失敗しました\n" + (folder / "shot.png").wstring() +
                                                      L"\n\n" + sixth.wstring() + L"\n" + c.cause +
                                                      L"\n\n出力先にあったファイルは変更されていません"});
  }
  if (!skipped.empty()) GTEST_SKIP() << "file attributes cannot be set here: " << skipped.size() << " cases untested";
}

TEST_F(ImageOutputTest, AnOutputIntoADeviceOrAFifoWritesIntoItAndNeverReplacesIt) {
  makeScene(4, 16, 16);
  ui_.answer = true;
  const auto device = [&](const char* name) {
    // A null device of the test's own: a real one in /dev is never put at risk.
    return mknod((dir_ / name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  };
  const bool haveDevices = device("null.avi") && device("null.png");
  ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir_ / "pipe.avi").c_str(), 0644), 0);
  struct Case {
    std::int32_t plugin;
    const char* chosen;
    OutputService::Result result;
    std::string read;  // what the FIFO's reader finds first
  };
  std::vector<Case> cases = {
      {kPng, "pipe.png", OutputService::Result::Completed, "\x89PNG"},
      // Its sizes are patched at the end: it fails before a frame is made.
      {kAvi, "pipe.avi", OutputService::Result::Failed, ""},
  };
  if (haveDevices) {
    cases.push_back({kAvi, "null.avi", OutputService::Result::Completed, ""});
    cases.push_back({kPng, "null.png", OutputService::Result::Completed, ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const auto path = dir_ / c.chosen;
    const auto type = std::filesystem::status(path).type();
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    log_.clear();
    exportTo(c.plugin, path);
    EXPECT_EQ(output().getLastResult(), c.result);
    EXPECT_EQ(std::filesystem::status(path).type(), type);
    std::string bytes(4, '\0');
    const ssize_t n = type == std::filesystem::file_type::fifo ? read(reader, bytes.data(), bytes.size()) : 0;
    EXPECT_EQ(bytes.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), c.read);
    close(reader);
    if (c.result == OutputService::Result::Failed) {
      bool named = false;
      for (const auto& entry : log_.entries())
        named |=
            entry.message.find("The file pointer cannot be set on the specified device or file.") != std::string::npos;
      EXPECT_TRUE(named);
    }
  }
  if (!haveDevices) GTEST_SKIP() << "no device node can be made here; the FIFOs were tested";
}

TEST_F(ImageOutputTest, SettingsTexts) {
  auto& sequence = saver<Plugin::SequentialFileSave>(kSequence);
  EXPECT_EQ(sequence.getSettingText(), L"PNG透明色あり / JPEG品質:90");
  sequence.transparent = 0;
  sequence.quality = 75;
  EXPECT_EQ(sequence.getSettingText(), L"PNG透明色なし / JPEG品質:75");
  EXPECT_EQ(sequence.getFileFilter(), std::wstring(L"Image File (*.png;*.jpg)\0*.png;*.jpg\0", 37));
  EXPECT_EQ(saver<Plugin::PngFileSave>(kPng).getSettingText(), L"PNGファイル(透過付き)");
  // The settings button of the save dialog opens the settings (cancelled
  // here) and gives the text to show.
  EXPECT_EQ(saver<Plugin::JpgFileSave>(kJpeg).onCommand(Plugin::OutputPlugin::kSettingButton), L"JPEG品質:90");
  EXPECT_EQ(saver<Plugin::JpgFileSave>(kJpeg).onCommand(1), std::nullopt);
}

}  // namespace
}  // namespace OutputTesting
