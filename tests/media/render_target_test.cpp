#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "media/com_resource.h"
#include "media/direct2d_service.h"
#include "media/neighbours.h"
#include "media/render_target.h"
#include "media/stroke_styles.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"

namespace {

namespace D2d = Platform::D2d;

// A window-like render target over a 32 x 32 BGRA bitmap.
class RenderTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(D2d::RenderTarget::createOnNewBitmap(32, 32, {D2d::FORMAT_B8G8R8A8_UNORM, D2d::AlphaMode::Premultiplied},
                                                   &state.target),
              Platform::S_OK);
    window.target = state.target;
    window.drawState = &state;
    window.rect = {0, 0, 32, 32};
    installed_.install(Media::neighbours().drawing, Media::DrawingResources{&strokes, nullptr, nullptr, nullptr});
    red = Resource::ColorBrush::create(*state.target, {1, 0, 0, 1});
  }
  void TearDown() override { installed_.remove(); }

  // Alpha of a pixel (0 to 255).
  int alpha(int x, int y) {
    D2d::MappedRect mapped;
    EXPECT_EQ(state.target->getTarget()->map(&mapped), Platform::S_OK);
    return mapped.bits[y * mapped.pitch + x * 4 + 3];
  }
  // The painted pixels' bounding box: left, top, right, bottom (exclusive).
  std::array<int, 4> box(int threshold = 128) {
    std::array<int, 4> b{32, 32, 0, 0};
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (alpha(x, y) >= threshold) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
    return b;
  }

  // Windows are made after the service.
  System::ServiceReference<Media::Direct2DService> service_;
  Media::DrawState state;
  Media::RenderTarget window;
  Resource::StrokeStyleList strokes;
  std::shared_ptr<D2d::SolidColorBrush> red;
  System::Installer installed_;
};

TEST_F(RenderTargetTest, NestedScopesShareOneDrawAndRestoreTheirRects) {
  window.rect = {100, 50, 200, 100};
  window.origin = {100, 50};
  {
    Media::RenderTarget::DrawScope outer(window, 100, 50, 300, 150, true);  // equal: no clip
    EXPECT_EQ(state.count, 1);
    {
      Media::RenderTarget::DrawScope inner(window, 10, 5, 110, 25, false);
      EXPECT_EQ(state.count, 2);
      EXPECT_EQ(window.rect, (Media::RenderTarget::Rect{110, 55, 100, 20}));
      EXPECT_EQ(window.origin.x, 110);
      EXPECT_EQ(window.origin.y, 55);
    }
    EXPECT_EQ(window.rect, (Media::RenderTarget::Rect{100, 50, 200, 100}));
  }
  // One begin and one end: a second begin would have failed the end.
  EXPECT_EQ(state.count, 0);
  EXPECT_EQ(window.origin.x, 100);
}

TEST_F(RenderTargetTest, ScopeClipsFillAndEndFailureSurfaces) {
  {
    Media::RenderTarget::DrawScope scope(window, 2, 3, 6, 9, true);
    window.fill(*red);
    state.target->fillRectangle({0, 0, 32, 32}, *red);  // clipped to the scope
  }
  EXPECT_EQ(box(), (std::array<int, 4>{2, 3, 6, 9}));

  Media::DrawState empty;
  empty.target = std::make_shared<D2d::RenderTarget>();  // no bitmap to draw into
  Media::RenderTarget broken;
  broken.target = empty.target;
  broken.drawState = &empty;
  const std::string text = TestSupport::exceptionText([&] { Media::RenderTarget::DrawScope scope(broken, 0, 0, 1, 1, true); });
  EXPECT_NE(text.find("target->EndDraw"), std::string::npos) << text;
  EXPECT_NE(text.find("Media::RenderTarget::endDraw"), std::string::npos) << text;
  EXPECT_EQ(empty.count, 0);
}

TEST_F(RenderTargetTest, PathsAreMovedByTheOrigin) {
  {
    Media::RenderTarget::DrawScope scope(window, 4, 4, 32, 32, true);
    const D2d::Point2F triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
    window.fillPath(triangle, *red);
  }
  EXPECT_EQ(box(), (std::array<int, 4>{4, 4, 14, 14}));
}

TEST_F(RenderTargetTest, DegeneratePolygonsStillDraw) {
  {
    Media::RenderTarget::DrawScope scope(window, 0, 0, 32, 32, true);
    const D2d::Point2F segment[2] = {{4, 10}, {20, 10}};
    window.drawPath(segment, 2, *red, 2.0f, nullptr);  // outlines the segment twice
    const D2d::Point2F point[1] = {{5, 5}};
    window.drawPath(point, 1, *red, 2.0f, nullptr);
  }
  EXPECT_EQ(alpha(12, 10), 255);
  EXPECT_EQ(alpha(12, 13), 0);
}

TEST_F(RenderTargetTest, ShapesScaleAndLinesFollowTheVerticalFactor) {
  const D2d::RectF rectangle{0, 0, 1, 1};
  const std::vector<Media::ShapeLine> lines = {{0, 0, 4, 0, 1}};
  {
    Media::RenderTarget::DrawScope scope(window, 0, 0, 32, 32, true);
    window.drawShape({nullptr, &rectangle, nullptr}, 2, 2, 2, 3, *red);
    window.drawShape({nullptr, nullptr, &lines}, 10, 20, 2, 3, *red);
  }
  // Rectangle: 2 wide, 3 high at (2, 2).
  EXPECT_EQ(alpha(3, 4), 255);
  EXPECT_EQ(alpha(4, 2), 0);
  EXPECT_EQ(alpha(2, 5), 0);
  // Line: from x 10 to 18 with round caps, 3 pixels thick around y 20
  // (18.5 to 21.5); unscaled it would cover rows 19 and 20 half each.
  EXPECT_EQ(alpha(14, 19), 255);
  EXPECT_EQ(alpha(14, 20), 255);
  EXPECT_EQ(alpha(14, 22), 0);
}

TEST_F(RenderTargetTest, GeometryStrokesAndFillsAsAsked) {
  Media::RenderTargetDirect3D direct;
  direct.context = state.target;
  std::shared_ptr<D2d::PathGeometry> square;
  ASSERT_EQ(Media::Direct2DService::Get()->factory->createPathGeometry(&square), Platform::S_OK);
  std::shared_ptr<D2d::GeometrySink> sink;
  ASSERT_EQ(square->open(&sink), Platform::S_OK);
  sink->beginFigure({0, 0}, D2d::FigureBegin::Filled);
  sink->addLine({10, 0});
  sink->addLine({10, 10});
  sink->addLine({0, 10});
  sink->endFigure(D2d::FigureEnd::Closed);
  ASSERT_EQ(sink->close(), Platform::S_OK);

  struct Case {
    bool fill;
    float width;
    int inside, edgeOutside;  // alpha at (10, 10) and (5, 2) (offset 5, 5)
  };
  for (const Case& c : {Case{true, 0, 255, 0}, Case{false, 4, 0, 255}, Case{true, 4, 255, 255}, Case{false, 0, 0, 0}}) {
    state.target->beginDraw();
    state.target->clear({0, 0, 0, 0});
    direct.drawGeometry(square, c.fill ? red.get() : nullptr, 5, 5, red.get(), c.width, nullptr);
    ASSERT_EQ(state.target->endDraw(), Platform::S_OK);
    EXPECT_EQ(alpha(10, 10), c.inside) << c.fill << " " << c.width;
    EXPECT_EQ(alpha(10, 4), c.edgeOutside) << c.fill << " " << c.width;
  }
}

TEST_F(RenderTargetTest, TemporaryImageRestoresTheStripAndKeepsItsBitmap) {
  {
    Media::RenderTarget::DrawScope scope(window, 0, 0, 32, 32, true);
    state.target->fillRectangle({0, 0, 8, 32}, *red);
  }
  Media::WindowTemporaryImage saved;
  saved.pushImage(window, 4, 8, 32);
  const D2d::Bitmap* first = saved.bitmap.get().get();
  {
    Media::RenderTarget::DrawScope scope(window, 0, 0, 32, 32, true);
    state.target->clear({0, 0, 0, 0});
  }
  saved.popImage();
  EXPECT_EQ(alpha(5, 10), 255);
  EXPECT_EQ(alpha(2, 10), 0);  // outside the strip
  EXPECT_EQ(alpha(9, 10), 0);
  saved.pushImage(window, 0, 8, 32);
  EXPECT_EQ(saved.bitmap.get().get(), first);
  saved.pushImage(window, 30, 8, 32);  // reaching past the edge saves what exists
  EXPECT_NE(saved.bitmap.get().get(), nullptr);
}

TEST_F(RenderTargetTest, StrokeStyleEntries) {
  struct Case {
    D2d::CapStyle cap;
    D2d::LineJoin join;
    float miter;
    D2d::DashStyle dash;
    std::vector<float> dashes;
  };
  const Case cases[4] = {{D2d::CapStyle::Flat, D2d::LineJoin::Miter, 10, D2d::DashStyle::Custom, {3, 3}},
                         {D2d::CapStyle::Flat, D2d::LineJoin::Miter, 10, D2d::DashStyle::Dash, {}},
                         {D2d::CapStyle::Round, D2d::LineJoin::Round, 1, D2d::DashStyle::Solid, {}},
                         {D2d::CapStyle::Flat, D2d::LineJoin::Bevel, 1, D2d::DashStyle::Solid, {}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const D2d::StrokeStyle* style = strokes.get(i);
    EXPECT_EQ(style->properties.startCap, cases[i].cap) << i;
    EXPECT_EQ(style->properties.dashCap, cases[i].cap) << i;
    EXPECT_EQ(style->properties.lineJoin, cases[i].join) << i;
    EXPECT_EQ(style->properties.miterLimit, cases[i].miter) << i;
    EXPECT_EQ(style->properties.dashStyle, cases[i].dash) << i;
    EXPECT_EQ(style->dashes, cases[i].dashes) << i;
    EXPECT_EQ(strokes.get(i), style);  // made once
  }
}

TEST(ComResourceHolder, NoGeneratorThrowsEveryTimeAndAFailingOneRetries) {
  Media::ComResource<D2d::StrokeStyle> none;
  for (int i = 0; i < 2; ++i) {
    const std::string text = TestSupport::exceptionText(
        [&] { none.createResource("Media::ComResource<struct ID2D1StrokeStyle>::createResource"); });
    EXPECT_NE(text.find("resource generator not set."), std::string::npos) << text;
  }
  int calls = 0;
  Media::ComResource<D2d::StrokeStyle> flaky([&](std::shared_ptr<D2d::StrokeStyle>* out) {
    if (++calls == 1) throw std::runtime_error("first");
    *out = std::make_shared<D2d::StrokeStyle>();
  });
  EXPECT_THROW(flaky.createResource("x"), std::runtime_error);
  EXPECT_NE(flaky.createResource("x"), nullptr);
  EXPECT_EQ(calls, 2);
}

// Brushes from "style.conf".
class StyleBrushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folders_.install() / "style.conf", std::ios::binary)
        << "[Color]\nOne=ff0000\nList=ff0000,00ff0080,0000ff\nBad=xyz\n[Layout]\nSettingItemHeight=20\n"
           "ExplorerHeaderHeight=5\nListItemHeight=20\n[Font]\n";
    System::acquire<Setting::SettingService>();
    ASSERT_EQ(D2d::RenderTarget::createOnNewBitmap(4, 4, {D2d::FORMAT_B8G8R8A8_UNORM, D2d::AlphaMode::Premultiplied},
                                                   &target_),
              Platform::S_OK);
  }
  void TearDown() override { System::release<Setting::SettingService>(); }
  TestSupport::FolderVariables folders_;
  std::shared_ptr<D2d::RenderTarget> target_;
};

TEST_F(StyleBrushTest, ColoursFromKeys) {
  EXPECT_EQ(Resource::ColorBrush::createFromStyle(*target_, "One")->color.r, 1.0f);
  const auto last = Resource::ColorBrush::createFromStyleIndex(*target_, "List", 7)->color;
  EXPECT_EQ(last.b, 1.0f);
  EXPECT_EQ(last.r, 0.0f);
  const auto middle = Resource::ColorBrush::createFromStyleIndex(*target_, "List", 1)->color;
  EXPECT_NEAR(middle.a, 128 / 255.0f, 1e-6);

  const auto gradient = Resource::GradientBrush::createFromStyle(*target_, "List");
  ASSERT_EQ(gradient->stops->stops.size(), 2u);
  EXPECT_EQ(gradient->stops->stops[0].color.r, 1.0f);
  EXPECT_EQ(gradient->stops->stops[1].color.b, 1.0f);
  EXPECT_EQ(gradient->start.x, 0.0f);
  const auto fade = Resource::GradientBrush::createFromStyleAlpha(*target_, "One", 0.0f);
  EXPECT_EQ(fade->stops->stops[0].color.a, 1.0f);
  EXPECT_EQ(fade->stops->stops[1].color.a, 0.0f);
  EXPECT_EQ(fade->stops->stops[1].color.r, 1.0f);

  for (const char* key : {"Bad", "Missing"}) {
    const std::string text = TestSupport::exceptionText([&] { Resource::ColorBrush::createFromStyle(*target_, key); });
    EXPECT_NE(text.find("ini file parameter invalid format(RGB) or undefined."), std::string::npos) << text;
  }
}

}  // namespace
