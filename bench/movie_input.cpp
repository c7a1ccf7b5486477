// A 1920 x 1080 movie object played frame after frame: each frame is read
// through the image cache, decoded, uploaded and drawn by "標準描画" into a
// whole frame by the video worker. "frames_per_s" is that rate;
// "ffmpeg_frames_per_s" is the ffmpeg tool decoding the same file to
// nothing, measured in the same run. A frame is checked first against
// FFmpeg's decoding of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>

#include "edit_setup.h"
#include "frame_check.h"
#include "render_frame.h"
#include "render/render_worker.h"
#include "system/render_task_type.h"

namespace {

constexpr int kFrames = 120;
// Our decoding and FFmpeg's round differently on the way: a step of the
// 8-bit chroma is worth up to 2 of 255 in a saturated colour.
constexpr double kMovieTolerance = 5.0 / 255;

constexpr Effect::BuiltinEffect kEffects[] = {row<Effect::MovieLoad>(), row<Effect::MovieOutput>(),
                                              row<Effect::VideoOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Movie {
  Movie() {
    setup.startFileServices();
    path = setup.makeMovie("movie.avi", 4);
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    EditSetup::placeMovie(section.getScene(), path, kFrames);
    worker.emplace();
  }

  void render(std::int32_t frame) {
    std::promise<void> done;
    worker->requestRenderingFrame(Render::RenderTaskType::Other, frame,
                                  [&done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done.set_value(); });
    done.get_future().wait();
  }

  EditSetup setup{&effects};
  std::filesystem::path path;
  std::optional<Render::RenderVideoWorker> worker;
};

Movie& movie() {
  static Movie* m = new Movie();  // the device lives until the process ends
  return *m;
}

void BM_MovieObjectFrames(benchmark::State& state) {
  Movie& m = movie();
  // Also makes the pipelines before timing.
  constexpr int kChecked = 30;
  if (!FrameCheck::check(state, FrameCheck::FramePixels(*renderFrameImage(*m.worker, kChecked)),
                         m.setup.movieSamples(m.path, kChecked), kMovieTolerance))
    return;
  std::int32_t frame = 1;
  for (auto _ : state) {
    m.render(frame);
    frame = (frame + 1) % kFrames;
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieObjectFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FfmpegDecodeToNull(benchmark::State& state) {
  Movie& m = movie();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TestSupport::runFfmpeg({"-threads", "1", "-i", m.path.string(), "-f", "null", "-"});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ffmpeg_frames_per_s"] = static_cast<double>(state.iterations()) * kFrames / seconds;
}
BENCHMARK(BM_FfmpegDecodeToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
