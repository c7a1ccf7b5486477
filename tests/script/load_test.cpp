// obj.load of every type on the software device, with the real image
// cache, input readers, figures and fonts; other layers' objects and the
// object drawn before come from a stand-in of rendering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/cache_service.h"
#include "edit/object.h"
#include "media/direct2d_service.h"
#include "media/figure_list.h"
#include "media/image_service.h"
#include "media/neighbours.h"
#include "media/path_data.h"
#include "media/stroke_styles.h"
#include "media/transition_list.h"
#include "media_files.h"
#include "plugin/input_service.h"
#include "script/neighbours.h"
#include "script_gpu_fixture.h"
#include "support/test_support.h"
#include "system/file_name.h"
#include "system/installer.h"
#include "system/service.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

const std::vector<float> kRed{1, 0, 0, 1};
const std::vector<float> kGreen{0, 1, 0, 1};

// An input whose image is a 3 x 2 plane; it records whether it saw a
// pre-input buffer.
class PlaneInput : public Effect::EffectBase {
 public:
  PlaneInput() : EffectBase(L"plane input", Effect::kInput, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<PlaneInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    sawPreInput = context.preInputBuffer != nullptr;
    return ScriptGpuTest::solid(3, 2, kGreen);
  }
  bool sawPreInput = false;
};

// Widens the image by one pixel.
class WidenFilter : public Effect::EffectBase {
 public:
  WidenFilter() : EffectBase(L"widen", Effect::kFilter, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<WidenFilter>(); }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject&,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    return image->cloneCanvas(image->width + 1, image->height, 0, 0);
  }
};

// Layer 2 holds an object of the plane input and the filter; the object
// drawn before is kept once.
class Layers : public Plugin::ScriptRenderAccess {
 public:
  Layers() {
    other->effects = {std::make_shared<PlaneInput>(), std::make_shared<WidenFilter>()};
  }
  void getSceneSize(const Render::RenderObject&, std::int32_t& width, std::int32_t& height) override {
    width = 64;
    height = 32;
  }
  bool selectLayerObject(Render::RenderObject& context, std::int32_t layer) override {
    if (layer != 1) return false;
    context.currentObject = other;
    return true;
  }
  std::unique_ptr<Media::ResourceBuffer> takeBeforeImage(Render::RenderObject&) override { return std::move(before); }
  std::shared_ptr<Edit::Object> other = std::make_shared<Edit::Object>(0, 99, 1);
  std::unique_ptr<Media::ResourceBuffer> before;
};

class LoadTest : public ScriptGpuTest {
 protected:
  static void SetUpTestSuite() {
    System::acquire<Media::Direct2DService>();
    MediaGpuTest::SetUpTestSuite();
    folders_ = new TestSupport::FolderVariables();
    System::FileName::initializeVariableList();
    paths_ = new Resource::FigurePathList();
    strokes_ = new Resource::StrokeStyleList();
    figures_ = new Resource::FigureList(*paths_);
    transitions_ = new Resource::TransitionList(*paths_);
    installed_.install(Media::neighbours().drawing, Media::DrawingResources{strokes_, paths_, figures_, transitions_});
  }
  static void TearDownTestSuite() {
    installed_.remove();
    delete transitions_;
    delete figures_;
    delete strokes_;
    delete paths_;
    delete folders_;
    MediaGpuTest::TearDownTestSuite();
    System::release<Media::Direct2DService>();
  }

  std::string size() { return "mes(obj.w .. 'x' .. obj.h)"; }

  Layers layers;
  System::Installer rendering{Plugin::scriptNeighbours().render, &layers};
  static inline TestSupport::FolderVariables* folders_ = nullptr;
  static inline Resource::FigurePathList* paths_ = nullptr;
  static inline Resource::StrokeStyleList* strokes_ = nullptr;
  static inline Resource::FigureList* figures_ = nullptr;
  static inline Resource::TransitionList* transitions_ = nullptr;
  static inline System::Installer installed_;
};

TEST_P(LoadTest, APlaneResetsThePlacementAndShowsItsSize) {
  EXPECT_EQ(run("obj.ox = 5 obj.rz = 9 obj.zoom = 3 obj.alpha = 0.5 obj.cx = 2 obj.load('plane', 6, 4, 0x00ff00)"
                "mes(obj.ox .. obj.rz .. obj.zoom .. obj.alpha .. obj.cx .. ',')" +
                size()),
            L"00110,6x4");
  expectPixel(pixelAt(*object->texture, 5, 3), kGreen);
  run("obj.load('plane', 2, 2)");
  expectPixel(pixelAt(*object->texture, 1, 1), {0, 0, 0, 0});
  run("obj.load('plane', 0, 2)");
  EXPECT_EQ(object, nullptr);
  EXPECT_THAT(exceptionText([&] { run("obj.load('plane', 2)"); }), HasSubstr("bad argument #3"));
  EXPECT_THAT(exceptionText([&] { runMovement("obj.load('plane', 2, 2)", GetParam()); }),
              HasSubstr("not effect script."));
}

TEST_P(LoadTest, TheFrameIsCopiedWholeOrByRegion) {
  fillFrame(kRed);
  TestSupport::LogCapture log;
  EXPECT_EQ(run("obj.load('framebuffer')" + size()), L"64x32");
  expectPixel(pixelAt(*object->texture, 63, 31), kRed);
  EXPECT_EQ(run("obj.load('framebuffer', 10, 2, 1000, 5)" + size()), L"54x5");
  EXPECT_EQ(run("obj.load('framebuffer', 10, 2, 20, 5, true)" + size()), L"20x5");
  EXPECT_EQ(run("obj.load('framebuffer', 10, 2, true)" + size()), L"64x32") << "two values: no region";
  EXPECT_EQ(run("obj.load('framebuffer', 10, 2, 0, 5)" + size()), L"64x32") << "an empty region keeps the image";
  ASSERT_EQ(log.ofType("SCRIPT").size(), 1u);
  EXPECT_EQ(log.ofType("SCRIPT")[0].message, "invalid framebuffer range");
}

TEST_P(LoadTest, TheTemporaryBufferGivesItsRegion) {
  EXPECT_THAT(exceptionText([&] { run("obj.load('tempbuffer')"); }), HasSubstr("tempbuffer not exist"));
  std::vector<float> pixels;
  for (int i = 0; i < 8 * 4; ++i) {
    const std::vector<float>& colour = i % 8 >= 4 ? kGreen : kRed;
    pixels.insert(pixels.end(), colour.begin(), colour.end());
  }
  buffers.insert("tempbuffer", pixelsOf(8, 4, pixels), 32);
  object = solid(2, 2, kRed);
  EXPECT_EQ(run("obj.load('tempbuffer', 4, 1, 10, 2)" + size()), L"4x2");
  expectPixel(pixelAt(*object->texture, 0, 0), kGreen);
  object.reset();
  EXPECT_EQ(run("obj.load('tempbuffer', 4, 1, 10, 2)" + size()), L"4x2") << "also without an image before";
  expectPixel(pixelAt(*object->texture, 3, 1), kGreen);
  EXPECT_EQ(run("obj.load('tempbuffer')" + size()), L"8x4");
  TestSupport::LogCapture log;
  EXPECT_EQ(run("obj.load('tempbuffer', 8, 0, 4, 4)" + size()), L"8x4") << "an empty region keeps the image";
  ASSERT_EQ(log.ofType("SCRIPT").size(), 1u);
  EXPECT_EQ(log.ofType("SCRIPT")[0].message, "invalid tempbuffer range");
  EXPECT_THAT(exceptionText([&] { run("obj.load('tempbuffer', 1)"); }), HasSubstr("bad argument #3"));
}

TEST_P(LoadTest, AnotherLayersObjectRunsWithoutTheScriptsPreInputBuffer) {
  context.preInputBuffer = std::shared_ptr<Render::PreInputBuffer>(reinterpret_cast<Render::PreInputBuffer*>(8),
                                                                   [](Render::PreInputBuffer*) {});
  EXPECT_EQ(run("obj.load('layer', 2)" + size()), L"3x2");
  EXPECT_FALSE(dynamic_cast<PlaneInput&>(*layers.other->effects[0]).sawPreInput);
  EXPECT_EQ(run("obj.load('layer', 2, true)" + size()), L"4x2");
  for (const char* layer : {"0", "3"}) {
    object = solid(2, 2, kRed);
    EXPECT_EQ(run(std::string("obj.load('layer', ") + layer + ")" + size()), L"0x0") << layer;
  }
  layers.other->effects[0]->disable = 1;
  EXPECT_EQ(run("obj.load('layer', 2)" + size()), L"0x0");
  context.preInputBuffer.reset();
}

TEST_P(LoadTest, TheObjectDrawnBeforeIsTakenOnce) {
  layers.before = solid(5, 1, kRed);
  EXPECT_EQ(run("obj.load('before') mes(obj.w .. ',') obj.load('before')" + size()), L"5,0x0");
}

TEST_P(LoadTest, TextUsesTheFontSettingsAndAnEmptyTextKeepsTheImage) {
  EXPECT_EQ(run("obj.load('text', 'Ab')  mes(tostring(obj.w > 10 and obj.h > 10))"), L"true");
  const std::uint32_t plain = object->width;
  run("obj.setfont('', 40, 9) obj.load('text', 'Ab')");
  EXPECT_GT(object->width, plain) << "a decoration above 6 draws the thick corner-cut outline";
  object = solid(2, 2, kRed);
  EXPECT_EQ(run("obj.load('text', '')" + size()), L"2x2");
  EXPECT_EQ(run("obj.load('some words')  mes(tostring(obj.w > 50))"), L"true") << "a string that is nothing else";
}

TEST_P(LoadTest, FiguresByNameOrFile) {
  EXPECT_EQ(run("obj.load('figure', '円', 0xff0000, 20)" + size()), L"20x20");
  expectPixel(pixelAt(*object->texture, 10, 10), kRed);
  EXPECT_EQ(run("obj.load('四角形')" + size()), L"100x100") << "a figure name is deduced";
  EXPECT_EQ(run("obj.load('figure', '円', 0xff0000, 0)" + size()), L"0x0");
  EXPECT_THAT(exceptionText([&] { run("obj.load('figure', 'no such figure')"); }), HasSubstr("figure not exist"));
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "bad.svg", "not svg");
  EXPECT_THAT(exceptionText([&] { run("obj.load('figure', '" + (dir / "bad.svg").string() + "')"); }),
              HasSubstr("not supported figure file"));
}

TEST_P(LoadTest, ImageFilesAndMoviesThroughTheCaches) {
  System::ServiceReference<Media::ImageService> images;
  System::ServiceReference<Plugin::InputService> input;
  System::ServiceReference<Cache::CacheService> caches;
  TestSupport::TempDir scripts;
  TestSupport::writeFile(scripts / "pic.bmp",
                         PluginTest::buildBmp(3, 1, 24, {std::string("\xff\0\0\0\xff\0\0\0\xff", 9)}));
  auto effect = scriptFile(scripts.path(), "load",
                           "obj.load('image', 'pic.bmp') mes(obj.w .. 'x' .. obj.h)"
                           "obj.load('pic.bmp') mes(',' .. obj.w)"
                           "obj.load('image', 'missing.bmp') mes(',' .. obj.w)"
                           "mes(',' .. obj.load('movie', 'pic.bmp') .. ',' .. obj.w)",  // a still reads as one frame of one second
                           GetParam());
  EXPECT_EQ(run(*effect, effect->getScriptSource()->getSource()), L"3x1,3,0,1,3");
}

// Three frames of 2 x 1 at 30 per second: red, green, blue.
std::string threeFrameAvi() {
  PluginTest::AviStream stream;
  stream.format = PluginTest::bitmapHeader(2, 1, 24, "");
  for (const char* bgr : {"\0\0\xff", "\0\xff\0", "\xff\0\0"}) {
    std::string row = std::string(bgr, 3) + std::string(bgr, 3) + std::string(2, '\0');
    stream.chunks.push_back({row, true});
  }
  return PluginTest::buildAvi({stream});
}

TEST_P(LoadTest, AMovieShowsTheFrameAtTheTimeAndGivesItsLength) {
  System::ServiceReference<Media::ImageService> images;
  System::ServiceReference<Plugin::InputService> input;
  System::ServiceReference<Cache::CacheService> caches;
  TestSupport::TempDir scripts;
  TestSupport::writeFile(scripts / "clip.avi", threeFrameAvi());
  auto effect = scriptFile(scripts.path(), "movie",
                           "mes(obj.load('movie', 'clip.avi', 1.2 / 30) .. ',' .. obj.w .. 'x' .. obj.h)", GetParam());
  EXPECT_EQ(run(*effect, effect->getScriptSource()->getSource()), L"0.1,2x1");
  expectPixel(pixelAt(*object->texture, 1, 0), kGreen);
  auto deduced = scriptFile(scripts.path(), "deduced", "mes(obj.load('clip.avi'))", GetParam());
  EXPECT_EQ(run(*deduced, deduced->getScriptSource()->getSource()), L"0.1") << "the extension makes it a movie";
  expectPixel(pixelAt(*object->texture, 0, 0), kRed);  // at the object's own time
  EXPECT_THAT(exceptionText([&] { run("obj.load('movie', 'clip.avi', 0, 'x')"); }), HasSubstr("bad argument #4"));
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, LoadTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
