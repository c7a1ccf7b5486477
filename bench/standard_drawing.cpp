// A whole 1920 x 1080 frame of 8 full-frame image objects drawn through
// "標準描画" with the plain blend ("通常", premultiplied over), rendered by
// the video worker from a scene of the edit model. "frames_per_s" is the
// measured rate; "memory_bound_frames_per_s" is what the machine's memory
// bandwidth (a memcpy of buffers larger than the cache, measured in the
// same run) allows for the bytes the frame moves: the clear, and for every
// object the input's copy of its image (read and write) and the draw
// (image read, frame read and written).
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <optional>

#include "effects/builtin_effects.h"
#include "picture_scene.h"
#include "memcpy_rate.h"
#include "render/render_worker.h"
#include "system/render_task_type.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kObjects = 8;
// Larger than the last-level cache this machine reports (about 512 MB).
constexpr std::size_t kBandwidthBytes = std::size_t{640} << 20;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Frame {
  Frame() {
    worker.emplace();
    // Translucent colours, so every pixel blends.
    const float colour[4] = {0.25f, 0.5f, 0.125f, 0.5f};
    auto picture = std::make_shared<Media::ResourceBuffer>(kWidth, kHeight);
    picture->clear(colour);
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.width = kWidth;
    scene.height = kHeight;
    for (int i = 0; i < kObjects; ++i) {
      auto object = scene.createObject(PictureInput::kName, i, 0, 99);
      dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = picture;
      // Whole-pixel offsets keep one sample per pixel.
      auto& x = dynamic_cast<Effect::EffectItemNumber&>(*object->effects.at(1)->items.at(0));
      x.setValue(i * 8, 0);
    }
    imageBytes = std::size_t{kWidth} * kHeight * 8;
    memcpySeconds = timeMemcpy(kBandwidthBytes);
  }

  void render() { renderFrame(*worker, 0); }

  // First: the members below need the services.
  EditSetup setup{&effects};
  std::optional<Render::RenderVideoWorker> worker;
  std::size_t imageBytes = 0;
  double memcpySeconds = 0;
};

void BM_StandardDrawingFrame(benchmark::State& state) {
  static Frame* frame = new Frame();  // the device lives until the process ends
  frame->render();                    // pipelines made before timing
  for (auto _ : state) frame->render();
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  // Image-sized transfers per frame: the clear, then per object the copy
  // (2) and the draw (3).
  const double transfers = 1 + kObjects * 5;
  // A memcpy reads and writes its bytes.
  const double bandwidth = 2.0 * static_cast<double>(kBandwidthBytes) / frame->memcpySeconds;
  state.counters["memory_bound_frames_per_s"] = bandwidth / (transfers * static_cast<double>(frame->imageBytes));
  state.counters["memory_GB_per_s"] = bandwidth / 1e9;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transfers * frame->imageBytes));
}
BENCHMARK(BM_StandardDrawingFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
