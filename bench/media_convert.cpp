// Conversions at 1920 x 1080: a YUY2 picture into a working-format image
// (one upload of the packed bytes and one pass), a frame out to YUY2 (one
// pass and one read-back), and the one-time build of the lookup tables.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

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

void BM_Yuy2ToWorkingFormat(benchmark::State& state) {
  setup();
  auto picture = Media::createImageBuffer(107, kWidth, kHeight);
  std::memset(picture->pixels.data(), 0x80, picture->pixels.size());
  Media::ResourceBuffer image;
  image.createFromImage(*picture);  // the pipeline is made once, outside the timing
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
  frame.readImageAs(107, false);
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
