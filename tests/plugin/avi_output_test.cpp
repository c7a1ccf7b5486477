// The output service and the AVI saver on a real scene: what is written is
// read back by our AVI reader and by ffprobe and ffmpeg and compared with
// the renderer's own frames and sound; the running output, its progress,
// cancel, failures and completion notice.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "media/image_service.h"
#include "output_fixture.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "plugin/avi_reader.h"
#include "plugin/avi_writer.h"
#include "plugin/user_interface.h"
#include "system/text.h"

namespace OutputTesting {
namespace {

using Plugin::OutputService;

std::uint32_t word(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

std::size_t count(const std::string& bytes, const std::string& code) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(code); at != std::string::npos; at = bytes.find(code, at + 1)) ++n;
  return n;
}

std::shared_ptr<Plugin::InputFile> openAvi(const std::filesystem::path& path) {
  static Plugin::AviFileReader reader;
  return reader.createInputFile(path.wstring(), 0);
}

Plugin::AviFileSave& aviSaver() {
  return dynamic_cast<Plugin::AviFileSave&>(*Plugin::OutputService::Get()->getPlugins().at(0));
}

class AviOutputTest : public OutputTest {
 protected:
  // The savers keep their settings in the main ini file from test to test.
  void SetUp() override {
    OutputTest::SetUp();
    aviSaver().videoType = L"RGB24bit";
    aviSaver().audioType = L"PCM16bit";
  }

  // The frame's pixels, as the file stores them and as the renderer drew
  // them, agree byte for byte (the unused byte of 24-bit pixels left out).
  void expectFramesMatch(Plugin::InputFile& file, std::uint32_t format, std::initializer_list<std::int32_t> frames) {
    for (std::int32_t f : frames) {
      SCOPED_TRACE(f);
      const auto stored = file.readVideo(f);
      const auto drawn = renderedFrame(f, format);
      ASSERT_TRUE(stored && drawn);
      const std::uint32_t bytes = format == Media::kImageYuy2 ? 2 : 4;
      for (std::uint32_t y = 0; y < drawn->height; ++y)
        for (std::uint32_t x = 0; x < drawn->width * bytes; ++x) {
          if (format == Media::kImageBgrx8 && x % 4 == 3) continue;
          ASSERT_EQ(stored->row(y)[x], drawn->row(y)[x]) << x << "," << y;
        }
    }
  }

  // The still and sequence savers that some cases use write through it.
  System::ServiceReference<Media::ImageService> images_;
};

TEST_F(AviOutputTest, AnUncompressedOutputReadsBackAsTheRendererDrewIt) {
  makeScene(kFrames);
  ASSERT_EQ(edit().getCurrentScene()->lastFrame, kFrames - 1);
  edit().outputCompleteSoundFile = L"/sounds/done.wav";
  const auto path = dir_ / "scene.avi";
  exportTo(0, path);
  EXPECT_EQ(output().getLastResult(), OutputService::Result::Completed);

  // Structure: a classic AVI with its placeholders and legacy index.
  const std::string bytes = TestSupport::readFile(path);
  ASSERT_GT(bytes.size(), 2048u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "AVI ");
  const std::size_t avih = bytes.find("avih");
  EXPECT_EQ(word(bytes, avih + 8 + 16), static_cast<std::uint32_t>(kFrames));  // total frames
  EXPECT_EQ(word(bytes, avih + 8 + 12), 0x810u);
  EXPECT_EQ(count(bytes, "JUNK"), 4u);  // two super indexes, odml, alignment
  EXPECT_EQ(count(bytes, "indx") + count(bytes, "AVIX") + count(bytes, "odml"), 1u);  // only the odml body text
  const std::size_t movi = bytes.find("movi");
  EXPECT_EQ((movi + 4) % 2048, 0u);
  const std::size_t idx1 = bytes.find("idx1");
  EXPECT_EQ(word(bytes, idx1 + 4), 2u * kFrames * 16);

  // Our reader.
  const auto file = openAvi(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->frameCount, kFrames);
  EXPECT_EQ(file->rate, 30u);
  EXPECT_EQ(file->scale, 1u);
  EXPECT_EQ(file->width, kWidth);
  EXPECT_EQ(file->height, kHeight);
  EXPECT_EQ(file->audioSampleCount, kFrames * 1600);
  EXPECT_EQ(file->samplingRate, 48000);
  expectFramesMatch(*file, Media::kImageBgrx8, {0, 4, 9});
  const auto block = file->readAudio(0);
  const std::vector<float> heard = renderedLeft(3);
  for (std::size_t i = 0; i < heard.size(); i += 53) {
    ASSERT_NEAR(block->getChannel(0)[3 * 1600 + i], heard[i], 1.0 / 16384) << i;
  }

  // ffprobe and ffmpeg.
  EXPECT_EQ(probe(path, "v:0", "nb_read_frames"), "10");
  EXPECT_EQ(probe(path, "v:0", "r_frame_rate"), "30/1");
  EXPECT_EQ(probe(path, "v:0", "width"), "64");
  EXPECT_EQ(probe(path, "v:0", "height"), "48");
  const auto pcm = dir_ / "sound.raw";
  TestSupport::runFfmpeg({"-i", path.string(), "-map", "0:a", "-f", "s16le", pcm.string()});
  EXPECT_EQ(TestSupport::readFile(pcm).size(), static_cast<std::size_t>(kFrames) * 1600 * 4);
  const std::string decoded = ffmpegFrame(path, 4, "bgr24", dir_ / "frame.raw");
  const auto drawn = renderedFrame(4, Media::kImageBgrx8);
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (std::uint32_t y = 0; y < drawn->height; ++y)
    for (std::uint32_t x = 0; x < drawn->width; ++x)
      ASSERT_EQ(decoded.substr((y * kWidth + x) * 3, 3), std::string(reinterpret_cast<const char*>(drawn->row(y) + x * 4), 3));

  // The end: interface back, progress cleared, the notice with the sound.
  EXPECT_EQ(ui_.menus, (std::vector<bool>{false, true}));
  EXPECT_TRUE(Plugin::isUserInterfaceEnabled());
  ASSERT_GE(ui_.statuses.size(), 2u);
  // Shown at once, with the frames to write, before the worker may have
  // counted anything.
  EXPECT_EQ(ui_.statuses.front(), L"ファイル出力中|0.00% (0/10)");
  EXPECT_EQ(ui_.statuses.back(), L"|");
  ASSERT_EQ(ui_.notices.size(), 1u);
  EXPECT_EQ(ui_.notices[0].text, L"ファイル出力が完了しました");
  EXPECT_EQ(ui_.notices[0].sound, L"/sounds/done.wav");
  EXPECT_FALSE(ui_.progressWait);
}

TEST_F(AviOutputTest, FourCCFormatsAndFloatSoundReadBack) {
  makeScene(4);
  aviSaver().videoType = L"YUY2";
  aviSaver().audioType = L"PCM(float)32bit";
  const auto path = dir_ / "yuy2.avi";
  exportTo(0, path);
  const auto file = openAvi(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->pixelFormat, static_cast<std::int32_t>(Media::kImageYuy2));
  EXPECT_EQ(file->audioFormatTag, 3);
  EXPECT_EQ(file->audioSampleCount, 4 * 1600);
  expectFramesMatch(*file, Media::kImageYuy2, {1, 3});
  EXPECT_EQ(probe(path, "v:0", "pix_fmt"), "yuyv422");
  EXPECT_EQ(probe(path, "v:0", "nb_read_frames"), "4");
  EXPECT_EQ(probe(path, "a:0", "codec_name"), "pcm_f32le");
  const auto pcm = dir_ / "sound.raw";
  TestSupport::runFfmpeg({"-i", path.string(), "-map", "0:a", "-f", "f32le", pcm.string()});
  EXPECT_EQ(TestSupport::readFile(pcm).size(), 4u * 1600 * 8);
  const std::string decoded = ffmpegFrame(path, 1, "yuyv422", dir_ / "frame.raw");
  const auto drawn = renderedFrame(1, Media::kImageYuy2);
  for (std::uint32_t y = 0; y < drawn->height; ++y)
    ASSERT_EQ(decoded.substr(y * kWidth * 2, kWidth * 2), std::string(reinterpret_cast<const char*>(drawn->row(y)), kWidth * 2));

  // 64-bit half floats: 8 bytes a pixel under the handler "HF64".
  aviSaver().videoType = L"RGBA64bit(HF64)";
  exportTo(0, dir_ / "hf64.avi");
  const std::string bytes = TestSupport::readFile(dir_ / "hf64.avi");
  const std::size_t strh = bytes.find("strh");
  EXPECT_EQ(bytes.substr(strh + 12, 4), "HF64");
  EXPECT_EQ(word(bytes, bytes.find("00db") + 4), static_cast<std::uint32_t>(kWidth * kHeight * 8));
}

// Writes through the RIFF limit of a small output: every RIFF after the
// first is an "AVIX", the super indexes list one standard index per RIFF,
// and the file still reads back whole.
class SmallRiffSave : public Plugin::AviFileSave {
 public:
  std::shared_ptr<Plugin::OutputFile> createOutputFile() override {
    auto file = std::dynamic_pointer_cast<Plugin::AviFileSaveFile>(AviFileSave::createOutputFile());
    if (file) file->riffLimit = 40000;
    return file;
  }
};

TEST_F(AviOutputTest, PastTheRiffLimitTheFileBecomesOpenDml) {
  makeScene(kFrames);
  output().registerPlugin("SmallRiffSave", [] { return std::make_shared<SmallRiffSave>(); });
  const auto path = dir_ / "odml.avi";
  dynamic_cast<Plugin::AviFileSave&>(*output().getPlugins().back()).videoType = L"RGB24bit";
  dynamic_cast<Plugin::AviFileSave&>(*output().getPlugins().back()).audioType = L"PCM16bit";
  exportTo(static_cast<std::int32_t>(output().getPlugins().size()) - 1, path);
  ASSERT_EQ(output().getLastResult(), OutputService::Result::Completed);
  const std::string bytes = TestSupport::readFile(path);
  // 9216 + 6400 bytes a frame: a new RIFF after every third frame.
  EXPECT_EQ(count(bytes, "AVIX"), 3u);
  EXPECT_EQ(count(bytes, "indx"), 2u);
  EXPECT_EQ(count(bytes, "ix00"), 4u);
  EXPECT_EQ(count(bytes, "ix01"), 4u);
  EXPECT_EQ(count(bytes, "idx1"), 1u);
  const std::size_t odml = bytes.find("odml");
  EXPECT_EQ(bytes.substr(odml - 8, 4), "LIST");
  EXPECT_EQ(word(bytes, odml + 12), static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(word(bytes, bytes.find("avih") + 8 + 16), 3u);  // the first RIFF's frames

  const auto file = openAvi(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->frameCount, kFrames);
  EXPECT_EQ(file->audioSampleCount, kFrames * 1600);
  expectFramesMatch(*file, Media::kImageBgrx8, {0, 3, 7, 9});
  EXPECT_EQ(probe(path, "v:0", "nb_read_frames"), "10");
  const std::string decoded = ffmpegFrame(path, 8, "bgr24", dir_ / "frame.raw");
  const auto drawn = renderedFrame(8, Media::kImageBgrx8);
  EXPECT_EQ(decoded.substr(0, 3), std::string(reinterpret_cast<const char*>(drawn->row(0)), 3));
}

TEST_F(AviOutputTest, CancelStopsAtTheNextFrameAndLeavesAValidShorterFile) {
  makeScene(300, 32, 16);
  const auto path = dir_ / "cancelled.avi";
  ui_.savePaths = {path.wstring()};
  ui_.answer = true;
  std::int32_t doneAtCancel = -1;
  ui_.onQuestion = [&] {
    // The answer is taken once the question returns; the worker may finish
    // the frame it is writing.
    doneAtCancel = output().getRunningOutput()->progress.done.load();
  };
  EXPECT_FALSE(output().isSaving());
  output().outputFile(0);
  ASSERT_FALSE(Plugin::isUserInterfaceEnabled());
  EXPECT_TRUE(output().isSaving()) << "scripts see the export";
  // A second choice while an output runs starts nothing.
  output().outputFile(0);
  EXPECT_EQ(ui_.dialogs, 1);
  // Escape once five frames are written, answered OK.
  const auto bound = std::chrono::steady_clock::now() + kBound;
  while (output().getRunningOutput()->progress.done.load() < 5 && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Plugin::MessageHook& hook = Plugin::getUserInterfaceMessageHook();
  ASSERT_TRUE(hook);
  // Other keys ask nothing; Cancel goes on.
  EXPECT_FALSE(hook(nullptr, Platform::Ui::WM_KEYDOWN, 'A', 0));
  ui_.answer = false;
  EXPECT_FALSE(hook(nullptr, Platform::Ui::WM_KEYDOWN, Platform::Ui::VK_ESCAPE, 0));
  EXPECT_FALSE(output().getRunningOutput()->isCancelled());
  ui_.answer = true;
  EXPECT_FALSE(hook(nullptr, Platform::Ui::WM_KEYDOWN, Platform::Ui::VK_ESCAPE, 0));
  ASSERT_TRUE(runUntilEnded());
  EXPECT_FALSE(output().isSaving());
  EXPECT_EQ(ui_.questions, (std::vector<std::wstring>(2, L"ファイル出力を中断しますか？")));
  EXPECT_EQ(output().getLastResult(), OutputService::Result::Cancelled);
  EXPECT_TRUE(ui_.notices.empty());
  bool logged = false;
  for (const auto& entry : log_.ofType("INFO")) logged |= entry.message == "export file cancel";
  EXPECT_TRUE(logged);
  const auto file = openAvi(path);
  ASSERT_TRUE(file);
  // Frame doneAtCancel was being written; none after it.
  EXPECT_GE(file->frameCount, 5);
  EXPECT_LE(file->frameCount, doneAtCancel + 1);
  EXPECT_LT(file->frameCount, 300);
  EXPECT_EQ(probe(path, "v:0", "nb_read_frames"), std::to_string(file->frameCount));
  // Its end says what the file holds.
  EXPECT_EQ(ui_.exclamations, std::vector<std::wstring>{L"ファイル出力を中断しました\n" + path.wstring() +
                                                        L"\n\nファイルに出力されたフレーム 1 - " +
                                                        std::to_wstring(file->frameCount)});
}

TEST_F(AviOutputTest, AFailedOutputIsReportedAndNeverAnnouncedAsDone) {
  makeScene(4, 16, 16);
  // A folder nobody may write into (for root, whom permissions do not stop,
  // a file system that takes no new files).
  std::filesystem::path folder = dir_ / "locked";
  std::filesystem::create_directories(folder);
  chmod(folder.c_str(), 0555);
  if (geteuid() == 0) folder = "/proc";
  exportTo(0, folder / "out.avi");
  chmod((dir_ / "locked").c_str(), 0755);
  EXPECT_EQ(output().getLastResult(), OutputService::Result::Failed);
  EXPECT_TRUE(ui_.notices.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "out.avi"));
  EXPECT_TRUE(Plugin::isUserInterfaceEnabled());
  bool completed = false;
  for (const auto& entry : log_.entries()) completed |= entry.message == "export file complete";
  // /proc takes no new file: the system tells it as nothing found there.
  const std::wstring cause = geteuid() == 0 ? L"The system cannot find the file specified." : L"Access is denied.";
  // Nothing was at the path: the box says that no file was written.
  EXPECT_EQ(errorBoxes(), std::vector<std::wstring>{L"ファイル出力に失敗しました\n" + (folder / "out.avi").wstring() +
                                                    L"\n\n" + cause + L"\n\nファイルは出力されていません"});
  EXPECT_FALSE(completed);
}

TEST_F(AviOutputTest, AnOutputNeedingTooManyRiffsFailsAndRemovesItsFile) {
  makeScene(120, 8, 8);
  output().registerPlugin("TinyRiffSave", [] {
    struct Tiny : Plugin::AviFileSave {
      std::shared_ptr<Plugin::OutputFile> createOutputFile() override {
        auto file = std::dynamic_pointer_cast<Plugin::AviFileSaveFile>(AviFileSave::createOutputFile());
        file->riffLimit = 1;
        return file;
      }
    };
    return std::make_shared<Tiny>();
  });
  const auto path = dir_ / "huge.avi";
  exportTo(static_cast<std::int32_t>(output().getPlugins().size()) - 1, path);
  EXPECT_EQ(output().getLastResult(), OutputService::Result::Failed);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(ui_.notices.empty());
  bool shown = false;
  for (const auto& entry : log_.entries())
    shown |= entry.message.find("exceeded super index entry max.") != std::string::npos;
  EXPECT_TRUE(shown);
}

// The file-size limit is met, or the disk is full, before any of the new
// files is complete (the smallest, a PNG of 16 × 16 pixels, takes more than
// 64 bytes): every file that was there stays, nothing of the export is left
// beside them, and one box names the file that failed and the cause in
// words, and says that the files that were there are unchanged.
TEST_F(AviOutputTest, AnOutputThatFailsPartWayKeepsThePreviousFilesAndSaysWhy) {
  makeScene(3, 16, 16);
  ui_.answer = true;  // the sequence asks before it overwrites
  struct Case {
    std::int32_t plugin;
    const char* chosen;
    std::vector<std::string> written;
    const char* failed;  // the file the box names below the export's path, if another
  };
  const Case cases[] = {{0, "out.avi", {"out.avi"}, nullptr},
                        {1, "still.png", {"still.png"}, nullptr},
                        {2, "still.jpg", {"still.jpg"}, nullptr},
                        {3, "shot.png", {"shot0.png", "shot1.png", "shot2.png"}, "shot0.png"}};
  bool mounted = true;
  for (const bool fullDisk : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.chosen) + (fullDisk ? " on a full disk" : " past the file-size limit"));
      std::optional<TestSupport::FullDisk> disk;
      std::optional<TestSupport::TempDir> dir;
      if (fullDisk) {
        disk.emplace();
        mounted = disk->mounted();
        if (!mounted) break;
      } else {
        dir.emplace();
      }
      const std::filesystem::path folder = fullDisk ? disk->path() : dir->path();
      for (const std::string& name : c.written) TestSupport::writeFile(folder / name, "previous " + name);
      log_.clear();
      if (fullDisk) {
        disk->fill();
        exportTo(c.plugin, folder / c.chosen);
      } else {
        TestSupport::FileSizeLimit limit(64);
        exportTo(c.plugin, folder / c.chosen);
      }
      EXPECT_EQ(output().getLastResult(), OutputService::Result::Failed);
      std::size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().filename() != "filler" ? 1 : 0;
      EXPECT_EQ(files, c.written.size()) << "no partial file beside them";
      for (const std::string& name : c.written) EXPECT_EQ(TestSupport::readFile(folder / name), "previous " + name);
      const std::wstring cause = fullDisk ? L"There is not enough space on the disk."
                                          : L"The file size exceeds the limit allowed and cannot be saved.";
      const std::wstring failed = c.failed != nullptr ? (folder / c.failed).wstring() + L"\n" : L"";
      EXPECT_EQ(errorBoxes(), std::vector<std::wstring>{L"ファイル出力に失敗しました\n" + (folder / c.chosen).wstring() +
                                                        L"\n\n" + failed + cause +
                                                        L"\n\n出力先にあったファイルは変更されていません"});
    }
  }
  if (!mounted) GTEST_SKIP() << "no file system can be mounted here; the file-size limit was tested";
}

TEST_F(AviOutputTest, AFolderInTheWayFailsTheOutputAndIsKept) {
  makeScene(4, 16, 16);
  ui_.answer = true;
  struct Case {
    std::int32_t plugin;
    const char* chosen;
    const char* written;
  };
  for (const Case& c : {Case{0, "busy.avi", "busy.avi"}, Case{1, "busy.png", "busy.png"},
                        Case{2, "busy.jpg", "busy.jpg"}, Case{3, "shot.png", "shot0.png"}}) {
    SCOPED_TRACE(c.chosen);
    const auto written = dir_ / c.written;
    std::filesystem::create_directory(written);
    TestSupport::writeFile(written / "inside", "kept");
    log_.clear();
    exportTo(c.plugin, dir_ / c.chosen);
    EXPECT_EQ(output().getLastResult(), OutputService::Result::Failed);
    EXPECT_EQ(TestSupport::readFile(written / "inside"), "kept");
    // The box names the folder as what it is.
    const std::wstring named = c.plugin == 3 ? written.wstring() + L"\n" : L"";
    EXPECT_EQ(errorBoxes(), std::vector<std::wstring>{L"ファイル出力に失敗しました\n" + (dir_ / c.chosen).wstring() +
                                                      L"\n\n" + named + L"通常のファイルではありません\n\n"
                                                      L"出力先にあったファイルは変更されていません"});
    std::filesystem::remove_all(written);
  }
}

TEST_F(AviOutputTest, ChoosingStartsAnOutputOnlyWithAPath) {
  makeScene(2, 8, 8);
  EXPECT_THROW(output().outputFile(99), std::exception);
  output().outputFile(0);  // the dialog is cancelled
  EXPECT_EQ(ui_.dialogs, 1);
  EXPECT_FALSE(output().getRunningOutput());
  EXPECT_TRUE(Plugin::isUserInterfaceEnabled());
  EXPECT_TRUE(ui_.menus.empty());
  EXPECT_EQ(ui_.dialogTitle, L"AVIファイル出力");
  EXPECT_EQ(ui_.dialogFilter, std::wstring(L"AVI File (*.avi)\0*.avi\0", 23));
  EXPECT_EQ(ui_.dialogPlugin, output().getPlugins().at(0).get());
  EXPECT_EQ(ui_.dialogFlags, std::make_pair(true, true));
  EXPECT_EQ(output().getPlugins().at(0)->getSettingText(), L"Video: RGB24bit / Audio: PCM16bit");
}

// The save dialog starts where the user works, never in a folder that
// some other dialog left behind (the hidden backups): in the home folder
// for a project without a file, in the project's folder, and after an
// export in that export's folder.
TEST_F(AviOutputTest, TheSaveDialogStartsInTheProjectsOrTheLastOutputsFolder) {
  makeScene(2, 8, 8);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  edit().project.path.clear();
  output().outputFile(0);
  EXPECT_EQ(ui_.dialogFolder, System::toWide(home));

  std::filesystem::create_directories(dir_ / "work");
  std::filesystem::create_directories(dir_ / "out");
  edit().project.path = (dir_ / "work" / "film.tvp2").wstring();
  output().outputFile(0);
  EXPECT_EQ(ui_.dialogFolder, (dir_ / "work").wstring());

  exportTo(0, dir_ / "out" / "first.avi");
  output().outputFile(0);
  EXPECT_EQ(ui_.dialogFolder, (dir_ / "out").wstring());
}

TEST(OutputProgressTest, TheTextShowsRemainingTimeAndSpeedAfterFifteenSeconds) {
  struct Case {
    std::int32_t done, total;
    std::uint64_t elapsed;
    const wchar_t* text;
  };
  const Case cases[] = {
      {50, 300, 10000, L"16.67% (50/300)"},
      {100, 300, 20000, L"33.33% (100/300) | RemainingTime 00:00:40 (5.00fps)"},
      {14, 300, 20000, L"4.67% (14/300)"},
      {0, 0, 0, L"0.00% (0/0)"},
      {30, 100000, 15000, L"0.03% (30/100000) | RemainingTime 13:53:05 (2.00fps)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.done);
    EXPECT_EQ(OutputService::formatProgress(c.done, c.total, c.elapsed), c.text);
  }
}

TEST_F(AviOutputTest, TheRangeIsTheSelectionWithinTheScene) {
  makeScene(30);
  struct Case {
    const char* label;
    std::int32_t selectStart, selectEnd;
    std::int32_t start, count;
  };
  const Case cases[] = {
      {"selection", 10, 19, 10, 10},
      {"selection end beyond the last frame", 25, 100, 25, 5},
      {"no selection", -1, 19, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    edit().getCurrentScene()->selectStartFrame = c.selectStart;
    edit().getCurrentScene()->selectEndFrame = c.selectEnd;
    Plugin::AviFileSaveFile file(aviSaver(), (dir_ / "range.avi").wstring());
    EXPECT_EQ(file.startFrame, c.start);
    EXPECT_EQ(file.frameCount, c.count);
    EXPECT_EQ(file.audioStart, c.start * 1600);
    EXPECT_EQ(file.audioCount, c.count * 1600);
  }
  // A range of samples that starts inside a frame's block, cut where the
  // scene ends.
  edit().getCurrentScene()->selectStartFrame = -1;
  Plugin::AviFileSaveFile file(aviSaver(), (dir_ / "range.avi").wstring());
  Media::RawAudioBuffer range;
  file.getAudioRange(28 * 1600 + 100, 5000, 3, range);
  ASSERT_EQ(range.samples, 2u * 1600 - 100);
  const std::vector<float> last = renderedLeft(29);
  float sample = 0;
  std::memcpy(&sample, range.bytes.data() + (1600 + 7 - 100) * 8, 4);
  EXPECT_FLOAT_EQ(sample, last[7]);
  file.setFrameBufferSize(0);
  EXPECT_EQ(file.frameBufferCount, 1);

  // With room for 8 frames a fetch orders the 4 after it, never beyond the
  // scene; a get without a loader finds only frames already ordered.
  file.setFrameBufferSize(8);
  const auto ordered = [&](std::int32_t frame) {
    return output().frameCache.get(Plugin::FrameKey{frame, Media::kImageBgrx8}, {}) != nullptr;
  };
  ASSERT_TRUE(file.getVideoFrame(3, Media::kImageBgrx8, true));
  for (std::int32_t frame = 4; frame <= 7; ++frame) EXPECT_TRUE(ordered(frame)) << frame;
  EXPECT_FALSE(ordered(8));
  ASSERT_TRUE(file.getVideoFrame(28, Media::kImageBgrx8, true));
  EXPECT_TRUE(ordered(29));
  EXPECT_FALSE(ordered(30));
}

// A renderer that hands each frame over at once, then stays inside its flush
// a while, as a busy machine may: what an output file ordered must not still
// be inside it once the file is gone, for the renderer may go next.
class LingeringRender final : public Plugin::OutputRender {
 public:
  void requestFrame(std::int32_t, std::uint32_t, bool, ImageDone done, Stopped) override {
    done(std::make_shared<Media::ImageBuffer>());
  }
  void requestAudio(std::int32_t, AudioDone, Stopped) override {}
  void flushVideo() override {
    ++inside;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --inside;
  }
  void flushAudio() override {}
  std::atomic<int> inside{0};
};

TEST_F(AviOutputTest, AFilesLookAheadLoadsEndBeforeTheFileGoes) {
  makeScene(30);
  LingeringRender render;
  System::Installer installed(Plugin::neighbours().outputRender, static_cast<Plugin::OutputRender*>(&render));
  for (int round = 0; round < 3; ++round) {
    {
      Plugin::AviFileSaveFile file(aviSaver(), (dir_ / "ahead.avi").wstring());
      file.setFrameBufferSize(8);
      ASSERT_TRUE(file.getVideoFrame(round * 8, Media::kImageBgrx8, true));
    }
    EXPECT_EQ(render.inside.load(), 0) << round;
  }
}

}  // namespace
}  // namespace OutputTesting
