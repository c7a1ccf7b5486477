// obj.copybuffer and obj.clearbuffer between the object image, the frame,
// the render's temporary buffers and image files of the script's folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/cache_service.h"
#include "media/image_service.h"
#include "media_files.h"
#include "plugin/input_service.h"
#include "script_gpu_fixture.h"
#include "support/test_support.h"
#include "system/service.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

class BufferTest : public ScriptGpuTest {};

const std::vector<float> kRed{1, 0, 0, 1};
const std::vector<float> kGreen{0, 1, 0, 1};
const std::vector<float> kBlue{0, 0, 1, 1};

TEST_P(BufferTest, TheObjectGoesToATemporaryBufferAndBack) {
  object = solid(4, 2, kRed);
  EXPECT_EQ(run("obj.copybuffer('tmp', 'obj') obj.clearbuffer('object')"
                "mes(tostring(obj.copybuffer('obj', 'tmp')) .. ',' .. obj.w .. 'x' .. obj.h)"),
            L"true,4x2");
  expectPixel(pixelAt(*object->texture, 3, 1), kRed);
  buffers.insert("cache:big", solid(8, 6, kGreen), 48);
  EXPECT_EQ(run("obj.copybuffer('obj', 'cache:big') mes(obj.w .. 'x' .. obj.h)"), L"8x6") << "the fields follow";
  expectPixel(pixelAt(*object->texture, 7, 5), kGreen);
  EXPECT_EQ(run("mes(tostring(obj.copybuffer('obj', 'cache:never')))"), L"false");
  EXPECT_EQ(object->width, 8u) << "a missing source changes nothing";
}

TEST_P(BufferTest, TheFrameIsCopiedWholeAndOnlyFromImagesOfItsSize) {
  fillFrame(kBlue);
  EXPECT_EQ(run("obj.copybuffer('obj', 'frm') obj.copybuffer('tmp', 'framebuffer') mes(obj.w .. 'x' .. obj.h)"),
            L"64x32");
  expectPixel(pixelAt(*object->texture, 63, 31), kBlue);
  ASSERT_NE(buffers.find("tempbuffer"), nullptr);
  expectPixel(pixelAt(*buffers.find("tempbuffer")->texture, 10, 10), kBlue);

  object = solid(kFrameWidth, kFrameHeight, kGreen);
  EXPECT_EQ(run("mes(tostring(obj.copybuffer('framebuffer', 'obj')))"), L"true");
  expectPixel(pixelAt(*frame.texture, 5, 5), kGreen);
  const struct {
    const char* call;
    const char* error;
  } errors[] = {
      {"obj.copybuffer('frm', 'obj')", "invalid buffer type"},
      {"obj.copybuffer('object', 'object')", "invalid buffer type"},
      {"obj.copybuffer('tmp', 'nowhere')", "invalid buffer type"},
      {"obj.copybuffer('tmp', 'image:x.png') obj.copybuffer('framebuffer', 'image:x.png')", "invalid buffer type"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(exceptionText([&] { run(c.call); }), HasSubstr(c.error));
  }
  object = solid(4, 4, kRed);
  EXPECT_THAT(exceptionText([&] { run("obj.copybuffer('framebuffer', 'obj')"); }),
              HasSubstr("different buffer size"));
  EXPECT_THAT(exceptionText([&] { runMovement("obj.copybuffer('tmp', 'obj')", GetParam()); }),
              HasSubstr("not effect script."));
}

TEST_P(BufferTest, ACacheNameKeepsTheLatestSize) {
  object = solid(4, 4, kRed);
  run("obj.copybuffer('cache:a', 'obj')");
  object = solid(8, 2, kGreen);
  run("obj.copybuffer('cache:a', 'obj') obj.copybuffer('cache:a', 'cache:a')");
  const auto kept = buffers.find("cache:a");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->width, 8u);
  EXPECT_EQ(kept->height, 2u);
  expectPixel(pixelAt(*kept->texture, 7, 1), kGreen);  // a buffer copied onto itself stays
}

TEST_P(BufferTest, ClearbufferFillsWithAnOpaqueColourOrTransparency) {
  object = solid(2, 2, {1, 1, 1, 1});
  buffers.insert("cache:c", solid(2, 2, {1, 1, 1, 1}), 4);
  run("obj.clearbuffer('object') obj.clearbuffer('cache:c', 0x00ff00) obj.clearbuffer('framebuffer', 0x0000ff)"
      "obj.clearbuffer('cache:never', 0xffffff)");
  expectPixel(pixelAt(*object->texture, 1, 1), {0, 0, 0, 0});
  expectPixel(pixelAt(*buffers.find("cache:c")->texture, 0, 0), kGreen);
  expectPixel(pixelAt(*frame.texture, 63, 0), kBlue);
  run("obj.clearbuffer('object', 0xff0000)");
  expectPixel(pixelAt(*object->texture, 0, 1), kRed);
  EXPECT_THAT(exceptionText([&] { run("obj.clearbuffer('obj')"); }), HasSubstr("invalid buffer type. target"));
  EXPECT_THAT(exceptionText([&] { runMovement("obj.clearbuffer('tempbuffer')", GetParam()); }),
              HasSubstr("not effect script."));
}

TEST_P(BufferTest, ImageFilesComeFromTheScriptsFolder) {
  TestSupport::FolderVariables folders;
  System::ServiceReference<Media::ImageService> images;
  System::ServiceReference<Plugin::InputService> input;
  System::ServiceReference<Cache::CacheService> caches;
  TestSupport::TempDir scripts;
  // Three pixels: blue, green, red (B, G, R bytes).
  TestSupport::writeFile(scripts / "pic.bmp",
                         PluginTest::buildBmp(3, 1, 24, {std::string("\xff\0\0\0\xff\0\0\0\xff", 9)}));
  auto effect = scriptFile(scripts.path(), "load",
                           "mes(tostring(obj.copybuffer('obj', 'image:pic.bmp')) .. obj.w .. 'x' .. obj.h)"
                           "mes(',' .. tostring(obj.copybuffer('cache:pic', 'image:pic.bmp')))"
                           "mes(',' .. tostring(obj.copybuffer('obj', 'image:missing.bmp')))",
                           GetParam());
  EXPECT_EQ(run(*effect, effect->getScriptSource()->getSource()), L"true3x1,true,false");
  expectPixel(pixelAt(*object->texture, 0, 0), kBlue);
  expectPixel(pixelAt(*object->texture, 2, 0), kRed);
  ASSERT_NE(buffers.find("cache:pic"), nullptr);
  expectPixel(pixelAt(*buffers.find("cache:pic")->texture, 1, 0), kGreen);
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, BufferTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
