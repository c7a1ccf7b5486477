// A whole 1920 x 1080 frame of 8 full-frame image objects of distinct
// pictures with detail and translucency, drawn through "標準描画" with the
// plain blend ("通常", premultiplied over), each 8 pixels right of the one
// below, rendered by the video worker from a scene of the edit model; the
// frame is checked against the CPU reference before the timing.
// "frames_per_s" is the measured rate; "memory_bound_frames_per_s" is what
// the machine's memory bandwidth (a memcpy on every core between buffers
// many times the last-level cache, measured in the same run and printed
// with what it was measured over) allows for the bytes the frame must
// move: each of the 8 distinct pictures read once and the frame written
// once, in the working format. "x_memory_bound" is the rate over that
// bound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "effects/builtin_effects.h"
#include "memcpy_rate.h"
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

void BM_StandardDrawingFrame(benchmark::State& state) {
  static Frame* frame = new Frame();  // the device lives until the process ends
  // Also makes the pipelines before timing.
  if (!frame->pictures.check(state, *renderFrameImage(*frame->worker, 0))) return;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame->render();
  const double fps = static_cast<double>(state.iterations()) /
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double imageBytes = 8.0 * kLayers.width * kLayers.height;
  const double frameBytes = (kLayers.count + 1) * imageBytes;
  const MemoryBandwidth& memory = memoryBandwidth();
  const double bound = memory.bytesPerSecond / frameBytes;
  state.counters["frames_per_s"] = fps;
  state.counters["memory_bound_frames_per_s"] = bound;
  state.counters["x_memory_bound"] = fps / bound;
  state.counters["memory_GB_per_s"] = memory.bytesPerSecond / 1e9;
  state.counters["memory_buffer_GiB"] = static_cast<double>(memory.bufferBytes) / (1 << 30);
  state.counters["last_level_cache_MiB"] = static_cast<double>(memory.cache.bytes) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * frameBytes));
}
BENCHMARK(BM_StandardDrawingFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
