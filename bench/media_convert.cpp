// Conversions at 1920 x 1080: a YUY2 picture into a working-format image
// (one upload of the packed bytes and one pass), a frame out to YUY2 (one
// pass and one read-back), and the one-time build of the lookup tables.
// The conversions' results are checked against BT.709 in limited range
// (the table that "system.conf" gives pictures of this height) computed
// on the CPU.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "frame_check.h"
#include "media/gpu_image.h"
#include "media_setup.h"
#include "resource/lookup_table.h"
#include "resource/resource_service.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

struct Setup {
  Setup() { System::acquire<Resource::ResourceService>(); }
  MediaSetup media;
};

Setup& setup() {
  static Setup* made = new Setup();  // the device lives until the process ends
  return *made;
}

// A YUY2 picture whose luma ramps and whose chroma is constant over blocks
// of 128 x 128 pixels, all within the RGB gamut.
std::uint8_t lumaAt(std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(60 + (x * 7 + y * 3) % 121); }
std::uint8_t blueAt(std::int32_t x) { return static_cast<std::uint8_t>(106 + 11 * ((x / 128) % 5)); }
std::uint8_t redAt(std::int32_t y) { return static_cast<std::uint8_t>(106 + 11 * ((y / 128) % 5)); }

void BM_Yuy2ToWorkingFormat(benchmark::State& state) {
  setup();
  auto picture = Media::createImageBuffer(107, kWidth, kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; x += 2) {
      std::uint8_t* p = picture->row(y) + std::size_t{x} * 2;
      const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y);
      p[0] = lumaAt(ix, iy), p[1] = blueAt(ix), p[2] = lumaAt(ix + 1, iy), p[3] = redAt(iy);
    }
  Media::ResourceBuffer image;
  image.createFromImage(*picture);  // the pipeline is made once, outside the timing
  Media::ImageBuffer converted;
  Media::readTexture(*image.texture, converted);
  const auto reference = [](std::int32_t x, std::int32_t y) { return FrameCheck::bt709(lumaAt(x, y), blueAt(x), redAt(y)); };
  if (!FrameCheck::check(state, FrameCheck::FramePixels(converted),
                         FrameCheck::samplesAt(FrameCheck::spreadPoints(), reference), FrameCheck::kHalfFrameTolerance))
    return;
  for (auto _ : state) {
    image.createFromImage(*picture);
    Media::Direct3DService::Get()->context->finish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture->pixels.size()));
}
BENCHMARK(BM_Yuy2ToWorkingFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameToYuy2(benchmark::State& state) {
  setup();
  Media::RenderBuffer frame;
  frame.format = Media::Direct3DService::Get()->pixelFormat;
  frame.createTexture2D(kWidth, kHeight);
  frame.createRenderTargetView();
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
  frame.service->context->clearRenderTargetView(*frame.renderTargetView, colour);
  // The first conversion, checked: BT.709 in limited range, to a byte.
  const auto yuy2 = frame.readImageAs(107, false);
  const double y = 16 + 219 * (0.2126 * 0.25 + 0.7152 * 0.5 + 0.0722 * 0.75);
  const double cb = 128 + 224 * (-0.114572 * 0.25 - 0.385428 * 0.5 + 0.5 * 0.75);
  const double cr = 128 + 224 * (0.5 * 0.25 - 0.454153 * 0.5 - 0.045847 * 0.75);
  for (const auto& [px, py] : FrameCheck::spreadPoints()) {
    const std::uint8_t* p = yuy2->row(static_cast<std::uint32_t>(py)) + static_cast<std::size_t>(px / 2) * 4;
    if (std::fabs(p[0] - y) > 1 || std::fabs(p[2] - y) > 1 || std::fabs(p[1] - cb) > 1 || std::fabs(p[3] - cr) > 1) {
      state.SkipWithError("wrong YUY2 bytes against the BT.709 reference");
      return;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(frame.readImageAs(107, false));
}
BENCHMARK(BM_FrameToYuy2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildLookupTables(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    std::shared_ptr<Media::ResourceBuffer> ramp, noise;
    Resource::buildShuffledRampTable(&ramp);
    Resource::buildSmoothNoiseTable(&noise);
  }
}
BENCHMARK(BM_BuildLookupTables)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
