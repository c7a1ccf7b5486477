// Figure paths, figures, SVG documents and transition masks drawn into GPU
// images on the validating software device.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "effect/neighbours.h"
#include "gpu_fixture.h"
#include "media/figure_list.h"
#include "media/direct2d_service.h"
#include "media/gpu_surface.h"
#include "media/image_buffer.h"
#include "media/media_services.h"
#include "media/neighbours.h"
#include "media/path_data.h"
#include "media/stroke_styles.h"
#include "media/svg_document.h"
#include "media/transition_list.h"
#include "media_fixture.h"
#include "support/bounded_child.h"
#include "support/test_support.h"
#include "system/file_name.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/text.h"

namespace {

namespace D2d = Platform::D2d;
using Resource::FigurePathList;

// Paths need the 2-D factory only.
class PathTest : public ::testing::Test {
 protected:
  std::shared_ptr<D2d::PathGeometry> geometry(FigurePathList::Index index, float x, float y, float w, float h) {
    return paths.paths[index].createPathGeometry(x, y, w, h);
  }
  static D2d::RectF bounds(const D2d::Geometry& g) {
    D2d::RectF r;
    EXPECT_EQ(g.getBounds(&r), Platform::S_OK);
    return r;
  }
  static bool inside(const D2d::Geometry& g, float x, float y) {
    bool contains = false;
    EXPECT_EQ(g.fillContainsPoint({x, y}, &contains), Platform::S_OK);
    return contains;
  }
  System::ServiceReference<Media::Direct2DService> service_;
  FigurePathList paths;
};

TEST_F(PathTest, BoundsMapOntoTheRequestedRectangle) {
  const D2d::RectF square = bounds(*geometry(FigurePathList::Square, 10, 20, 30, 40));
  EXPECT_FLOAT_EQ(square.left, 10);
  EXPECT_FLOAT_EQ(square.top, 20);
  EXPECT_FLOAT_EQ(square.right, 40);
  EXPECT_FLOAT_EQ(square.bottom, 60);

  const auto triangle = geometry(FigurePathList::Triangle, 0, 0, 100, 100);
  const D2d::RectF t = bounds(*triangle);
  EXPECT_NEAR(t.top, 0, 1e-4);
  EXPECT_NEAR(t.bottom, 75, 1e-4);
  EXPECT_TRUE(inside(*triangle, 50, 1));
  EXPECT_FALSE(inside(*triangle, 45, 1));

  const D2d::RectF heart = bounds(*geometry(FigurePathList::Heart, 0, 0, 100, 100));
  EXPECT_NEAR(heart.left, 0, 1.5);
  EXPECT_NEAR(heart.right, 100, 1.5);
  EXPECT_NEAR(heart.bottom, 100, 1.5);

  const D2d::RectF circle = bounds(*geometry(FigurePathList::Circle, 0, 0, 50, 30));
  EXPECT_NEAR(circle.left, 0, 1e-3);
  EXPECT_NEAR(circle.right, 50, 1e-3);
  EXPECT_NEAR(circle.top, 0, 1e-3);
  EXPECT_NEAR(circle.bottom, 30, 1e-3);
}

TEST_F(PathTest, StarInnerPointAndStrokeScales) {
  const auto star = geometry(FigurePathList::Star, 0, 0, 200, 200);
  const double a = 36 * 3.14159265358979 / 180;
  const double r = 38.197;
  // The inner corner is concave: just outside it along its radius is empty,
  // just inside is filled.
  EXPECT_FALSE(inside(*star, static_cast<float>(100 + (r + 1.5) * std::sin(a)), static_cast<float>(100 - (r + 1.5) * std::cos(a))));
  EXPECT_TRUE(inside(*star, static_cast<float>(100 + (r - 1.5) * std::sin(a)), static_cast<float>(100 - (r - 1.5) * std::cos(a))));
  EXPECT_NEAR(paths.paths[FigurePathList::Star].strokeScale, 0.309017, 1e-6);
  EXPECT_NEAR(paths.paths[FigurePathList::Triangle].strokeScale, 0.5, 1e-6);
  EXPECT_NEAR(paths.paths[FigurePathList::Hexagon].strokeScale, 0.866025, 1e-6);

  Resource::PathData empty;
  const auto nothing = empty.createPathGeometry(0, 0, 10, 10);
  EXPECT_FALSE(inside(*nothing, 5, 5));
  EXPECT_GT(bounds(*nothing).left, bounds(*nothing).right);
}

// GPU images with the 2-D service in front of the Direct3D service.
class DrawingTest : public MediaTesting::MediaGpuTest {
 protected:
  static void SetUpTestSuite() {
    System::acquire<Media::Direct2DService>();
    MediaGpuTest::SetUpTestSuite();
    folders_ = new TestSupport::FolderVariables();
    System::FileName::initializeVariableList();
    figurePaths_ = new FigurePathList();
    strokes_ = new Resource::StrokeStyleList();
    figures_ = new Resource::FigureList(*figurePaths_);
    transitions_ = new Resource::TransitionList(*figurePaths_);
    installed_.install(Media::neighbours().drawing,
                       Media::DrawingResources{strokes_, figurePaths_, figures_, transitions_});
  }
  static void TearDownTestSuite() {
    installed_.remove();
    delete transitions_;
    delete figures_;
    delete strokes_;
    delete figurePaths_;
    delete folders_;
    MediaGpuTest::TearDownTestSuite();
    System::release<Media::Direct2DService>();
  }

  // Alpha of the working-format pixel.
  static float alpha(const std::vector<float>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    return rgba[(y * width + x) * 4 + 3];
  }
  static std::wstring writeSvg(const TestSupport::TempDir& dir, const std::string& name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return System::toWide(path.string());
  }

  static inline TestSupport::FolderVariables* folders_ = nullptr;
  static inline FigurePathList* figurePaths_ = nullptr;
  static inline Resource::StrokeStyleList* strokes_ = nullptr;
  static inline Resource::FigureList* figures_ = nullptr;
  static inline Resource::TransitionList* transitions_ = nullptr;
  static inline System::Installer installed_;
};

TEST_F(DrawingTest, SurfaceDrawKeepsWhatTheImageHeld) {
  auto target = image(2, 1, {1, 0, 0, 1, 0, 0, 0, 0});
  {
    Media::SurfaceDraw draw(*target);
    const auto brush = Resource::ColorBrush::create(draw.context(), {0, 0, 1, 0.5f});
    draw.context().fillRectangle({1, 0, 2, 1}, *brush);
    ASSERT_EQ(draw.end(), Platform::S_OK);
  }
  const std::vector<float> out = pixels(*target->texture);
  EXPECT_EQ(out, (std::vector<float>{1, 0, 0, 1, 0, 0, 0.5f, 0.5f}));
}

TEST_F(DrawingTest, ASurfaceOverAnUndrawableFormatFailsAndFreesBothLocks) {
  auto floats = Media::ResourceBuffer::create(2, 2, Platform::Gpu::FORMAT_R32_FLOAT);
  const std::string error = TestSupport::exceptionText([&] { Media::SurfaceDraw draw(*floats); });
  EXPECT_EQ(error.rfind("buffer.As() failed.", 0), 0u) << error;
  EXPECT_NE(error.find("[Place]\nMedia::ResourceBuffer::getSurface()"), std::string::npos) << error;
  // Another thread still gets the GPU context and the 2-D factory.
  auto target = image(1, 1, {0, 0, 0, 0});
  std::promise<void> drawn;
  std::thread other([&] {
    const Platform::D2d::ColorF white{1, 1, 1, 1};
    Media::SurfaceDraw draw(*target, &white);
    draw.end();
    drawn.set_value();
  });
  const bool done = drawn.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!done) {
    other.detach();
    FAIL() << "a lock stayed held after the failed surface";
  }
  other.join();
  EXPECT_EQ(pixels(*target->texture), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(DrawingTest, WorkerThreadsDrawFiguresAtOnce) {
  EXPECT_NE(service().d2dContext, nullptr);  // made over the device with the 2-D service alive
  std::vector<std::unique_ptr<Media::ResourceBuffer>> made(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < made.size(); ++t)
    threads.emplace_back([&, t] { made[t] = figures_->createFigureImage(1 + t % 2, {}, 16, 16, {1, 1, 1, 1}, 65536, false); });
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < made.size(); ++t) {
    ASSERT_NE(made[t], nullptr);
    EXPECT_EQ(pixels(*made[t]->texture), pixels(*made[t % 2]->texture)) << t;
  }
}

TEST_F(DrawingTest, FigureListNamesBuiltinsThenSvgFiles) {
  ASSERT_EQ(figures_->size(), 8u);
  const wchar_t* names[] = {L"背景", L"円", L"四角形", L"三角形", L"五角形", L"六角形", L"星型", L"ハート"};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(figures_->item(i).name, names[i]);
    EXPECT_EQ(std::wstring(figures_->names()->getName(static_cast<std::int32_t>(i))), names[i]);
  }
  // Files of the folder, in code-unit order, named without extension.
  std::wstring folder = L"%Figure%";
  System::FileName::expandVariable(folder);
  for (const char* name : {"b.svg", "a.svg", "B.svg"})
    std::ofstream(System::toUtf8(folder) + "/" + name) << "<svg xmlns='http://www.w3.org/2000/svg'/>";
  Resource::FigureList list(*figurePaths_);
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list.item(8).name, L"B");
  EXPECT_EQ(list.item(9).name, L"a");
  EXPECT_EQ(list.item(10).name, L"b");
  EXPECT_EQ(list.item(10).path, nullptr);
  for (const char* name : {"b.svg", "a.svg", "B.svg"}) std::remove((System::toUtf8(folder) + "/" + name).c_str());
}

TEST_F(DrawingTest, SquaresFillOrOutlineByLineWidth) {
  const Resource::FrameSize frame{16, 8};
  // The background ignores the requested size.
  auto background = figures_->createFigureImage(0, frame, 4, 4, {1, 1, 1, 1}, 65536, false);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->width, 16u);
  EXPECT_EQ(background->height, 8u);

  auto solid = figures_->createFigureImage(2, frame, 24, 24, {1, 0, 0, 0.5f}, 12, false);
  const std::vector<float> s = pixels(*solid->texture);
  EXPECT_EQ(std::vector<float>(s.begin() + (12 * 24 + 12) * 4, s.begin() + (12 * 24 + 12) * 4 + 4),
            (std::vector<float>{0.5f, 0, 0, 0.5f}));  // premultiplied

  auto outline = figures_->createFigureImage(2, frame, 24, 24, {1, 1, 1, 1}, 4, false);
  const std::vector<float> o = pixels(*outline->texture);
  EXPECT_FLOAT_EQ(alpha(o, 24, 0, 0), 1);  // the outer edge touches the border
  EXPECT_FLOAT_EQ(alpha(o, 24, 3, 12), 1);
  EXPECT_FLOAT_EQ(alpha(o, 24, 4, 12), 0);
  EXPECT_FLOAT_EQ(alpha(o, 24, 12, 12), 0);
}

TEST_F(DrawingTest, CircleIsCentredWithDiameterOneLess) {
  auto circle = figures_->createFigureImage(1, {}, 32, 32, {1, 1, 1, 1}, 65536, false);
  const std::vector<float> c = pixels(*circle->texture);
  EXPECT_FLOAT_EQ(alpha(c, 32, 16, 16), 1);
  EXPECT_FLOAT_EQ(alpha(c, 32, 0, 0), 0);
  EXPECT_FLOAT_EQ(alpha(c, 32, 31, 31), 0);
  // The edge runs through the middle of the outermost pixels.
  EXPECT_NEAR(alpha(c, 32, 0, 16), 0.5f, 0.15f);
  EXPECT_NEAR(alpha(c, 32, 31, 16), 0.5f, 0.15f);
}

TEST_F(DrawingTest, StarOutlineDependsOnWidthAndRoundCorners) {
  // 64 x 64: m = 0.309 × 64 = 19.8. Mitred outlines reach the tips of the
  // filled star; round ones are drawn on a smaller star.
  struct Case {
    float lineWidth;
    bool round;
    float centre, tip;
  };
  for (const Case& c : {Case{6, false, 0, 1}, Case{12, false, 1, 1}, Case{12, true, 1, 0}}) {
    auto star = figures_->createFigureImage(6, {}, 64, 64, {1, 1, 1, 1}, c.lineWidth, c.round);
    const std::vector<float> p = pixels(*star->texture);
    EXPECT_FLOAT_EQ(alpha(p, 64, 32, 34), c.centre) << c.lineWidth << " " << c.round;
    EXPECT_FLOAT_EQ(alpha(p, 64, 32, 8), c.tip) << c.lineWidth << " " << c.round;
  }
}

TEST_F(DrawingTest, MaskFiguresAndBadRequests) {
  auto mask = figures_->createMaskImage(3, {}, 16, 16);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->format, service().maskFormat);
  const std::vector<float> m = pixels(*mask->texture);
  EXPECT_FLOAT_EQ(m[8 * 16 + 8], 1.0f);
  EXPECT_FLOAT_EQ(m[0], 0.0f);

  EXPECT_EQ(figures_->createFigureImage(8, {}, 8, 8, {1, 1, 1, 1}, 1, false), nullptr);
  EXPECT_EQ(figures_->createFigureImage(-1, {}, 8, 8, {1, 1, 1, 1}, 1, false), nullptr);
  EXPECT_EQ(figures_->createFigureImage(2, {}, 0, 8, {1, 1, 1, 1}, 1, false), nullptr);
  EXPECT_EQ(figures_->createFigureImage(2, {}, -5, 8, {1, 1, 1, 1}, 1, false), nullptr);
  EXPECT_EQ(figures_->createFigureImage(0, {0, 0}, 8, 8, {1, 1, 1, 1}, 1, false), nullptr);
}

TEST_F(DrawingTest, SvgRecolourWhenMonochrome) {
  TestSupport::TempDir dir;
  const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 8'>";
  const auto mono = writeSvg(dir, "mono.svg", head + "<rect width='8' height='8' fill='#ff0000'/></svg>");
  const auto two = writeSvg(dir, "two.svg",
                            head + "<rect width='4' height='8' fill='red'/><rect x='4' width='4' height='8' style='fill:#0000ff'/></svg>");
  const auto plain = writeSvg(dir, "plain.svg", head + "<rect width='8' height='8'/></svg>");

  auto m = Media::SvgDocument::createResourceBuffer(mono, 8, 8, {0, 1, 0, 1});
  ASSERT_NE(m, nullptr);
  const std::vector<float> mp = pixels(*m->texture);
  EXPECT_EQ(std::vector<float>(mp.begin(), mp.begin() + 4), (std::vector<float>{0, 1, 0, 1}));

  auto t = Media::SvgDocument::createResourceBuffer(two, 8, 8, {0, 1, 0, 1});
  const std::vector<float> tp = pixels(*t->texture);
  EXPECT_EQ(std::vector<float>(tp.begin(), tp.begin() + 4), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<float>(tp.begin() + 28, tp.begin() + 32), (std::vector<float>{0, 0, 1, 1}));

  // No fill anywhere: the root turns white, which then takes the colour.
  Media::SvgDocument doc(plain);
  EXPECT_TRUE(doc.monochrome);
  EXPECT_FALSE(doc.sized);
  auto p = Media::SvgDocument::createResourceBuffer(plain, 8, 8, {0, 0, 1, 1});
  const std::vector<float> pp = pixels(*p->texture);
  EXPECT_EQ(std::vector<float>(pp.begin(), pp.begin() + 4), (std::vector<float>{0, 0, 1, 1}));
}

TEST_F(DrawingTest, SvgSizeStretchesAndViewportFits) {
  TestSupport::TempDir dir;
  const auto sized = writeSvg(dir, "sized.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='2' height='2'/></svg>");
  const auto boxed = writeSvg(dir, "boxed.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><rect width='2' height='2'/></svg>");
  auto s = Media::SvgDocument::createResourceBuffer(sized, 8, 8, {1, 1, 1, 1});
  const std::vector<float> sp = pixels(*s->texture);
  EXPECT_FLOAT_EQ(alpha(sp, 8, 3, 3), 1);
  EXPECT_FLOAT_EQ(alpha(sp, 8, 5, 5), 0);
  // 4 × 4 fitted into 8 × 4: scale 1, centred.
  auto b = Media::SvgDocument::createResourceBuffer(boxed, 8, 4, {1, 1, 1, 1});
  const std::vector<float> bp = pixels(*b->texture);
  EXPECT_FLOAT_EQ(alpha(bp, 8, 1, 1), 0);
  EXPECT_FLOAT_EQ(alpha(bp, 8, 3, 1), 1);
  EXPECT_FLOAT_EQ(alpha(bp, 8, 3, 2), 0);
}

TEST_F(DrawingTest, SvgThatNestsOrRepeatsWithoutBoundIsRefused) {
  TestSupport::TempDir dir;
  const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                           "viewBox='0 0 8 8'>";
  const auto nested = [&](int depth) {
    std::string text = head;
    for (int i = 0; i < depth; ++i) text += "<g>";
    text += "<rect width='8' height='8'/>";
    for (int i = 0; i < depth; ++i) text += "</g>";
    return text + "</svg>";
  };
  // Each level draws the one below ten times.
  const auto repeated = [&](int levels) {
    std::string text = head + "<defs><rect id='l0' width='8' height='8'/>";
    for (int level = 1; level <= levels; ++level) {
      text += "<g id='l" + std::to_string(level) + "'>";
      for (int i = 0; i < 10; ++i) text += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
      text += "</g>";
    }
    return text + "</defs><use href='#l" + std::to_string(levels) + "'/></svg>";
  };
  struct Case {
    const char* what;
    std::string text;
    bool drawn;
  };
  const Case cases[] = {
      {"nested 100 deep", nested(100), true},
      {"nested 5000 deep", nested(5000), false},
      {"a thousand copies", repeated(3), true},
      {"a million million copies", repeated(12), false},
      {"a copy of itself", head + "<g id='a'><rect width='8' height='8'/><use href='#a'/></g></svg>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = writeSvg(dir, "figure.svg", c.text);
    EXPECT_EQ(Media::SvgDocument::canLoadFile(path), c.drawn);
    const auto image = Media::SvgDocument::createResourceBuffer(path, 8, 8, {1, 1, 1, 1});
    ASSERT_EQ(image != nullptr, c.drawn);
    if (image) {
      EXPECT_FLOAT_EQ(alpha(pixels(*image->texture), 8, 4, 4), 1.0f);
    }
  }
  // A pipe named as a figure is no file to read.
  ASSERT_EQ(mkfifo((dir / "pipe.svg").c_str(), 0600), 0);
  const std::wstring pipe = System::toWide((dir / "pipe.svg").string());
  EXPECT_EQ(TestSupport::runBounded([&] { return Media::SvgDocument::canLoadFile(pipe) ? 1 : 0; },
                                    std::uint64_t{256} << 20, 60),
            0);
}

TEST_F(DrawingTest, BrokenSvgGivesNoImage) {
  TestSupport::TempDir dir;
  const auto broken = writeSvg(dir, "broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
  const auto other = writeSvg(dir, "other.svg", "<html/>");
  const auto good = writeSvg(dir, "good.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  const std::wstring missing = System::toWide((dir / "missing.svg").string());
  for (const auto& path : {broken, other, missing}) {
    EXPECT_EQ(Media::SvgDocument::createResourceBuffer(path, 8, 8, {1, 1, 1, 1}), nullptr);
    EXPECT_FALSE(Media::SvgDocument::canLoadFile(path));
  }
  EXPECT_TRUE(Media::SvgDocument::canLoadFile(good));
  EXPECT_TRUE(Media::isSvgFile(L"a/b.SVG"));
  EXPECT_FALSE(Media::isSvgFile(L"a/svg"));

  // A figure of a broken file draws nothing.
  Resource::FigureItem item;
  item.file = broken;
  EXPECT_EQ(item.createImage({}, 8, 8, {1, 1, 1, 1}, 1, false, Media::Gpu::FORMAT_UNKNOWN), nullptr);
}

TEST_F(DrawingTest, TransitionListAndFigureWipes) {
  ASSERT_EQ(transitions_->size(), 7u);
  EXPECT_EQ(transitions_->item(0).name, L"ワイプ(円)");
  EXPECT_EQ(transitions_->item(6).name, L"ワイプ(ハート)");
  EXPECT_FLOAT_EQ(transitions_->item(0).scale, 1.4142135f);

  // Without fit the circle at progress 1 covers the corners.
  auto whole = transitions_->item(0).createImage(64, 36, 1.0f, 0, false);
  const std::vector<float> w = pixels(*whole->texture);
  EXPECT_FLOAT_EQ(alpha(w, 64, 0, 0), 1);
  EXPECT_FLOAT_EQ(alpha(w, 64, 63, 35), 1);
  // With fit it is a circle of 0.5 × 64 × √2 ≈ 45.3 at progress 0.5.
  auto fit = transitions_->item(0).createImage(64, 36, 0.5f, 0, true);
  const std::vector<float> f = pixels(*fit->texture);
  EXPECT_FLOAT_EQ(alpha(f, 64, 32 - 21, 18), 1);
  EXPECT_FLOAT_EQ(alpha(f, 64, 32 - 24, 18), 0);
  EXPECT_FLOAT_EQ(alpha(f, 64, 32, 0), 1);  // taller than the frame
  auto none = transitions_->item(5).createImage(16, 16, 0.0f, 0, false);
  EXPECT_FLOAT_EQ(alpha(pixels(*none->texture), 16, 8, 8), 0);
  for (std::size_t i = 0; i < transitions_->size(); ++i) {
    EXPECT_EQ(transitions_->item(i).createImage(0, 16, 0.5f, 0, false), nullptr);
    EXPECT_EQ(transitions_->item(i).createImage(16, 0, 0.5f, 0, false), nullptr);
  }
}

TEST_F(DrawingTest, EdgeAndClockWipesUseTheClipFilters) {
  Media::TransitionServices services;
  const std::string text = TestSupport::exceptionText([&] { transitions_->item(2).createImage(8, 8, 0.5f, 0, false); });
  EXPECT_NE(text.find("default effect not found"), std::string::npos) << text;
  EXPECT_NE(text.find("Effect::AngleClipFilter"), std::string::npos) << text;

  std::vector<float> calls;
  System::Installer installed(Media::neighbours().transitions, &services);
  services.angleClip = [&](Media::ResourceBuffer&, float base, float range, float cx, float cy, std::int32_t blur, bool) {
    calls = {base, range, cx, cy, static_cast<float>(blur)};
  };
  services.lineClip = [&](Media::ResourceBuffer&, float angle, float width, float cx, float cy, std::int32_t blur) {
    calls = {angle, width, cx, cy, static_cast<float>(blur)};
  };
  auto clock = transitions_->item(2).createImage(8, 8, 0.25f, 3, false);
  EXPECT_EQ(calls, (std::vector<float>{90, -270, 0, 0, 3}));
  EXPECT_FLOAT_EQ(alpha(pixels(*clock->texture), 8, 4, 4), 1);  // opaque black before the clip
  transitions_->item(3).createImage(20, 10, 0.5f, 0, false);
  EXPECT_EQ(calls, (std::vector<float>{-90, 0, 0, 0, 0}));
  transitions_->item(4).createImage(20, 10, 1.0f, 2, false);
  EXPECT_EQ(calls, (std::vector<float>{0, 0, 0, 5, 2}));
}

TEST_F(DrawingTest, EffectFrameworkSeesFontsFiguresAndImages) {
  Media::MediaServiceEntry entry;
  Effect::MediaServices* media = &entry;
  std::vector<const Effect::FontDefinition*> fonts;
  media->getSortedFontList(fonts);
  EXPECT_FALSE(fonts.empty());
  EXPECT_EQ(media->getFigureList(), figures_->names());
  const auto star = media->createFigureImage(6, nullptr, 16, 16, {1, 1, 1, 1}, 65536, 0);
  ASSERT_NE(star, nullptr);
  const auto copy = media->cloneImage(*star);
  EXPECT_EQ(pixels(*copy->texture), pixels(*star->texture));
  // Working-format CPU images upload as they are.
  auto cpu = Media::createImageBuffer(10, 1, 1);
  const std::uint16_t half[4] = {GpuTesting::toHalf(0.5f), 0, 0, GpuTesting::toHalf(1.0f)};
  std::memcpy(cpu->data(), half, 8);
  const auto uploaded = media->createFromImage(*cpu);
  ASSERT_NE(uploaded, nullptr);
  EXPECT_EQ(pixels(*uploaded->texture), (std::vector<float>{0.5f, 0, 0, 1}));
}

TEST(LuminanceMask, LimitsFollowProgressAndBlur) {
  const float g = 1.0f / 24.0f;
  auto start = Resource::makeLuminanceMaskConstants(0, 0, false, 10, 10, 10, 10);
  EXPECT_FLOAT_EQ(start.limitMin, 1);
  EXPECT_FLOAT_EQ(start.limitMax, 1 + 2 * g);
  auto end = Resource::makeLuminanceMaskConstants(1, 0, false, 10, 10, 10, 10);
  EXPECT_NEAR(end.limitMin, -2 * g, 1e-6);
  EXPECT_NEAR(end.limitMax, 0, 1e-6);
  // Luminance 0.5 starts to show after progress 0.5 / (1 + 1/12).
  auto edge = Resource::makeLuminanceMaskConstants(0.5f / (1 + 1.0f / 12), 0, false, 10, 10, 10, 10);
  EXPECT_NEAR(edge.limitMin, 0.5f, 1e-6);
  auto full = Resource::makeLuminanceMaskConstants((0.5f + 1.0f / 12) / (1 + 1.0f / 12), 0, false, 10, 10, 10, 10);
  EXPECT_NEAR(full.limitMax, 0.5f, 1e-6);
  auto blurred = Resource::makeLuminanceMaskConstants(0, 8, false, 10, 10, 10, 10);
  EXPECT_FLOAT_EQ(blurred.limitMax - blurred.limitMin, 2 * 24.0f / 384);
  // Fit keeps the picture's aspect: wide frame, square picture.
  auto wide = Resource::makeLuminanceMaskConstants(0, 0, true, 200, 100, 50, 50);
  EXPECT_FLOAT_EQ(wide.scaleX, 1);
  EXPECT_FLOAT_EQ(wide.scaleY, 0.5f);
  auto tall = Resource::makeLuminanceMaskConstants(0, 0, true, 100, 200, 50, 50);
  EXPECT_FLOAT_EQ(tall.scaleX, 0.5f);
  EXPECT_FLOAT_EQ(tall.scaleY, 1);
}

}  // namespace
