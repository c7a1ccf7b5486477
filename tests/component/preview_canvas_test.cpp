// The preview canvas on the offscreen main window: where the frame image
// lies at each zoom, when the scroll bars show and how they move it, the
// zoom list, and what the frame area paints.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "component/preview_control.h"
#include "media/gpu_image.h"
#include "recording_menu.h"
#include "system/setting_service.h"
#include "window_fixture.h"

namespace {

using WindowTest::styleColor;

// A CPU frame of one colour, as the render thread leaves it.
void fillImage(Media::ReadbackImage& image, std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  image.image.format = 28;
  image.image.create(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.image.row(y));
    for (std::uint32_t x = 0; x < width; ++x) row[x] = rgba;
  }
}

class CanvasTest : public WindowTest::WindowFixture {
 protected:
  CanvasTest() { startWindows(); }
  ~CanvasTest() override {
    canvas_.reset();
    stopWindows();
  }
  // A canvas over a host rectangle.
  Component::PreviewControl& makeCanvas(std::int32_t width, std::int32_t height) {
    host_ = {100, 50, width, height};
    canvas_ = std::make_unique<Component::PreviewControl>(container_, &zoom_);
    container_.updateLayout();
    return *canvas_;
  }
  void show(std::uint32_t width, std::uint32_t height, std::uint32_t rgba = 0xFF0000FF) {
    fillImage(image_, width, height, rgba);
    canvas_->showImage(image_);
  }

  std::int32_t zoom_ = 0;
  Window::Rect host_{0, 0, 1, 1};
  Window::WindowControlContainer container_{&host_, &host_, 200};
  Media::ReadbackImage image_;
  std::unique_ptr<Component::PreviewControl> canvas_;
};

TEST_F(CanvasTest, TheFrameLiesWhereTheZoomPutsIt) {
  struct Case {
    const char* name;
    std::int32_t canvasWidth, canvasHeight, zoom;
    float left, top, right, bottom;
    bool bars;
  };
  const Case cases[] = {
      {"50 % fits, centred", 1000, 600, 50, 20, 30, 980, 570, false},
      {"fit, relatively wider image: full width", 1000, 600, 0, 0, 18.75f, 1000, 581.25f, false},
      {"fit, relatively taller image: full height", 1000, 500, 0, 55.5556f, 0, 944.4444f, 500, false},
      {"fit, tall canvas: full width", 400, 600, 0, 0, 187.5f, 400, 412.5f, false},
      {"exactly the size", 1920, 1080, 100, 0, 0, 1920, 1080, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeCanvas(c.canvasWidth, c.canvasHeight);
    zoom_ = c.zoom;
    show(1920, 1080);
    const Component::PreviewControl::FrameRect r = canvas_->getFrameRect();
    EXPECT_NEAR(r.left, c.left, 1e-3);
    EXPECT_NEAR(r.top, c.top, 1e-3);
    EXPECT_NEAR(r.right, c.right, 1e-3);
    EXPECT_NEAR(r.bottom, c.bottom, 1e-3);
    EXPECT_EQ(canvas_->barsShown, c.bars);
    // The frame area's rectangle is where the anchors are laid out.
    EXPECT_EQ(canvas_->frameArea.frame.left, r.left);
  }
}

TEST_F(CanvasTest, AZoomedFrameThatDoesNotFitScrollsFromTheCentre) {
  makeCanvas(1000, 600);
  zoom_ = 100;
  show(1920, 1080);
  ASSERT_TRUE(canvas_->barsShown);
  const std::int32_t bar = canvas_->horizontalBar.fullRect.height;
  EXPECT_EQ(canvas_->frameArea.fullRect.width, 1000 - bar);
  EXPECT_EQ(canvas_->frameArea.fullRect.height, 600 - bar);
  EXPECT_EQ(canvas_->horizontalBar.maximum, 1920);
  EXPECT_EQ(canvas_->verticalBar.maximum, 1080);
  Component::PreviewControl::FrameRect r = canvas_->getFrameRect();
  // Centred: as much of the image left of the view as right of it.
  const float viewWidth = static_cast<float>(canvas_->frameArea.fullRect.width);
  EXPECT_NEAR(-r.left, 1920 - viewWidth + r.left, 2.0f);
  EXPECT_EQ(r.left, -static_cast<float>(canvas_->horizontalBar.windowStart));
  EXPECT_EQ(r.right - r.left, 1920);
  // Scrolling moves the image by the bar position, kept inside the range.
  canvas_->setScrollPosition(100, 40);
  r = canvas_->getFrameRect();
  EXPECT_EQ(r.left, -100);
  EXPECT_EQ(r.top, -40);
  canvas_->setScrollPosition(5000, -7);
  r = canvas_->getFrameRect();
  EXPECT_EQ(r.left, -(1920 - viewWidth));
  EXPECT_EQ(r.top, 0);
  // Back to a zoom that fits: the bars go and the frame area is whole.
  zoom_ = 25;
  r = canvas_->getFrameRect();
  EXPECT_FALSE(canvas_->barsShown);
  EXPECT_EQ(canvas_->frameArea.fullRect.width, 1000);
  EXPECT_FALSE(canvas_->horizontalBar.visible);
}

TEST_F(CanvasTest, ResizingKeepsTheSamePointOfTheImageInTheMiddle) {
  makeCanvas(1000, 600);
  zoom_ = 200;
  show(640, 360);
  canvas_->setScrollPosition(300, 200);
  Component::PreviewControl::FrameRect r = canvas_->getFrameRect();
  const auto middleOfImage = [&](const Component::PreviewControl::FrameRect& f) {
    return std::pair{(canvas_->frameArea.fullRect.width / 2.0f - f.left) / (f.right - f.left),
                     (canvas_->frameArea.fullRect.height / 2.0f - f.top) / (f.bottom - f.top)};
  };
  const auto before = middleOfImage(r);
  host_.width = 800;
  host_.height = 500;
  container_.updateLayout();
  r = canvas_->getFrameRect();
  const auto after = middleOfImage(r);
  EXPECT_NEAR(after.first, before.first, 0.002);
  EXPECT_NEAR(after.second, before.second, 0.002);
}

TEST_F(CanvasTest, TheZoomListComesFromTheConfigurationAndSetsTheZoom) {
  makeCanvas(400, 300);
  zoom_ = 25;
  Setting::SettingService::Get()->configSection.getValue("PreviewZoom").text = "0,25,word,-3,400";
  RecordingMenu menu;
  canvas_->addZoomMenu(menu);
  EXPECT_EQ(menu.texts(), (std::vector<std::wstring>{L"WindowSize", L"25%", L"400%"}));
  EXPECT_EQ(menu.checked(), (std::vector<std::wstring>{L"25%"}));
  menu.choose(L"400%");
  EXPECT_EQ(zoom_, 400);
}

TEST_F(CanvasTest, TheFrameAreaPaintsTheOutsideColourAndTheImage) {
  makeCanvas(400, 300);
  // Before any frame only the outside colour.
  canvas_->procPaint();
  const std::uint32_t outside = styleColor("OutsideDisplay");
  EXPECT_EQ(pixel(300, 200), outside);
  // A red 16:9 frame fitted: full width, bars of outside colour above and
  // below (300 - 225 = 75, split in two).
  show(160, 90, 0xFF0000FF);
  canvas_->procPaint();
  EXPECT_EQ(pixel(100 + 200, 50 + 150) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixel(100 + 200, 50 + 20), outside);
  EXPECT_EQ(pixel(100 + 200, 50 + 280), outside);
  EXPECT_EQ(pixel(100 + 5, 50 + 40) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
