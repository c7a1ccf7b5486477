// The blur at full-HD sizes.
//
// BM_BlurComposition is the standard composition: 8 layers of a 1920 x 1080
// image, each with "ぼかし" at range 9 (the two box passes per axis then
// match a Gaussian of sigma 4.1), drawn with the plain blend ("通常",
// premultiplied over), 120 frames rendered by the video worker from a
// scene of the edit model. "frames_per_s" is the measured rate.
//
// BM_BlurRoutine runs the shared blur routine once on a 1920 x 1080 image
// by path (0 pixel, 1 compute), radius and working format (10
// R16G16B16A16_FLOAT, 2 R32G32B32A32_FLOAT); "blurs_per_s" is the rate
// and "dram_bound_blurs_per_s" what a memcpy of buffers larger than the
// cache allows for the bytes its four passes read and write.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <optional>

#include "effect/effect_service.h"
#include "effects/builtin_effects.h"
#include "media/gpu_image.h"
#include "memcpy_rate.h"
#include "picture_scene.h"
#include "render/render_worker.h"
#include "system/render_task_type.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kLayers = 8;
constexpr int kFrames = 120;
constexpr double kSigma4Range = 9;
constexpr std::size_t kLargeBytes = std::size_t{640} << 20;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Composition {
  Composition() {
    worker.emplace();
    // A picture with detail and translucency, so that every pixel blends.
    auto picture = std::make_shared<Media::ResourceBuffer>(kWidth, kHeight);
    const float colour[4] = {0.25f, 0.5f, 0.125f, 0.5f};
    picture->clear(colour);
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.width = kWidth;
    scene.height = kHeight;
    for (int i = 0; i < kLayers; ++i) {
      auto object = scene.createObject(PictureInput::kName, i, 0, kFrames);
      dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = picture;
      auto blur = std::dynamic_pointer_cast<Effect::BokashiFilter>(
          Effect::EffectService::Get()->createEffect(Effect::BokashiFilter::kName));
      blur->range.setValue(kSigma4Range, 0);
      object->effects.insert(object->effects.begin() + 1, blur);
    }
  }

  void render(std::int32_t frame) { renderFrame(*worker, frame); }

  // First: the members below need the services.
  EditSetup setup{&effects};
  std::optional<Render::RenderVideoWorker> worker;
};

Composition& composition() {
  static Composition* made = new Composition();  // the device lives until the process ends
  return *made;
}

void BM_BlurComposition(benchmark::State& state) {
  Composition& c = composition();
  c.render(0);  // pipelines made before timing
  std::int32_t frame = 0;
  for (auto _ : state) c.render(frame++ % kFrames);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlurComposition)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);

void BM_BlurRoutine(benchmark::State& state) {
  Composition& c = composition();
  Media::Direct3DService& service = *Media::Direct3DService::Get();
  auto& blur = Effect::blurPrototype();
  const auto path = state.range(0) ? Effect::BokashiFilter::BlurPath::Compute : Effect::BokashiFilter::BlurPath::Pixel;
  const auto range = static_cast<std::int32_t>(state.range(1));
  const auto format = static_cast<Platform::Gpu::Format>(state.range(2));
  const Platform::Gpu::Format working = service.pixelFormat;
  service.pixelFormat = format;
  blur.common->path = path;
  auto source = std::make_unique<Media::ResourceBuffer>(kWidth, kHeight);
  const float colour[4] = {0.25f, 0.5f, 0.125f, 0.5f};
  source->clear(colour);
  blur.blur(source->clone(), range, 0, Effect::BokashiFilter::BlurMode::KeepClamp);  // pipelines made
  service.context->finish();
  for (auto _ : state) {
    auto out = blur.blur(source->clone(), range, 0, Effect::BokashiFilter::BlurMode::KeepClamp);
    service.context->finish();
  }
  blur.common->path = Effect::BokashiFilter::BlurPath::Automatic;
  service.pixelFormat = working;
  state.counters["blurs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  // The clone and four passes each read and write an image.
  const double bytes = 5.0 * 2 * kWidth * kHeight * (format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT ? 8 : 16);
  static const double large = timeMemcpy(kLargeBytes);
  state.counters["dram_bound_blurs_per_s"] = 2.0 * static_cast<double>(kLargeBytes) / large / bytes;
  (void)c;
}
BENCHMARK(BM_BlurRoutine)
    ->ArgNames({"compute", "range", "format"})
    ->ArgsProduct({{0, 1}, {9, 100}, {10, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
