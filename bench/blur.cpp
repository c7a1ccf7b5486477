// The blur at full-HD sizes.
//
// BM_BlurComposition is the standard composition: 8 layers of distinct
// 1920 x 1080 pictures with detail and translucency, each with "ぼかし" at
// range 9 (the two box passes per axis then match a Gaussian of sigma 4.1)
// after its input, drawn with the plain blend ("通常", premultiplied over),
// 120 frames rendered by the video worker from a scene of the edit model.
// "frames_per_s" is the measured rate. The first frame is read back and
// checked against the CPU reference before the timing.
//
// BM_BlurRoutine runs the shared blur routine once on a 1920 x 1080 image
// by path (0 pixel, 1 compute), radius and working format (10
// R16G16B16A16_FLOAT, 2 R32G32B32A32_FLOAT); "blurs_per_s" is the rate
// and "dram_bound_blurs_per_s" what a memcpy on one thread of buffers many
// times the cache allows for the bytes its four passes read and write. Each
// result is read as its user would, so that passes waiting for that run;
// the first is checked against the reference in the same way.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <optional>

#include "effect/effect_service.h"
#include "effects/builtin_effects.h"
#include "frame_check.h"
#include "media/gpu_image.h"
#include "memcpy_rate.h"
#include "picture_scene.h"
#include "render/render_worker.h"
#include "system/render_task_type.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kFrames = 120;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Composition {
  Composition() {
    worker.emplace();
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    pictures.place(section.getScene(), kFrames);
  }

  void render(std::int32_t frame) { renderFrame(*worker, frame); }
  bool check(benchmark::State& state) { return pictures.check(state, *renderFrameImage(*worker, 0)); }

  // First: the members below need the services.
  EditSetup setup{&effects};
  std::optional<Render::RenderVideoWorker> worker;
  LayerPictures pictures{kStandardComposition};
};

Composition& composition() {
  static Composition* made = new Composition();  // the device lives until the process ends
  return *made;
}

void BM_BlurComposition(benchmark::State& state) {
  Composition& c = composition();
  if (!c.check(state)) return;  // also makes the pipelines before timing
  std::int32_t frame = 0;
  for (auto _ : state) c.render(frame++ % kFrames);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlurComposition)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);

// The routine's result at points far enough from the edges that its
// clamped edges do not reach them, against the CPU reference.
bool checkRoutine(benchmark::State& state, Media::ResourceBuffer& blurred, std::int32_t range) {
  Media::ImageBuffer image;
  Media::readTexture(*blurred.texture, image);
  const auto pattern = FrameCheck::detailPattern(kWidth, kHeight);
  const auto reference = [&](std::int32_t x, std::int32_t y) { return FrameCheck::blurredAt(pattern, range, x, y); };
  const std::vector<std::pair<std::int32_t, std::int32_t>> inner = {
      {200, 200}, {481, 301}, {959, 540}, {1200, 601}, {1500, 715}, {1719, 879}, {777, 777}, {1033, 233}};
  return FrameCheck::check(state, FrameCheck::FramePixels(image), FrameCheck::samplesAt(inner, reference),
                           FrameCheck::kHalfFrameTolerance);
}

void BM_BlurRoutine(benchmark::State& state) {
  composition();  // the services and the registered blur
  Media::Direct3DService& service = *Media::Direct3DService::Get();
  auto& blur = Effect::blurPrototype();
  const auto path = state.range(0) ? Effect::BokashiFilter::BlurPath::Compute : Effect::BokashiFilter::BlurPath::Pixel;
  const auto range = static_cast<std::int32_t>(state.range(1));
  const auto format = static_cast<Platform::Gpu::Format>(state.range(2));
  const Platform::Gpu::Format working = service.pixelFormat;
  service.pixelFormat = format;
  blur.common->path = path;
  const auto source = FrameCheck::detailPicture(kWidth, kHeight, format);
  constexpr auto kMode = Effect::BokashiFilter::BlurMode::KeepClamp;
  // The first result is checked; it also makes the pipelines.
  if (checkRoutine(state, *blur.blur(source->clone(), range, 0, kMode), range)) {
    service.context->finish();
    for (auto _ : state) {
      auto out = blur.blur(source->clone(), range, 0, kMode);
      // Read as its user would: passes that wait for the first use run.
      service.context->hostImage(*out->texture);
      service.context->finish();
    }
  }
  blur.common->path = Effect::BokashiFilter::BlurPath::Automatic;
  service.pixelFormat = working;
  state.counters["blurs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  // The clone and four passes each read and write an image.
  const double bytes = 5.0 * 2 * kWidth * kHeight * (format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT ? 8 : 16);
  state.counters["dram_bound_blurs_per_s"] = singleThreadMemoryBandwidth().bytesPerSecond / bytes;
}
BENCHMARK(BM_BlurRoutine)
    ->ArgNames({"compute", "range", "format"})
    ->ArgsProduct({{0, 1}, {9, 100}, {10, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
