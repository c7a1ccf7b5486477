#pragma once
// Scripts on the software GPU device: an effect run with an object image,
// a 64 x 32 frame target and the render's temporary buffers, under both
// Lua libraries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/gpu_image.h"
#include "media_fixture.h"
#include "script_fixture.h"

namespace ScriptTest {

class ScriptGpuTest : public MediaTesting::MediaGpuTest,
                      public ::testing::WithParamInterface<const char*>,
                      public ScriptFixture {
 public:
  static constexpr std::uint32_t kFrameWidth = 64;
  static constexpr std::uint32_t kFrameHeight = 32;

  ScriptGpuTest();
  using ScriptFixture::context;

  // A working-format image of the premultiplied RGBA values, and one of one
  // colour.
  static std::unique_ptr<Media::ResourceBuffer> pixelsOf(std::uint32_t width, std::uint32_t height,
                                                         const std::vector<float>& rgba) {
    return image(width, height, rgba);
  }
  static std::unique_ptr<Media::ResourceBuffer> solid(std::uint32_t width, std::uint32_t height,
                                                      std::vector<float> rgba);

 protected:
  // Runs the source on a script of the language of the test, starting with
  // `object` (none by default), where the image the run ends with stays.
  // Returns what the script passed to mes.
  std::wstring run(const std::string& source);
  std::wstring run(Effect::ScriptEffect& effect, const std::string& source);

  // The four floats of one pixel.
  static std::vector<float> pixelAt(Platform::Gpu::Texture2D& texture, std::uint32_t x, std::uint32_t y);
  void fillFrame(std::vector<float> rgba);

  std::unique_ptr<Media::ResourceBuffer> object;
  Media::RenderBuffer frame;
  Effect::TempBufferMap buffers;
};

// Four floats compared with a tolerance that half floats keep.
void expectPixel(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 2e-3f);

}  // namespace ScriptTest
