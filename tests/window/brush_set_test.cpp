// The colour and picture sets on a render target of their own: colours
// from a style file written here, entries made on first use, and the
// shipped pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "media/direct2d_service.h"
#include "media/image_service.h"
#include "platform/ui/application.h"
#include "support/test_support.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "window/brush_set.h"

namespace {

namespace D2d = Platform::D2d;
using Window::WindowBitmapSet;
using Window::WindowBrushSet;

class BrushSetTest : public ::testing::Test {
 protected:
  BrushSetTest() {
    std::ofstream(folders_.install() / "style.conf", std::ios::binary)
        << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=20\n"
           "[Color]\nBackground=102030\nBorder=ff8000\nFooterProgress=112233\nObjectVideo=445566\n"
           "ObjectAudio=11223344,55667788\nLevelMeterRed=800000,ff0000,ffffff\nText=nonsense\n";
    System::acquire<Setting::SettingService>();
    System::acquire<Media::ImageService>();
    EXPECT_EQ(D2d::RenderTarget::createOnNewBitmap(4, 4, {D2d::FORMAT_B8G8R8A8_UNORM, D2d::AlphaMode::Premultiplied},
                                                   &target_),
              Platform::S_OK);
    brushes_.target = target_.get();
    bitmaps_.target = target_.get();
  }
  ~BrushSetTest() override {
    System::release<Media::ImageService>();
    System::release<Setting::SettingService>();
  }

  D2d::ColorF solid(std::size_t index) { return dynamic_cast<D2d::SolidColorBrush&>(brushes_[index]).color; }

  TestSupport::FolderVariables folders_;
  std::shared_ptr<D2d::RenderTarget> target_;
  WindowBrushSet brushes_;
  WindowBitmapSet bitmaps_;
};

void expectColor(const D2d::ColorF& color, float r, float g, float b, float a) {
  EXPECT_NEAR(color.r, r, 1e-3);
  EXPECT_NEAR(color.g, g, 1e-3);
  EXPECT_NEAR(color.b, b, 1e-3);
  EXPECT_NEAR(color.a, a, 1e-3);
}

TEST_F(BrushSetTest, EntriesAreMadeOnFirstUseAndKept) {
  EXPECT_EQ(brushes_.createdCount(), 0u);
  D2d::Brush& first = brushes_[WindowBrushSet::Background];
  EXPECT_EQ(&brushes_[WindowBrushSet::Background], &first);
  EXPECT_EQ(brushes_.createdCount(), 1u);
  expectColor(solid(WindowBrushSet::Background), 0x10 / 255.f, 0x20 / 255.f, 0x30 / 255.f, 1);
  brushes_.releaseResources();
  EXPECT_EQ(brushes_.createdCount(), 0u);
}

TEST_F(BrushSetTest, KindsReadTheirKeyAsTheTableSays) {
  // Six digits give alpha 1; the half-alpha border halves it.
  expectColor(solid(WindowBrushSet::Border), 1, 0x80 / 255.f, 0, 1);
  expectColor(solid(WindowBrushSet::BorderHalf), 1, 0x80 / 255.f, 0, 0.5f);
  // An entry beyond a short list takes its last colour.
  expectColor(solid(WindowBrushSet::FooterProgressBar), 0x11 / 255.f, 0x22 / 255.f, 0x33 / 255.f, 1);
  expectColor(solid(WindowBrushSet::LevelMeterRedPeak), 1, 0, 0, 1);
  // A single colour makes a uniform gradient.
  const D2d::LinearGradientBrush& video = brushes_.gradient(WindowBrushSet::ObjectVideo);
  ASSERT_EQ(video.stops->stops.size(), 2u);
  expectColor(video.stops->stops[0].color, 0x44 / 255.f, 0x55 / 255.f, 0x66 / 255.f, 1);
  expectColor(video.stops->stops[1].color, 0x44 / 255.f, 0x55 / 255.f, 0x66 / 255.f, 1);
  EXPECT_EQ(video.stops->gamma, D2d::Gamma::Gamma2_2);
  // The gradient runs first to last; the fade is the last colour to clear.
  const D2d::LinearGradientBrush& audio = brushes_.gradient(WindowBrushSet::ObjectAudio);
  expectColor(audio.stops->stops[0].color, 0x11 / 255.f, 0x22 / 255.f, 0x33 / 255.f, 0x44 / 255.f);
  expectColor(audio.stops->stops[1].color, 0x55 / 255.f, 0x66 / 255.f, 0x77 / 255.f, 0x88 / 255.f);
  const D2d::LinearGradientBrush& fade = brushes_.gradient(WindowBrushSet::ObjectAudioFade);
  expectColor(fade.stops->stops[0].color, 0x55 / 255.f, 0x66 / 255.f, 0x77 / 255.f, 0x88 / 255.f);
  expectColor(fade.stops->stops[1].color, 0x55 / 255.f, 0x66 / 255.f, 0x77 / 255.f, 0);
}

TEST_F(BrushSetTest, AKeyThatIsNoColourThrowsAtEachUseAndStaysEmpty) {
  for (const std::size_t index : {std::size_t{WindowBrushSet::Text}, std::size_t{WindowBrushSet::Anchor}}) {
    SCOPED_TRACE(index);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string text = TestSupport::exceptionText([&] { brushes_[index]; });
      EXPECT_EQ(text.rfind("ini file parameter invalid format(RGB) or undefined.", 0), 0u) << text;
    }
  }
  EXPECT_EQ(brushes_.createdCount(), 0u);
}

TEST_F(BrushSetTest, EveryPictureIsA32PixelResource) {
  Window::registerWindowResources();
  for (std::size_t i = 0; i < WindowBitmapSet::Count; ++i) {
    SCOPED_TRACE(i);
    const D2d::SizeU size = bitmaps_[i].getPixelSize();
    EXPECT_EQ(size.width, 32u);
    EXPECT_EQ(size.height, 32u);
  }
  EXPECT_EQ(bitmaps_.createdCount(), std::size_t{WindowBitmapSet::Count});
}

}  // namespace
