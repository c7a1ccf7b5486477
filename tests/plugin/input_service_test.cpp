// The input service: track names, the choice of readers by extension and
// priority, the open-file cache and reader registration.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cache/neighbours.h"
#include "effect/neighbours.h"
#include "media/image_service.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "plugin_fixture.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/text.h"
#include "system/setting_service.h"

namespace PluginTest {
namespace {

using Plugin::InputFile;
using Plugin::InputPlugin;
using Plugin::InputService;

std::vector<std::string> g_calls;
std::vector<std::wstring> g_errors;

// A reader of ".fak" files that succeeds or declines as told; its files
// carry the media it reads.
class FakeReader : public InputPlugin {
 public:
  FakeReader(const wchar_t* name, bool reads, std::int32_t media = kReadsVideo | kReadsAudio)
      : InputPlugin(name, makeFileFilter({L"Fake (*.fak)", L"*.fak"}), L"", media), reads_(reads), media_(media) {}
  std::shared_ptr<InputFile> createInputFile(const std::wstring&, std::int32_t track) override {
    g_calls.push_back(System::toUtf8(getName()) + ":" + std::to_string(track));
    if (!reads_) return nullptr;
    auto file = std::make_shared<InputFile>();
    if ((media_ & kReadsVideo) != 0) file->flags |= InputFile::kVideo;
    if ((media_ & kReadsAudio) != 0) file->flags |= InputFile::kAudio;
    file->frameCount = 100;
    return file;
  }

 private:
  bool reads_;
  std::int32_t media_;
};

class InputServiceTest : public FileTest {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_errors.clear();
    installed_.install(System::neighbours().showError, [](const std::wstring& text) { g_errors.push_back(text); });
  }
  void TearDown() override { installed_.remove(); }

  std::wstring pcmWav(const std::string& name) {
    return write(name, buildWav(waveFormat(1, 1, 8000, 16), pcm16(std::vector<std::int16_t>(8000, 5))));
  }

  std::wstring soundOnlyAvi(const std::string& name) {
    AviStream sound;
    sound.video = false;
    sound.format = waveFormat(1, 1, 8000, 16);
    sound.rate = 8000;
    sound.sampleSize = 2;
    sound.length = 2;
    sound.chunks.push_back({pcm16({1, 2}), true});
    return write(name, buildAvi({sound}));
  }

  TestSupport::FolderVariables folders_;
  System::ServiceReference<Media::ImageService> images_;
  System::Installer installed_;
};

TEST_F(InputServiceTest, MultiTrackNames) {
  EXPECT_EQ(InputService::MakeMultiTrackFileName(L"/a.avi", 0), L"/a.avi");
  EXPECT_EQ(InputService::MakeMultiTrackFileName(L"/a.avi", 1), L":1/a.avi");
  EXPECT_EQ(InputService::MakeMultiTrackFileName(L"/a.avi", 10), L"::/a.avi");
  EXPECT_EQ(InputService::MakeMultiTrackFileName(L"/a.avi", 50), L":b/a.avi");
  EXPECT_NE(TestSupport::exceptionText([] { InputService::MakeMultiTrackFileName(L"/a.avi", 51); })
                .find("invalid track index"),
            std::string::npos);
}

TEST_F(InputServiceTest, BuiltInReadersAndTheirTables) {
  InputService service;
  ASSERT_EQ(service.getPlugins().size(), 4u);
  EXPECT_EQ(service.getPlugins()[0]->getName(), L"Uncompressed Image File Reader");
  EXPECT_EQ(service.getPlugins()[3]->getName(), L"Wave File Reader");
  EXPECT_EQ(service.getPlugins()[2]->priority, 2);
  const auto& bmp = service.getVideoTable().at(L"bmp");
  ASSERT_EQ(bmp.size(), 2u);
  EXPECT_EQ(bmp[0]->getName(), L"Uncompressed Image File Reader");
  EXPECT_EQ(service.getAudioTable().count(L"wav"), 1u);
  EXPECT_EQ(service.getVideoTable().count(L"wav"), 0u);
  EXPECT_EQ(service.getAudioTable().count(L"avi"), 1u);
  EXPECT_EQ(service.getImageTable().count(L"png"), 1u);
  EXPECT_EQ(service.getAudioFilter(), std::wstring(L"AudioFile (*.avi;*.wav)\0*.avi;*.wav\0", 36));
  // The effect framework sees the tables.
  ASSERT_NE(Effect::neighbours().files, nullptr);
  EXPECT_TRUE(Effect::neighbours().files->isVideoExtension(L"tga"));
  EXPECT_FALSE(Effect::neighbours().files->isVideoExtension(L"wav"));
  const auto info = Effect::neighbours().files->openAnyType(pcmWav("x.wav"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->flags, 2u);
}

TEST_F(InputServiceTest, CachesReadThroughTheService) {
  InputService service;
  Cache::InputServices* input = Cache::neighbours().input;
  ASSERT_NE(input, nullptr);
  const auto sound = input->getInputFile(pcmWav("c.wav"), Cache::InputServices::Audio);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->getAudioRate(), 8000);
  EXPECT_EQ(sound->getAudioSamples(), 8000);
  const auto block = sound->readAudio(0);
  ASSERT_TRUE(block);
  EXPECT_FLOAT_EQ(block->getChannel(0)[10] * 32768.0f, 5.0f);
  EXPECT_FALSE(input->getInputFile(pcmWav("d.wav"), Cache::InputServices::Video));
  // A frame that cannot be read is missing, not an error.
  const std::string bmp = buildBmp(4, 4, 24, patternRows(4, 4, 0, 3));
  const auto image = input->getInputFile(write("cut.bmp", bmp.substr(0, bmp.size() - 8)), Cache::InputServices::Video);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->getFrameCount(), 1);
  EXPECT_FALSE(image->readVideo(0));
}

TEST_F(InputServiceTest, OpenFileErrors) {
  InputService service;
  const std::wstring wav = pcmWav("a.wav");
  const auto text = [&](const std::wstring& path, std::int32_t kind) {
    return TestSupport::exceptionText([&] { service.openFile(path, kind); });
  };
  EXPECT_NE(text(L":c" + wav, 2).find("invalid track index."), std::string::npos);
  EXPECT_NE(text(write("a.xyz", "x"), 1).find("not supported file."), std::string::npos);
  EXPECT_NE(text(wav, 1).find("not supported file."), std::string::npos);
  EXPECT_NE(text(write("b.wav", "junk"), 2).find("can not open file."), std::string::npos);
  const auto bmp = write("c.bmp", buildBmp(1, 1, 24, {"abc"}));
  EXPECT_NE(text(bmp, 2).find("not supported file."), std::string::npos);
  const std::string noVideo = text(soundOnlyAvi("d.avi"), 1);
  EXPECT_NE(noVideo.find("file is no video."), std::string::npos) << noVideo;
  const auto opened = service.openFile(L":3" + wav, 2);
  EXPECT_EQ(opened->plugin, service.getPlugins()[3].get());
}

// A pipe named as a medium is no medium: opening it would wait for a
// writer on the thread that asked (the render thread, or the interface
// when a file is chosen), holding every other medium meanwhile.
TEST_F(InputServiceTest, APipeNamedAsAMediumIsRefusedAtOnce) {
  InputService service;
  struct Case {
    const char* name;
    std::int32_t kind;
  };
  for (const Case& c : {Case{"movie.avi", InputService::kVideo}, Case{"movie.avi", InputService::kAudio},
                        Case{"sound.wav", InputService::kAudio}, Case{"still.tga", InputService::kVideo},
                        Case{"still.png", InputService::kVideo}}) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path pipe = dir_ / c.name;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto refusal = std::async(std::launch::async, [&] {
      return std::pair{service.getInputFile(pipe.wstring(), c.kind) == nullptr,
                       service.describeOpenFailure(pipe.wstring(), c.kind)};
    });
    const bool answered = refusal.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!answered) {
      // Lets a reader stuck in its open go on to the end of the pipe.
      const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
      ::close(writer);
    }
    EXPECT_TRUE(answered) << "the open waited for a writer";
    const auto [refused, why] = refusal.get();
    EXPECT_TRUE(refused);
    EXPECT_EQ(why, pipe.wstring() + L"\n通常のファイルではありません");
    std::filesystem::remove(pipe);
  }
}

// Why a file does not open is told with the file, in words for the user,
// and the error line it logs (the one the log file keeps) says it too.
TEST_F(InputServiceTest, AFileThatDoesNotOpenIsToldWhy) {
  InputService service;
  const std::wstring wav = pcmWav("a.wav");
  // ffmpeg writes TGA files run-length compressed unless told otherwise.
  const auto tga = dir_ / "rle.tga";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=4x4", "-frames:v", "1", tga.string()});
  struct Case {
    std::wstring path;
    std::int32_t kind;
    std::wstring reason;  // empty: it opens
  };
  const Case cases[] = {
      {tga.wstring(), InputService::kVideo, L"RLE圧縮のTGAファイルには対応していません"},
      {write("grey.tga", std::string("\0\0\3", 3) + std::string(9, '\0') + std::string("\4\0\4\0\x08\0", 6)), InputService::kVideo,
       L"非圧縮の24ビットか32ビットのTGAファイルのみに対応しています"},
      {(dir_ / "gone.png").wstring(), InputService::kVideo, L"指定のファイルが存在しません"},
      {dir_.path().wstring() + L"/folder.avi", InputService::kVideo, L"通常のファイルではありません"},
      {write("notes.xyz", "x"), 0, L"この種類のファイルを読み込めるプラグインがありません"},
      {write("junk.wav", "junk"), InputService::kAudio, L"ファイルの形式に対応していないか、ファイルが壊れています"},
      {wav, InputService::kVideo, L"この種類のファイルを読み込めるプラグインがありません"},
      {soundOnlyAvi("sound.avi"), InputService::kVideo, L"映像が含まれていません"},
      {wav, 0, L""},
      {wav, InputService::kAudio, L""},
  };
  std::filesystem::create_directory(dir_ / "folder.avi");
  for (const Case& c : cases) {
    SCOPED_TRACE(System::toUtf8(c.path));
    SCOPED_TRACE(c.kind);
    TestSupport::LogCapture log;
    EXPECT_EQ(service.describeOpenFailure(c.path, c.kind), c.reason.empty() ? L"" : c.path + L"\n" + c.reason);
    if (c.reason.empty()) continue;
    const std::string named = System::toUtf8(c.path) + " : " + System::toUtf8(c.reason);
    const auto errors = log.ofType("ERROR");
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const auto& e) {
      return e.message.find("Plugin::InputService::openFile") != std::string::npos &&
             e.message.find(named) != std::string::npos;
    })) << (errors.empty() ? std::string("no error logged") : errors.back().message);
  }
}

// A failure is remembered with its file: asked again while the file is as
// it was, the file is neither opened nor decoded (nor logged) again; once
// it changes it is tried again, so a file put right reads at once.
TEST_F(InputServiceTest, AFailureLastsWhileItsFileIsAsItWas) {
  InputService service;
  Cache::InputServices* caches = Cache::neighbours().input;
  ASSERT_NE(caches, nullptr);
  const std::string bmp = buildBmp(4, 4, 24, patternRows(4, 4, 0, 3));
  const std::string wav = buildWav(waveFormat(1, 1, 8000, 16), pcm16(std::vector<std::int16_t>(8000, 5)));
  struct Case {
    const char* name;
    std::string broken;  // empty: no file
    std::string right;
    std::int32_t kind;
  };
  const Case cases[] = {
      {"gone.bmp", "", bmp, Cache::InputServices::Video},
      {"junk.wav", "junk", wav, Cache::InputServices::Audio},
      // Opens, but its pixels are cut short.
      {"cut.bmp", bmp.substr(0, bmp.size() - 8), bmp, Cache::InputServices::Video},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir_ / c.name;
    if (!c.broken.empty()) TestSupport::writeFile(path, c.broken);
    const auto read = [&] {
      const auto file = caches->getInputFile(path.wstring(), c.kind);
      if (!file) return false;
      return c.kind == Cache::InputServices::Audio ? file->readAudio(0) != nullptr : file->readVideo(0) != nullptr;
    };
    TestSupport::LogCapture log;
    EXPECT_FALSE(read());
    const std::size_t logged = log.entries().size();
    EXPECT_GT(logged, 0u);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(read());
    EXPECT_EQ(log.entries().size(), logged) << "tried again";
    TestSupport::writeFile(path, c.right);
    EXPECT_TRUE(read());
  }
}

// A sound file dropped is tried only as sound: tried as a picture first, it
// logged an error and then opened.
TEST_F(InputServiceTest, AFileIsTriedOnlyAsTheKindsOfItsReaders) {
  InputService service;
  Effect::MediaFileServices* files = Effect::neighbours().files;
  ASSERT_NE(files, nullptr);
  TestSupport::LogCapture log;
  const auto wav = files->openAnyType(pcmWav("tone.wav"));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->flags, 2u);
  const auto bmp = files->openAnyType(write("still.bmp", buildBmp(2, 2, 24, patternRows(2, 2, 0, 3))));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->flags, 1u);
  EXPECT_TRUE(log.ofType("ERROR").empty()) << log.ofType("ERROR").front().message;
  EXPECT_FALSE(files->openAnyType(write("notes.xyz", "x")));
}

TEST_F(InputServiceTest, StillImagesAreOpenedButNotKept) {
  InputService service;
  const std::wstring png = write("a.png", "");
  std::filesystem::remove(png);
  const auto rows = patternRows(2, 2, 0, 3);
  const std::wstring bmpPath = write("a.bmp", buildBmp(2, 2, 24, rows));
  EXPECT_FALSE(service.getInputFile(bmpPath, InputService::kAudio));
  EXPECT_TRUE(service.getInputFile(bmpPath, InputService::kVideo));
  EXPECT_EQ(service.getCachedFileCount(), 0u);
  EXPECT_FALSE(service.getInputFile(L"", InputService::kVideo));
  EXPECT_FALSE(service.getInputFile(bmpPath, 3));
}

TEST_F(InputServiceTest, CacheKeepsTheMostRecentlyUsedFiles) {
  InputService service;
  ASSERT_EQ(service.fileHandleMax, 20);
  std::vector<std::wstring> paths;
  for (int i = 0; i < 21; ++i) paths.push_back(pcmWav(std::string("s").append(std::to_string(i)).append(".wav")));
  const auto first = service.getInputFile(paths[0], InputService::kAudio);
  ASSERT_TRUE(first);
  for (int i = 1; i < 20; ++i) service.getInputFile(paths[static_cast<std::size_t>(i)], InputService::kAudio);
  // Looking the first file up again moves it to the front.
  EXPECT_EQ(service.getInputFile(paths[0], InputService::kAudio), first);
  service.getInputFile(paths[20], InputService::kAudio);
  EXPECT_EQ(service.getCachedFileCount(), 20u);
  EXPECT_EQ(service.getInputFile(paths[0], InputService::kAudio), first);
  // The least recently used one, the second, was closed.
  const auto second = service.getInputFile(paths[1], InputService::kAudio);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(service.getCachedFileCount(), 20u);
  // A track prefix is another file.
  EXPECT_NE(service.getInputFile(L":1" + paths[0], InputService::kAudio), first);
  service.clearInputFileCache();
  EXPECT_EQ(service.getCachedFileCount(), 0u);
  EXPECT_NE(service.getInputFile(paths[0], InputService::kAudio), first);
}

TEST_F(InputServiceTest, AFileOpenedForItsSoundStillGivesItsPictures) {
  InputService service;
  service.registerPlugin("FakeReader", [] { return std::make_shared<FakeReader>(L"sound", true, InputPlugin::kReadsAudio); });
  service.registerPlugin("FakeReader", [] { return std::make_shared<FakeReader>(L"picture", true, InputPlugin::kReadsVideo); });
  service.updateExtTypeList();
  const std::wstring path = write("both.fak", "");
  const auto sound = service.getInputFile(path, InputService::kAudio);
  ASSERT_TRUE(sound);
  const auto picture = service.getInputFile(path, InputService::kVideo);
  ASSERT_TRUE(picture);
  EXPECT_NE(picture, sound);
  // Each kind is kept and found again.
  EXPECT_EQ(service.getInputFile(path, InputService::kAudio), sound);
  EXPECT_EQ(service.getInputFile(path, InputService::kVideo), picture);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"sound:0", "picture:0"}));
}

TEST_F(InputServiceTest, ReadersOfAnExtensionAreTriedByPriority) {
  InputService service;
  service.registerPlugin("FakeReader", [] { return std::make_shared<FakeReader>(L"five", false); });
  service.registerPlugin("FakeReader", [] { return std::make_shared<FakeReader>(L"two", true); });
  service.getPlugins()[4]->priority = 5;
  service.getPlugins()[5]->priority = 2;
  service.updateExtTypeList();
  const std::wstring path = write("a.fak", "");
  EXPECT_TRUE(service.openFile(L":2" + path, 1));
  EXPECT_EQ(g_calls, std::vector<std::string>{"two:2"});

  g_calls.clear();
  for (const auto& plugin : service.getPlugins()) {
    if (plugin->getName() == L"five") plugin->priority = 1;
    if (plugin->getName() == L"two") plugin->priority = 9;
  }
  service.updateExtTypeList();
  EXPECT_TRUE(service.openFile(path, 1));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"five:0", "two:0"}));
}

TEST_F(InputServiceTest, ExtensionOverride) {
  FakeReader reader(L"fake", true);
  EXPECT_EQ(reader.getExtList(), std::vector<std::wstring>{L"fak"});
  reader.setExtText(L"mov,MP4");
  EXPECT_EQ(reader.getExtList(), (std::vector<std::wstring>{L"mov", L"MP4"}));
  reader.setExtText(L"fak");
  EXPECT_TRUE(reader.extText.empty());

  InputService service;
  service.registerPlugin("FakeReader", [] { return std::make_shared<FakeReader>(L"fake", true); });
  service.getPlugins().back()->setExtText(L"mov,MP4");
  service.updateExtTypeList();
  EXPECT_EQ(service.getVideoTable().count(L"fak"), 0u);
  EXPECT_EQ(service.getVideoTable().count(L"mov"), 1u);
  EXPECT_TRUE(service.openFile(write("clip.mp4", ""), 1));
}

// The settings dialog rebuilds the tables on the user-interface thread
// while cache loaders open files on theirs.
TEST_F(InputServiceTest, FilesOpenWhileTheReadersAreSortedAgain) {
  InputService service;
  const std::wstring wav = pcmWav("tone.wav");
  std::atomic<bool> stop{false};
  std::atomic<int> opened{0}, missing{0};
  std::thread loader([&] {
    while (!stop) {
      service.clearInputFileCache();
      ++(service.getInputFile(wav, InputService::kAudio) ? opened : missing);
    }
  });
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (opened + missing < 200 && std::chrono::steady_clock::now() < bound) service.updateExtTypeList();
  stop = true;
  loader.join();
  EXPECT_GE(opened.load(), 200);
  EXPECT_EQ(missing.load(), 0);
}

// A dropped model becomes a model object only when it loads.
TEST_F(InputServiceTest, ModelFilesAreThoseThatLoad) {
  InputService service;
  Effect::MediaFileServices* files = Effect::neighbours().files;
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(files->canLoadModel(write("cube.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n")));
  EXPECT_FALSE(files->canLoadModel(L"/nowhere/missing.obj"));
  EXPECT_FALSE(files->canLoadModel(write("cube.txt", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n")));
}

TEST_F(InputServiceTest, FailedRegistrationIsReportedAndUsesNoPriority) {
  InputService service;
  service.registerPlugin("Broken", []() -> std::shared_ptr<InputPlugin> { throw std::runtime_error("broken reader"); });
  service.registerPlugin("FakeReader", [] { return std::make_shared<FakeReader>(L"next", true); });
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0].rfind(L"failed to register input plugin. [Broken]\n\nbroken reader", 0), 0u)
      << System::toUtf8(g_errors[0]);
  EXPECT_EQ(service.getPlugins().back()->priority, 4);
}

TEST_F(InputServiceTest, ReaderSectionsGoToTheMainIniFile) {
  for (const char* name : {"system.conf", "style.conf", "effect.conf"})
    std::filesystem::copy_file(std::filesystem::path(TAVREN_DATA_DIR) / name, folders_.install() / name);
  System::ServiceReference<Setting::SettingService> settings;
  {
    InputService service;
    service.getPlugins()[0]->priority = 7;
    service.getPlugins()[3]->setExtText(L"wav,wave");
  }
  {
    InputService service;
    EXPECT_EQ(service.getPlugins().back()->getName(), L"Uncompressed Image File Reader");
    EXPECT_EQ(service.getAudioTable().count(L"wave"), 1u);
  }
  System::IniFile* ini = Setting::getMainIniFile();
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(ini->getSection("Input.Uncompressed Image File Reader").getValue("priority").text, "7");
  EXPECT_EQ(ini->getSection("Input").getValue("FileHandleMax").text, "20");
}

TEST_F(InputServiceTest, TrustedModulesOfThePluginFolderAreRegistered) {
  const auto folder = folders_.appData() / "Plugin";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(TEST_MODULE_PLAIN, folder / "reader.tvi2");
  std::filesystem::copy_file(TEST_MODULE_BADTABLE, folder / "broken.tvi2");
  TestSupport::writeFile(folder / "untrusted.tvi2", "");
  TestSupport::writeFile(folders_.appData() / "module.ini",
                         "[reader.tvi2]\r\ntrust=1\r\n[broken.tvi2]\r\ntrust=1\r\n");
  System::ServiceReference<Plugin::TrustModuleService> trust;
  InputService service;
  ASSERT_EQ(service.getPlugins().size(), 5u);
  EXPECT_EQ(service.getPlugins()[4]->getName(), L"Test Reader");
  EXPECT_EQ(service.getVideoTable().at(L"tst2").size(), 1u);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find(L"[Plugin::ExternalInputPlugin]"), std::wstring::npos);
  const auto file = service.getInputFile(write("clip.tst", ""), InputService::kVideo);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->frameCount, 10);
}

}  // namespace
}  // namespace PluginTest
