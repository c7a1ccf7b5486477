// A whole 1920 x 1080 frame of 8 full-frame image objects of distinct
// pictures with detail and translucency, drawn through "標準描画" with the
// plain blend ("通常", premultiplied over), each 8 pixels right of the one
// below, rendered by the video worker from a scene of the edit model; the
// frame is checked against the CPU reference before the timing.
// "frames_per_s" is the measured rate, held to what main memory allows
// (memory_bound.h) for the bytes the frame must move: each of the 8
// distinct pictures read once and the frame written once, in the working
// format. The run fails under kLeastShare of that bound (0.26 to 0.49 were
// measured here at loads 30 to 45). The library runs the frames a few
// times to choose their count; only the run it reports (of at least a
// second) is held to the bound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "effects/builtin_effects.h"
#include "memory_bound.h"
#include "picture_scene.h"
#include "render/render_worker.h"

namespace {

constexpr PictureLayers kLayers{1920, 1080, 8, 8, 0};

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Frame {
  Frame() {
    worker.emplace();
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    pictures.place(section.getScene(), 100);
  }

  void render() { renderFrame(*worker, 0); }

  // First: the members below need the services.
  EditSetup setup{&effects};
  std::optional<Render::RenderVideoWorker> worker;
  LayerPictures pictures{kLayers};
};

// A tenth of the bound: a render that broke by 3 times or more.
constexpr double kLeastShare = 0.1;

void BM_StandardDrawingFrame(benchmark::State& state) {
  static Frame* frame = new Frame();  // the device lives until the process ends
  // Also makes the pipelines before timing.
  // Before the frame is made and checked: the copies leave no trace on
  // the frames timed.
  const MemoryBandwidth before = measureMainMemory(true);
  if (!frame->pictures.check(state, *renderFrameImage(*frame->worker, 0))) return;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame->render();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double fps = static_cast<double>(state.iterations()) / seconds;
  const double imageBytes = 8.0 * kLayers.width * kLayers.height;
  const double frameBytes = (kLayers.count + 1) * imageBytes;
  state.counters["frames_per_s"] = fps;
  if (seconds >= 1) holdToMemoryBound(state, fps, frameBytes, before, kLeastShare);
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * frameBytes));
}
BENCHMARK(BM_StandardDrawingFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
