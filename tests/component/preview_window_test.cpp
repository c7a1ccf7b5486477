// The preview window over real renders: the frame of the scene on the
// canvas with its anchors, the grid lines, the meter's levels of the
// frame's sound, the layout of canvas, meter and player bar.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "component/anchor_layout.h"
#include "media/audio_buffer.h"
#include "platform/os/ui_thread.h"
#include "plugin/input_plugin.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/input.h"
#include "platform/ui/synthetic_input.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/event_service.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "preview_fixture.h"

namespace ComponentTest {
namespace {

using PreviewTest = PreviewFixture;

TEST_F(PreviewTest, TheCurrentFrameShowsOnTheCanvasWithItsAnchors) {
  placeFigure(0, 90, 0xFF0000);
  ASSERT_TRUE(showFrame(0));
  ASSERT_TRUE(preview().canvas.bitmap);
  // The 320 x 180 frame fitted into the canvas: the figure's square in the
  // middle is red, the frame's empty corner is black (alpha ignored).
  const Component::PreviewControl::FrameRect r = preview().canvas.getFrameRect();
  const std::int32_t cx = static_cast<std::int32_t>((r.left + r.right) / 2);
  const std::int32_t cy = static_cast<std::int32_t>((r.top + r.bottom) / 2);
  EXPECT_EQ(areaPixel(cx, cy) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(areaPixel(static_cast<std::int32_t>(r.left) + 3, static_cast<std::int32_t>(r.top) + 3) & 0xFFFFFF, 0u);
  // The figure's anchors came with it: an outline around the square.
  bool outline = false;
  for (const auto& item : preview().canvas.frameArea.anchors.items) outline |= item->shape == Anchor::AnchorShape::Outline;
  EXPECT_TRUE(outline);
}

TEST_F(PreviewTest, TheFramesSoundReachesTheMeterWithTheLeftChannelOnTheLeft) {
  // A block as the audio worker hands it: left at half scale, right a
  // signal below zero only, peaking at a tenth.
  Media::AudioBuffer block;
  block.resize(1600, 2);
  for (std::uint32_t i = 0; i < 1600; ++i) {
    block.getChannel(0)[i] = (i % 2 == 0 ? 0.5f : -0.5f);
    block.getChannel(1)[i] = (i % 2 == 0 ? -0.1f : 0.0f);
  }
  std::thread worker([&] { preview().onPreviewAudio(0, block); });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return preview().levelMeter.levels.channels[0].level > -60; }));
  EXPECT_NEAR(preview().levelMeter.levels.channels[0].level, -6.02, 0.01);
  EXPECT_NEAR(preview().levelMeter.levels.channels[1].level, -20, 0.01);
  // Stopping playback resets the meter.
  Event::EventService::Get()->onChangePlayState(false);
  EXPECT_EQ(preview().levelMeter.levels.channels[0].level, -60);
  // With the meter kept for playback, a preview's levels are not shown.
  render().moviePlayer.levelMeterOnlyPlayback = 1;
  std::thread again([&] { preview().onPreviewAudio(0, block); });
  again.join();
  const int before = shownFrames_;
  ASSERT_TRUE(showFrame(0));
  EXPECT_GT(shownFrames_, before);
  EXPECT_EQ(preview().levelMeter.levels.channels[0].level, -60);
}

TEST_F(PreviewTest, TheWheelStepsTheCurrentFrame) {
  placeFigure(0, 10, 0xFFFFFF);
  edit().setCurrentFrame(5);
  preview().procMouseWheel(0, 0, 120);
  EXPECT_EQ(scene().currentFrame, 4);
  preview().procMouseWheel(0, 0, -240);
  EXPECT_EQ(scene().currentFrame, 5);
}

}  // namespace
}  // namespace ComponentTest

namespace ComponentTest {
namespace {

TEST_F(PreviewTest, DroppedMediaFilesGoOnTheFirstFreeLayersAtTheCurrentFrame) {
  TestSupport::TempDir dir;
  std::vector<std::wstring> files;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    const std::string path = (dir.path() / name).string();
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:d=1", "-frames:v", "1", path});
    files.push_back(std::wstring(path.begin(), path.end()));
  }
  placeFigure(2, 10, 0xFFFFFF);  // layer 2 covers frame 0
  scene().displayLayer = 2;
  const Window::Rect& area = preview().canvas.frameArea.visibleRect;
  const Platform::Ui::HWND window = service().getWindow();
  Platform::Ui::Synthetic::dragEnter(window, files, area.x + 20, area.y + 20);
  ASSERT_TRUE(Platform::Ui::Synthetic::dragMove(window, area.x + 30, area.y + 30));
  EXPECT_TRUE(Platform::Ui::Synthetic::drop(window, area.x + 30, area.y + 30));
  for (const std::int32_t layer : {3, 4, 5}) {
    SCOPED_TRACE(layer);
    const auto& objects = scene().getLayerObjectList(layer).objects;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.front()->start, 0);
  }
  EXPECT_TRUE(scene().getLayerObjectList(6).objects.empty());
}

// An MP4 file, which no reader of the program reads, and a picture its
// reader cannot read, dragged onto the preview: the drag is taken, and its
// drop says which file cannot be used and why, instead of a refusal
// without a word; dropped again in the same project, it says so again.
TEST_F(PreviewTest, AFileThatNothingReadsIsTakenAndEachDropSaysWhy) {
  TestSupport::TempDir dir;
  const std::string clip = (dir.path() / "clip.mp4").string();
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16:d=1", "-c:v", "mpeg4", clip});
  TestSupport::writeFile(dir.path() / "broken.png", "not a picture");
  static std::vector<std::wstring> shown;
  System::Installer boxes(System::neighbours().showError, [](const std::wstring& text) { shown.push_back(text); });
  const Window::Rect& area = preview().canvas.frameArea.visibleRect;
  const Platform::Ui::HWND window = service().getWindow();
  struct Case {
    std::string file;
    std::wstring why;
  };
  const Case cases[] = {{clip, L"この種類のファイルを読み込めるプラグインがありません"},
                        {(dir.path() / "broken.png").string(), Plugin::kUnreadableFile}};
  for (const Case& c : cases) {
    const std::wstring file = System::toWide(c.file);
    for (const char* drop : {"the first drop", "the same file dropped again"}) {
      SCOPED_TRACE(c.file + ": " + drop);
      shown.clear();
      Platform::Ui::Synthetic::dragEnter(window, {file}, area.x + 20, area.y + 20);
      EXPECT_TRUE(Platform::Ui::Synthetic::dragMove(window, area.x + 30, area.y + 30));
      EXPECT_FALSE(Platform::Ui::Synthetic::drop(window, area.x + 30, area.y + 30)) << "nothing was made of it";
      for (std::int32_t layer = 0; layer < 4; ++layer) EXPECT_TRUE(scene().getLayerObjectList(layer).objects.empty());
      Platform::UiThread::post([] { Platform::Ui::postQuitMessage(0); });
      EXPECT_EQ(TestSupport::runLoopFor(std::chrono::seconds(60)), 0);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], L"このファイルには対応していません\n" + file + L"\n" + c.why) << System::toUtf8(shown[0]);
    }
  }
}

// A picture past the memory limit dropped on the preview is told with
// each drop, though an earlier drop in the project met the same refusal,
// once for a drop that brings it twice; a frame of its object drawn again
// tells nothing more.
TEST_F(PreviewTest, EachDropOfARefusedPictureIsToldAndAFrameDrawnAgainIsNot) {
  TestSupport::TempDir dir;
  const std::wstring picture = System::toWide((dir.path() / "large.png").string());
  TestSupport::writeFile(dir.path() / "large.png", TestSupport::pngClaiming(16000, 16000));
  static std::vector<std::wstring> shown;
  System::Installer boxes(System::neighbours().showError, [](const std::wstring& text) { shown.push_back(text); });
  const TestSupport::MemoryLimit limit(std::uint64_t{8} << 20);
  const std::wstring refused = L"メモリの上限を超えるため読み込めません\n";
  // What the drop of the files (none: no drop) and the frame drawn then told.
  const auto told = [&](const std::vector<std::wstring>& files, std::int32_t frame) {
    shown.clear();
    if (!files.empty()) {
      const Window::Rect& area = preview().canvas.frameArea.visibleRect;
      const Platform::Ui::HWND window = service().getWindow();
      Platform::Ui::Synthetic::dragEnter(window, files, area.x + 20, area.y + 20);
      EXPECT_TRUE(Platform::Ui::Synthetic::dragMove(window, area.x + 30, area.y + 30));
      EXPECT_TRUE(Platform::Ui::Synthetic::drop(window, area.x + 30, area.y + 30));
    }
    EXPECT_TRUE(showFrame(frame));
    Platform::UiThread::post([] { Platform::Ui::postQuitMessage(0); });
    EXPECT_EQ(TestSupport::runLoopFor(std::chrono::seconds(60)), 0);
    return shown;
  };
  struct Step {
    const char* what;
    std::vector<std::wstring> files;
    std::int32_t frame;
    std::size_t boxes;
  };
  const Step steps[] = {
      {"the first drop", {picture}, 0, 1},
      {"its frame drawn again", {}, 0, 0},
      {"another frame of its object", {}, 5, 0},
      {"the same file dropped again", {picture}, 0, 1},
      {"a drop that brings it twice", {picture, picture}, 0, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<std::wstring> texts = told(step.files, step.frame);
    ASSERT_EQ(texts.size(), step.boxes);
    for (const std::wstring& text : texts) EXPECT_EQ(text.rfind(refused + picture + L"\n", 0), 0u) << System::toUtf8(text);
  }
}

TEST_F(PreviewTest, ALanguageFileThatCannotBeCopiedIsShownAndTheProgramGoesOn) {
  System::ServiceReference<Translate::TranslateService> translation;
  Translate::TranslateService::Get()->language = L"English";
  Platform::Ui::resetDialogScript();
  TestSupport::TempDir dir;
  Window::DropInfo info;
  info.files = {(dir.path() / "missing" / "German.tvl2").wstring()};
  // The drop handler shows the failure; it must not end the message loop.
  EXPECT_NO_THROW(EXPECT_TRUE(preview().procDrop(0, 0, info)));
  EXPECT_EQ(Translate::TranslateService::Get()->language, L"English");
  const auto& boxes = Platform::Ui::dialogScript().boxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front().text.rfind(L"CopyFile() failed.", 0), 0u) << System::toUtf8(boxes.front().text);
}

}  // namespace
}  // namespace ComponentTest
