#include "script_gpu_fixture.h"

namespace ScriptTest {

ScriptGpuTest::ScriptGpuTest() {
  frame.format = service().pixelFormat;
  frame.createTexture2D(kFrameWidth, kFrameHeight);
  fillFrame({0, 0, 0, 0});
  context.frameTarget = &frame;
  context.tempBuffers = &buffers;
}

std::unique_ptr<Media::ResourceBuffer> ScriptGpuTest::solid(std::uint32_t width, std::uint32_t height,
                                                            std::vector<float> rgba) {
  std::vector<float> pixels;
  for (std::uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  return MediaGpuTest::image(width, height, pixels);
}

std::wstring ScriptGpuTest::run(const std::string& source) { return run(*prototype("", GetParam()), source); }

std::wstring ScriptGpuTest::run(Effect::ScriptEffect& effect, const std::string& source) {
  return runEffect(effect, &source, &object);
}

std::vector<float> ScriptGpuTest::pixelAt(Platform::Gpu::Texture2D& texture, std::uint32_t x, std::uint32_t y) {
  const std::vector<float> all = pixels(texture);
  const std::size_t at = (std::size_t{y} * texture.desc().width + x) * 4;
  return {all.begin() + static_cast<std::ptrdiff_t>(at), all.begin() + static_cast<std::ptrdiff_t>(at + 4)};
}

void ScriptGpuTest::fillFrame(std::vector<float> rgba) {
  std::vector<float> pixels;
  for (std::uint32_t i = 0; i < kFrameWidth * kFrameHeight; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  fill(*frame.texture, pixels);
}

void expectPixel(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

}  // namespace ScriptTest
