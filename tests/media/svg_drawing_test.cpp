// SVG documents drawn into GPU images on the validating software device,
// with and without a stop asked before each draw: the same pixels either
// way, the document drawn over the image once, and nothing drawn after the
// stop said yes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "media/direct2d_service.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/gpu_surface.h"
#include "media/svg_document.h"
#include "platform/ui/application.h"
#include "media_fixture.h"
#include "support/random_figure.h"
#include "support/test_support.h"
#include "system/service.h"
#include "system/text.h"

namespace {

namespace D2d = Platform::D2d;

// A 2 × 2 PNG: red, half-transparent green, blue and a clear pixel.
constexpr const char* kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFUlEQVR4nGP4z8DwHwgbGIA0CDAAAEPTCHnJFRwPAAAAAElFTkSuQmCC";

class SvgDrawingTest : public MediaTesting::MediaGpuTest {
 protected:
  static void SetUpTestSuite() {
    System::acquire<Media::Direct2DService>();
    MediaGpuTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    MediaGpuTest::TearDownTestSuite();
    System::release<Media::Direct2DService>();
  }
  // The figure library's text needs the font database of an application,
  // which the program has.
  Platform::Ui::Application application_;

  struct Drawn {
    std::vector<float> pixels;
    bool stopped = false;
    int passes = 0;  // times the document was drawn over the image
  };
  // The document drawn into a clear width × height image.
  static Drawn draw(const std::string& text, std::uint32_t width, std::uint32_t height,
                    const std::function<bool()>& stop) {
    std::shared_ptr<D2d::SvgDocument> document;
    const D2d::SizeF viewport{static_cast<float>(width), static_cast<float>(height)};
    EXPECT_EQ(service().d2dContext->createSvgDocument(text, viewport, &document), Platform::S_OK);
    if (!document) return {};
    Media::ResourceBuffer image(width, height);
    const D2d::ColorF clear{0, 0, 0, 0};
    Drawn drawn;
    D2d::setSvgDrawObserver([&](const D2d::SvgDrawing& drawing) { drawn.passes = drawing.passes; });
    {
      Media::SurfaceDraw surface(image, &clear);
      drawn.stopped = surface.context().drawSvgDocument(*document, stop);
      EXPECT_EQ(surface.end(), Platform::S_OK);
    }
    D2d::setSvgDrawObserver({});
    drawn.pixels = pixels(*image.texture);
    return drawn;
  }
  // How many pixels differ.
  static std::size_t differing(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
      count += !std::equal(a.begin() + static_cast<std::ptrdiff_t>(i), a.begin() + static_cast<std::ptrdiff_t>(i + 4),
                           b.begin() + static_cast<std::ptrdiff_t>(i));
    return count;
  }
};

// Every kind of draw the figure library makes: shapes filled and stroked,
// dashes along curves and lines, gradients, group opacity under
// transforms, a copy by reference, text and a picture; and rectangles with
// dashes, rounded or not. Each image is larger than a band of rows: a
// figure is drawn whole, and only one whose dashes would fall elsewhere
// through a painter that may stop (a dashed rounded rectangle) is drawn
// in bands.
TEST_F(SvgDrawingTest, AFigureThatMayGiveWayHasThePixelsOfOneDrawnAtOnce) {
  const std::string head =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 400 300'>"
      "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='red'/>"
      "<stop offset='1' stop-color='blue' stop-opacity='0.3'/></linearGradient>"
      "<radialGradient id='r' gradientUnits='userSpaceOnUse' cx='200' cy='150' r='120'>"
      "<stop offset='0' stop-color='#0f0'/><stop offset='1' stop-color='#ff0' stop-opacity='0'/></radialGradient>"
      "</defs>";
  const std::string shapes =
      head +
      "<g opacity='0.6' transform='rotate(15 200 150)'><ellipse cx='200' cy='150' rx='150' ry='60' fill='url(#r)'/>"
      "<circle id='dot' cx='50' cy='50' r='20' fill='orange' stroke='teal' stroke-width='4'/></g>"
      "<use xlink:href='#dot' x='250' y='150'/>"
      "<circle cx='100' cy='100' r='60' fill='none' stroke='black' stroke-width='3' stroke-dasharray='5 3'/>"
      "<polyline points='10,290 60,200 110,280 160,190' fill='none' stroke='navy' stroke-width='5' "
      "stroke-dasharray='10 5' stroke-linejoin='round'/>"
      "<polygon points='300,20 380,60 340,120' fill='green' fill-rule='evenodd' stroke='red'/>"
      "<line x1='0' y1='0' x2='400' y2='300' stroke='white' stroke-width='2' stroke-dasharray='9 4'/>"
      "<path d='M10 10 C 100 200 300 -50 390 290 Z' fill='yellow' fill-opacity='0.5' stroke='black' "
      "stroke-width='4' stroke-dasharray='12 4' stroke-dashoffset='3' stroke-linecap='round'/>"
      "<text x='30' y='140' font-size='28' fill='url(#g)' stroke='gold' stroke-width='0.5'>Figure "
      "<tspan fill='maroon' font-weight='bold'>\xe5\x9b\xb3\xe5\xbd\xa2</tspan></text>"
      "<image x='300' y='200' width='80' height='60' preserveAspectRatio='none' xlink:href='data:image/png;base64," +
      kPng + "'/></svg>";
  // Dashes given to a rectangle, inherited from a group, from a style
  // sheet, and on a copy by reference.
  const std::string plainRectangles =
      head +
      "<style>.d { stroke-dasharray: 3 1 }</style>"
      "<rect id='box' x='50.5' y='40.25' width='200' height='100' fill='#08f' stroke='red' "
      "style='stroke-dasharray:7 2'/>"
      "<g stroke='black' stroke-width='3' stroke-dasharray='5 3' stroke-dashoffset='2'>"
      "<rect x='10' y='10' width='380' height='280' fill='url(#g)'/>"
      "<rect x='200' y='150' width='120' height='90' fill='none' transform='rotate(20 260 195)'/></g>"
      "<rect class='d' x='30' y='200' width='90' height='60' fill='none' stroke='navy' stroke-width='4'/>"
      "<use xlink:href='#box' x='100' y='120'/></svg>";
  const std::string roundedRectangle =
      head +
      "<rect x='10' y='10' width='380' height='280' rx='20' fill='url(#g)' stroke='black' stroke-width='3' "
      "stroke-dasharray='5 3'/>"
      "<rect x='50.5' y='40.25' width='200' height='100' fill='#08f' stroke='red' style='stroke-dasharray:7 2'/>"
      "</svg>";
  struct Case {
    const char* what;
    std::string text;
    bool inBands;
  };
  const Case cases[] = {
      {"200 random paths", TestSupport::randomPathsSvg(200, 1200, 900), false},
      {"every kind of draw", shapes, false},
      {"dashed rectangles", plainRectangles, false},
      {"a dashed rounded rectangle", roundedRectangle, true},
  };
  constexpr std::uint32_t kWidth = 1200, kHeight = 900;  // more than a band of a million pixels
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Drawn atOnce = draw(c.text, kWidth, kHeight, nullptr);
    const Drawn mayStop = draw(c.text, kWidth, kHeight, [] { return false; });
    EXPECT_FALSE(mayStop.stopped);
    ASSERT_EQ(atOnce.pixels.size(), std::size_t{kWidth} * kHeight * 4);
    EXPECT_EQ(differing(atOnce.pixels, mayStop.pixels), 0u);
    EXPECT_EQ(mayStop.passes > 1, c.inBands) << mayStop.passes << " passes";
  }
}

// Four squares, one draw each: when stop first says yes before a draw, the
// image holds exactly the squares before it, and the drawing says that it
// stopped; a stop that never says yes leaves all four.
TEST_F(SvgDrawingTest, AStopKeepsThatDrawAndEveryLaterOneOffTheImage) {
  const auto squares = [](int count) {
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 10'>";
    for (int i = 0; i < count; ++i) text += "<rect x='" + std::to_string(10 * i) + "' width='10' height='10'/>";
    return text + "</svg>";
  };
  for (int yesAt = 1; yesAt <= 5; ++yesAt) {
    SCOPED_TRACE(yesAt);
    int asked = 0;
    const Drawn drawn = draw(squares(4), 40, 10, [&] { return ++asked >= yesAt; });
    EXPECT_EQ(drawn.stopped, yesAt <= 4);
    EXPECT_EQ(drawn.pixels, draw(squares(yesAt - 1), 40, 10, nullptr).pixels);
  }
}

// A figure as the figure object draws it, larger than a band of rows,
// while no edit waits: the document is drawn over the image once.
TEST_F(SvgDrawingTest, ALargeFigureIsDrawnOverTheImageOnce) {
  TestSupport::TempDir dir;
  const std::filesystem::path file = dir / "paths.svg";
  std::ofstream(file) << TestSupport::randomPathsSvg(50, 1500, 1000);
  std::mutex mutex;
  std::vector<D2d::SvgDrawing> seen;
  D2d::setSvgDrawObserver([&](const D2d::SvgDrawing& drawing) {
    std::lock_guard lock(mutex);
    seen.push_back(drawing);
  });
  const auto image = Media::SvgDocument::createResourceBuffer(System::toWide(file.string()), 1500, 1000, {1, 1, 1, 1});
  D2d::setSvgDrawObserver({});
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].ended);
  EXPECT_TRUE(seen[1].ended);
  EXPECT_EQ(seen[1].passes, 1);
  EXPECT_FALSE(seen[1].stopped);
}

}  // namespace
