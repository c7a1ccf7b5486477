// A 1920 x 1080 scene (a movie object and a tone) written to an
// uncompressed AVI by the output service: every frame rendered, read back,
// converted to 24-bit rows and written with its sound. "frames_per_s" is
// the output rate and "MB_per_s" the raw bytes it writes; "disk_MB_per_s"
// is the same bytes written in frame-sized pieces to the same folder and
// synced, measured in the same run, the most the writer could reach. The
// last file written is checked: a frame of it, read back by FFmpeg,
// against FFmpeg's decoding of the movie.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "edit_setup.h"
#include "export_run.h"
#include "frame_check.h"
#include "platform/os/ui_thread.h"
#include "render/render_service.h"

namespace {

constexpr int kFrames = 60;
constexpr double kFrameBytes = 1920.0 * 1080 * 3 + 1600 * 4;

constexpr Effect::BuiltinEffect kEffects[] = {row<Effect::MovieLoad>(), row<Effect::AudioLoad>(),
                                              row<Effect::VideoOutput>(), row<Effect::AudioOutput>(),
                                              row<Effect::MovieOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Output {
  Output() {
    Platform::UiThread::bind();
    setup.startFileServices(&ui);
    movie = setup.makeMovie("movie.avi", 2);
    const auto tone = setup.dir.path() / "tone.wav";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=48000:d=2", "-c:a", "pcm_s16le", tone.string()});
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      Edit::Scene& scene = section.getScene();
      EditSetup::placeMovie(scene, movie, kFrames);
      auto sound = scene.createObject(Effect::AudioLoad::kName, 1, 0, kFrames - 1);
      dynamic_cast<Effect::AudioLoad&>(*sound->effects.at(0)).file.path = tone.wstring();
    }
    render.emplace();
    ui.path = (setup.dir.path() / "out.avi").wstring();
  }

  // One whole export; false when it did not end in time.
  bool write() { return runExport(std::chrono::minutes(5)); }

  // A frame of the written file against the movie's, in 8 bits (clamped).
  bool check(benchmark::State& state) const {
    constexpr int kChecked = 30;
    constexpr std::uint32_t kW = 1920, kH = 1080;
    const std::string rgb = setup.decodeFrame(std::filesystem::path(ui.path), kChecked, "rgb24");
    if (rgb.size() != std::size_t{kW} * kH * 3) {
      state.SkipWithError("the written file has no whole frame");
      return false;
    }
    Media::ImageBuffer image;
    image.format = Platform::Gpu::FORMAT_R8G8B8A8_UNORM;
    image.create(kW, kH);
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) {
        std::memcpy(image.row(y) + std::size_t{x} * 4, rgb.data() + (std::size_t{y} * kW + x) * 3, 3);
        image.row(y)[std::size_t{x} * 4 + 3] = 255;
      }
    std::vector<FrameCheck::Sample> samples = setup.movieSamples(movie, kChecked);
    for (FrameCheck::Sample& s : samples)
      for (double* c : {&s.expected.r, &s.expected.g, &s.expected.b}) *c = std::clamp(*c, 0.0, 1.0);
    // The movie's tolerance and half a step of the 8-bit rows.
    return FrameCheck::check(state, FrameCheck::FramePixels(image), samples, 5.5 / 255);
  }

  SaveTo ui;
  std::filesystem::path movie;
  EditSetup setup{&effects};
  std::optional<System::ServiceReference<Render::RenderService>> render;
};

Output& bench() {
  static Output* o = new Output();  // the device lives until the process ends
  return *o;
}

void BM_AviOutput1080p(benchmark::State& state) {
  Output& o = bench();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!o.write()) state.SkipWithError("the output did not complete");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (!o.check(state)) return;
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["frames_per_s"] = frames / seconds;
  state.counters["MB_per_s"] = frames * kFrameBytes / seconds / 1e6;
}
BENCHMARK(BM_AviOutput1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DiskWriteSameBytes(benchmark::State& state) {
  Output& o = bench();
  const auto path = o.setup.dir.path() / "disk.raw";
  std::vector<char> frame(static_cast<std::size_t>(kFrameBytes), 7);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < kFrames && fd >= 0; ++i) {
      if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) state.SkipWithError("write");
    }
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["disk_MB_per_s"] = static_cast<double>(state.iterations()) * kFrames * kFrameBytes / seconds / 1e6;
}
BENCHMARK(BM_DiskWriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
