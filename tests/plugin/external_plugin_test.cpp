// External input plugin modules, loaded from the test modules built beside
// this program.
#include <thread>

#include "platform/os/module.h"
#include "plugin/external_input_plugin.h"
#include "plugin_fixture.h"
#include "system/text.h"

namespace PluginTest {
namespace {

using Plugin::ExternalInputPlugin;
using Plugin::InputFile;

int moduleCounter(const char* modulePath, const char* name) {
  // Loading the same path again reaches the instance the plugin loaded.
  Platform::ModuleHandle module = Platform::loadLibrary(modulePath);
  auto counter = reinterpret_cast<int (*)()>(Platform::getProcAddress(module, name));
  const int value = counter != nullptr ? counter() : -1;
  Platform::freeLibrary(module);
  return value;
}

std::wstring wide(const char* path) { return System::toWide(path); }

TEST(ExternalPluginTest, TableDescribesThePlugin) {
  ExternalInputPlugin plugin(wide(TEST_MODULE_PLAIN));
  EXPECT_EQ(plugin.getName(), L"Test Reader");
  EXPECT_EQ(plugin.getInformation(), L"test module 1.0");
  EXPECT_EQ(plugin.getFileFilter(), std::wstring(L"Test (*.tst)\0*.tst;*.tst2\0", 26));
  EXPECT_EQ(plugin.getExtList(), (std::vector<std::wstring>{L"tst", L"tst2"}));
  EXPECT_EQ(plugin.getFlags(), Plugin::InputPlugin::kReadsVideo | Plugin::InputPlugin::kReadsAudio |
                                   Plugin::InputPlugin::kHasSetting);
  plugin.showSetting(nullptr);
  EXPECT_EQ(moduleCounter(TEST_MODULE_PLAIN, "TestConfigCalls"), 1);
}

TEST(ExternalPluginTest, FramesAndAudioComeFromTheModule) {
  ExternalInputPlugin plugin(wide(TEST_MODULE_PLAIN));
  auto file = plugin.createInputFile(L"/media/clip.tst", 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->flags, InputFile::kVideo | InputFile::kAudio | InputFile::kMultiTrack);
  EXPECT_EQ(file->frameCount, 10);
  EXPECT_EQ(file->pixelFormat, Media::kImageBgrx8);
  EXPECT_EQ(file->width, 8);
  EXPECT_EQ(file->height, 4);
  EXPECT_EQ(file->samplingRate, 8000);
  EXPECT_EQ(file->audioSampleCount, 16000);
  const auto image = file->readVideo(6);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixel(*image, 3, 2), std::string("\x06\x00\x07\x00", 4));
  // Block 1 starts at sample 8000; the module writes up to 12000.
  const auto block = file->readAudio(1);
  ASSERT_TRUE(block);
  EXPECT_FLOAT_EQ(block->getChannel(0)[5] * 32768.0f, 8005.0f);
  EXPECT_EQ(block->getChannel(0)[4000], 0.0f);
  EXPECT_EQ(file->timeToFrame(0.2), 6);
  file.reset();
  EXPECT_EQ(moduleCounter(TEST_MODULE_PLAIN, "TestOpenHandles"), 0);
}

TEST(ExternalPluginTest, TrackSelection) {
  ExternalInputPlugin plugin(wide(TEST_MODULE_PLAIN));
  auto file = plugin.createInputFile(L"/media/tracks3.tst", 7);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->videoTrackCount, 3);
  EXPECT_EQ(file->audioTrackCount, 2);
  // Track 7 selects the last video track, 2.
  EXPECT_EQ(static_cast<int>(file->readVideo(0)->row(0)[1]), 2);
}

TEST(ExternalPluginTest, FilesTheBridgeCannotUseDoNotOpen) {
  ExternalInputPlugin plugin(wide(TEST_MODULE_PLAIN));
  for (const wchar_t* path : {L"/m/badtrack.tst", L"/m/pal8.tst", L"/m/mp3.tst", L"/m/null.tst"}) {
    EXPECT_FALSE(plugin.createInputFile(path, 0)) << System::toUtf8(path);
  }
  // Each handle the module did open is closed again.
  EXPECT_EQ(moduleCounter(TEST_MODULE_PLAIN, "TestOpenHandles"), 0);
}

TEST(ExternalPluginTest, ModuleTimeToFrameIsUsedWhenTheFileSaysSo) {
  ExternalInputPlugin plugin(wide(TEST_MODULE_PLAIN));
  auto file = plugin.createInputFile(L"/m/time.tst", 0);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->flags & InputFile::kTimeToFrame);
  EXPECT_EQ(file->timeToFrame(0.5), 1277);
}

TEST(ExternalPluginTest, FaultInsideTheModuleBecomesAnException) {
  TestSupport::LogCapture log;
  ExternalInputPlugin plugin(wide(TEST_MODULE_PLAIN));
  auto file = plugin.createInputFile(L"/m/crash.tst", 0);
  ASSERT_TRUE(file);
  const std::string text = TestSupport::exceptionText([&] { file->readVideo(0); });
  EXPECT_NE(text.find("table.func_read_video() structured exception"), std::string::npos) << text;
  EXPECT_NE(text.find("[Plugin]\ntest module 1.0"), std::string::npos) << text;
  bool logged = false;
  for (const auto& e : log.ofType("ERROR")) logged = logged || e.message.find("Plugin: test module 1.0") != std::string::npos;
  EXPECT_TRUE(logged);
  // The process goes on, and so does the plugin.
  EXPECT_TRUE(plugin.createInputFile(L"/m/fine.tst", 0)->readVideo(1));
}

TEST(ExternalPluginTest, ModulesThatCannotBeLoadedThrowFromTheConstructor) {
  const std::string missing = TestSupport::exceptionText([] { ExternalInputPlugin plugin(L"/nowhere/x.tvi2"); });
  EXPECT_NE(missing.find("LoadLibrary"), std::string::npos) << missing;
  const std::string noExport = TestSupport::exceptionText([] { ExternalInputPlugin plugin(wide(TEST_MODULE_NOEXPORT)); });
  EXPECT_NE(noExport.find("GetProcAddress"), std::string::npos) << noExport;
  const std::string badTable =
      TestSupport::exceptionText([] { ExternalInputPlugin plugin(wide(TEST_MODULE_BADTABLE)); });
  EXPECT_NE(badTable.find("memcpy() structured exception"), std::string::npos) << badTable;
}

// A frame read on one thread and an audio read on another (each holds its
// own shared decode buffer) meet inside the module only when its table
// allows it.
int mostRunningTogether(ExternalInputPlugin& plugin, const char* modulePath) {
  auto a = plugin.createInputFile(L"/m/slow1.tst", 0);
  auto b = plugin.createInputFile(L"/m/slow2.tst", 0);
  EXPECT_TRUE(a && b);
  std::thread other([&] {
    for (int i = 0; i < 3; ++i) a->readVideo(i);
  });
  for (int i = 0; i < 3; ++i) b->readAudio(i);
  other.join();
  return moduleCounter(modulePath, "TestMostRunning");
}

TEST(ExternalPluginTest, CallsAreSerialisedUnlessTheTableSaysNot) {
  ExternalInputPlugin serial(wide(TEST_MODULE_PLAIN));
  EXPECT_EQ(mostRunningTogether(serial, TEST_MODULE_PLAIN), 1);
  ExternalInputPlugin concurrent(wide(TEST_MODULE_CONCURRENT));
  EXPECT_EQ(concurrent.getName(), L"Concurrent Reader");
  EXPECT_EQ(mostRunningTogether(concurrent, TEST_MODULE_CONCURRENT), 2);
}

}  // namespace
}  // namespace PluginTest
