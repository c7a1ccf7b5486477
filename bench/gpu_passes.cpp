// Full-target pixel-shader passes at 1920 x 1080 in the working format: one
// apply operation that reads each pixel of an image and writes it into
// another. "passes_per_s" is the measured rate; "memory_bound_passes_per_s"
// is what the machine's memory bandwidth allows for the same bytes (one
// image read and one written per pass, at the rate of a memcpy of an image,
// which fits the last-level cache); "dram_bound_passes_per_s" the same at
// the rate of a memcpy of buffers many times the cache. The source is a
// picture with detail; the first pass's result is checked against the
// shader's formula computed on the CPU.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "frame_check.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "memcpy_rate.h"
#include "system/installer.h"
#include "system/service.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

struct Pass {
  Pass() {
    shaders = std::make_unique<Resource::ShaderList>();
    installed.install(Media::neighbours().shared,
                      Media::SharedResources{shaders.get(), &samplers, &blends, &rasterizers});
    source = FrameCheck::detailPicture(kWidth, kHeight);
    target = std::make_unique<Media::ResourceBuffer>(kWidth, kHeight);
    shader.compile("bench.hlsl",
                   "Texture2D<float4> t : register(t0);\n"
                   "float4 main(float4 pos : SV_Position) : SV_Target { return t.Load(int3(pos.xy, 0)) * 0.5; }",
                   "main");
    imageBytes = std::size_t{kWidth} * kHeight * 8;
    memcpySeconds = timeMemcpy(imageBytes);
  }

  // First: the members below need the service.
  MediaSetup service;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  std::unique_ptr<Resource::ShaderList> shaders;
  std::shared_ptr<Media::ResourceBuffer> source;
  std::unique_ptr<Media::ResourceBuffer> target;
  Media::PixelShader shader;
  std::size_t imageBytes = 0;
  double memcpySeconds = 0;
  System::Installer installed;
};

void BM_FullTargetPass(benchmark::State& state) {
  static Pass* pass = new Pass();  // the device lives until the process ends
  Media::Direct3DService& service = *Media::Direct3DService::Get();
  // The first pass, checked: every texel halved.
  pass->shader.drawInput(*pass->target, *pass->source);
  Media::ImageBuffer image;
  Media::readTexture(*pass->target->texture, image);
  const auto pattern = FrameCheck::detailPattern(kWidth, kHeight);
  const auto halved = [&](std::int32_t x, std::int32_t y) { return pattern(x, y) * 0.5; };
  if (!FrameCheck::check(state, FrameCheck::FramePixels(image),
                         FrameCheck::samplesAt(FrameCheck::spreadPoints(), halved), FrameCheck::kHalfFrameTolerance))
    return;
  for (auto _ : state) {
    pass->shader.drawInput(*pass->target, *pass->source);
    service.context->finish();
  }
  state.counters["passes_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  // A memcpy of the image reads and writes the bytes a pass reads and writes.
  state.counters["memory_bound_passes_per_s"] = 1.0 / pass->memcpySeconds;
  state.counters["dram_bound_passes_per_s"] =
      singleThreadMemoryBandwidth().bytesPerSecond / (2.0 * static_cast<double>(pass->imageBytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pass->imageBytes * 2));
}
BENCHMARK(BM_FullTargetPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
