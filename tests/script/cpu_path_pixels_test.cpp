// The scripts' pixel operations on the CPU beside the device: putpixel and
// copypixel within the object, from the frame and back, in every blend,
// leave the same pixels whichever body ran them.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "media/direct3d_service.h"
#include "script_gpu_fixture.h"

namespace ScriptTest {
namespace {

class CpuPathPixelTest : public ScriptGpuTest {
 protected:
  void SetUp() override {
    if (!service().device->adapterInfo().hostRendering) GTEST_SKIP() << "the device renders on the GPU path";
  }

  // Every pixel of the object and the frame after the script.
  std::vector<float> after(const std::string& source) {
    fillFrame({0.2f, 0.1f, 0.6f, 0.8f});
    object = pixelsOf(
        3, 2, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0.125f, 0.25f, 0.375f, 0.5f, 0.3f, 0, 0.1f, 0.4f, 0, 1, 0, 1});
    run(source);
    std::vector<float> all;
    // The object's six pixels and the frame's corner that the script touches.
    for (const auto& [texture, width, height] :
         {std::tuple{object->texture.get(), 3u, 2u}, std::tuple{frame.texture.get(), 4u, 3u}}) {
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
          const auto p = pixelAt(*texture, x, y);
          all.insert(all.end(), p.begin(), p.end());
        }
    }
    return all;
  }
};

TEST_P(CpuPathPixelTest, PixelOperationsLeaveThePixelsTheDeviceLeaves) {
  Platform::Gpu::Context& gpu = *service().context;
  for (const char* blend :
       {"", "obj.pixeloption('blend', 0)", "obj.pixeloption('blend', 1)", "obj.pixeloption('blend', 2)",
        "obj.pixeloption('blend', 3)", "obj.pixeloption('blend', 7)"}) {
    SCOPED_TRACE(blend);
    const std::string source =
        std::string(blend) +
        " obj.putpixel(1, 0, 0xff8000, 0.4) obj.putpixel(-1, 0, 0xffffff, 1)"
        " obj.copypixel(0, 1, 1, 1) obj.copypixel(2, 0, 7, 7)"
        " obj.pixeloption('get', 'frm') obj.copypixel(1, 1, 2, 2)"
        " obj.pixeloption('put', 'framebuffer') obj.pixeloption('get', 'object') obj.copypixel(3, 2, 0, 1)";
    gpu.resetPassCounts();
    const std::vector<float> cpu = after(source);
    auto counts = gpu.passCounts();
    for (const char* shader : {"put_pixel", "copy_pixel", "copy_pixel_within"}) {
      EXPECT_GT(counts[shader].host, 0u) << shader;
      EXPECT_EQ(counts[shader].device, 0u) << shader;
    }
    service().device->setHostKernels(false);
    const std::vector<float> device = after(source);
    service().device->setHostKernels(true);
    ASSERT_EQ(cpu.size(), device.size());
    for (std::size_t i = 0; i < cpu.size(); ++i) EXPECT_NEAR(cpu[i], device[i], 2e-3f) << "value " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, CpuPathPixelTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
