// External output modules: the test module built beside this program
// exports a real scene through the callbacks, and what it received is
// compared with the renderer's frames and sound.
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "output_fixture.h"
#include "platform/ui/window.h"
#include "plugin/external_output_plugin.h"
#include "plugin/user_interface.h"
#include "system/text.h"

namespace OutputTesting {
namespace {

using Plugin::OutputService;

std::uint64_t fnv(const void* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ull) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

// The DIB bytes of a frame in a format, as the bridge hands them over.
std::uint64_t dibHash(const Media::ImageBuffer& image) {
  Media::BitmapInfoHeader header;
  Media::ImageBuffer::getBitmapInfoHeader(header, image.format, image.width, image.height);
  std::vector<std::uint8_t> bytes(header.biSizeImage);
  image.convertTo(header, bytes.data());
  return fnv(bytes.data(), bytes.size());
}

// The module's report: each line's first word to the rest of the line.
std::multimap<std::string, std::string> report(const std::filesystem::path& path) {
  std::multimap<std::string, std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    lines.emplace(line.substr(0, space), line.substr(space + 1));
  }
  return lines;
}

class ExternalOutputTest : public OutputTest {
 protected:
  std::int32_t registerModule() {
    output().registerPlugin("Plugin::ExternalOutputPlugin",
                            [] { return std::make_shared<Plugin::ExternalOutputPlugin>(System::toWide(TEST_OUTPUT_MODULE)); });
    return static_cast<std::int32_t>(output().getPlugins().size()) - 1;
  }
};

TEST_F(ExternalOutputTest, TheTableDescribesThePlugin) {
  const std::int32_t index = registerModule();
  auto& plugin = dynamic_cast<Plugin::ExternalOutputPlugin&>(*output().getPlugins().at(static_cast<std::size_t>(index)));
  EXPECT_EQ(plugin.getName(), L"Test Writer");
  EXPECT_EQ(plugin.getInformation(), L"test writer 1.0");
  EXPECT_EQ(plugin.getFileFilter(), std::wstring(L"Test (*.tout)\0*.tout\0", 21));
  EXPECT_EQ(plugin.getFlags(), Plugin::OutputPlugin::kVideo | Plugin::OutputPlugin::kAudio |
                                   Plugin::OutputPlugin::kHasSetting);
  EXPECT_EQ(plugin.getSectionName(), "Output.Test Writer");
  EXPECT_EQ(plugin.getSettingText(), L"plain");
  EXPECT_EQ(plugin.onCommand(Plugin::OutputPlugin::kSettingButton), L"configured");
  EXPECT_THROW(Plugin::ExternalOutputPlugin(L"/nowhere/missing.tvo2"), std::exception);
}

TEST_F(ExternalOutputTest, TheModuleReceivesEveryFrameAndSample) {
  makeScene(kFrames);
  edit().getCurrentScene()->selectStartFrame = 2;
  edit().getCurrentScene()->selectEndFrame = 8;
  const auto path = dir_ / "export.tout";
  exportTo(registerModule(), path);
  ASSERT_EQ(output().getLastResult(), OutputService::Result::Completed);
  ASSERT_EQ(ui_.notices.size(), 1u);
  const auto lines = report(path);

  // Frames 2 to 8, bottom-up 24-bit rows.
  ASSERT_EQ(lines.count("frame"), 7u);
  auto frame = lines.equal_range("frame").first;
  for (std::int32_t i = 0; i < 7; ++i, ++frame) {
    SCOPED_TRACE(i);
    std::istringstream fields(frame->second);
    std::int32_t index = 0;
    std::uint32_t size = 0;
    std::uint64_t hash = 0;
    fields >> index >> size >> hash;
    EXPECT_EQ(index, i);
    EXPECT_EQ(size, static_cast<std::uint32_t>(kWidth * 3 * kHeight));
    EXPECT_EQ(hash, dibHash(*renderedFrame(2 + i, Media::kImageBgrx8)));
  }
  // YUY2 rows of width × 2 bytes.
  EXPECT_EQ(std::stoull(lines.find("yuy2")->second), dibHash(*renderedFrame(3, Media::kImageYuy2)));

  // Every sample of frames 2 to 8 as 16-bit stereo.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::int32_t f = 2; f <= 8; ++f) {
    Media::RawAudioBuffer raw;
    raw.formatTag = 1, raw.channels = 2, raw.bitsPerSample = 16, raw.blockAlign = 4;
    auto done = std::make_shared<std::promise<void>>();
    Render::RenderService::Get()->requestAudio(
        f,
        [&raw, done](const Media::AudioBuffer& samples) {
          samples.convertTo(raw);
          done->set_value();
        },
        nullptr);
    ASSERT_EQ(done->get_future().wait_for(kBound), std::future_status::ready);
    hash = fnv(raw.bytes.data(), raw.samples * 4u, hash);
  }
  EXPECT_EQ(lines.find("audio")->second, "11200 " + std::to_string(hash));
  // Past the range end only the 100 samples left; a bad format none.
  EXPECT_EQ(lines.find("beyond")->second, "100");
  EXPECT_EQ(lines.find("badformat")->second, "0 1");
  bool logged = false;
  for (const auto& entry : log_.ofType("ERROR")) logged |= entry.message.find("invalid audio format.") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(ExternalOutputTest, AModuleThatFailsOrFaultsIsNeverAnnouncedAsDone) {
  makeScene(3, 8, 8);
  const std::int32_t index = registerModule();
  struct Case {
    const char* file;
    const char* shown;
  };
  const Case cases[] = {
      {"fail.tout", "show error dialog."},
      {"crash.tout", "table.func_output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    log_.clear();
    exportTo(index, dir_ / c.file);
    EXPECT_EQ(output().getLastResult(), OutputService::Result::Failed);
    bool shown = false, completed = false;
    for (const auto& entry : log_.entries()) {
      shown |= entry.message.find(c.shown) != std::string::npos;
      completed |= entry.message == "export file complete";
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(completed);
  }
  EXPECT_TRUE(ui_.notices.empty());
}

TEST_F(ExternalOutputTest, AModuleSeesTheCancel) {
  makeScene(200, 16, 16);
  const auto path = dir_ / "abort.tout";
  ui_.savePaths = {path.wstring()};
  ui_.answer = true;
  output().outputFile(registerModule());
  const auto bound = std::chrono::steady_clock::now() + kBound;
  while (output().getRunningOutput() && output().getRunningOutput()->progress.done.load() < 3 &&
         std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Plugin::getUserInterfaceMessageHook()(nullptr, Platform::Ui::WM_CLOSE, 0, 0);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(output().getLastResult(), OutputService::Result::Cancelled);
  EXPECT_LT(report(path).count("frame"), 200u);
}

}  // namespace
}  // namespace OutputTesting
