// What an export costs beyond the frames it writes. The standard
// composition (8 distinct blurred translucent 1080p layers, picture_scene.h)
// exported by the output service to an uncompressed 24-bit AVI, as the file
// menu exports it, beside the same frames drawn by the render service.
//
// BM_ExportAgainstDrawing exports N frames (TAVREN_EXPORT_FRAMES, 120)
// once, uncounted, and then in 5 rounds (TAVREN_EXPORT_ROUNDS) draws them
// again and again for half as long as the last export took, exports
// them, and draws for half as long as that export took: a load that rises
// or falls through a round meets both sides alike. Each side's CPU time a
// frame is the process's (every thread) over its runs, and the figure is
// the median of the rounds' ratios. The export adds the read-back, the
// 8-bit conversion, the file's rows, its writes and the (silent) sound to
// the drawing, a CPU time a frame that moves little with the load (0.01 to
// 0.04 CPU-s here), while the drawing's moves with the memory the other
// processes contend for (0.066 to 0.20 CPU-s): the ratio is highest on a
// quiet machine, 1.41 to 1.47 measured, 1.19 to 1.23 at load 18 to 68
// when the memory was slow. It errs past 1.75 times the drawing's CPU
// time a frame (an export that drew each frame twice would be 2 times at
// any load), and when a drawn frame or the last frame of an export (read
// back by FFmpeg) is not the composition. The heap keeps freed blocks as the program's start-up has
// it keep them.
//
// BM_ExportLength exports 120, 240 and 960 frames (TAVREN_EXPORT_LENGTHS,
// comma-separated) to a folder on disk and to /dev/shm (where it and the
// machine's memory have room for the file), and prints each export's rate
// and CPU time a frame by thirds, so that one that slows as its file grows
// shows it; each file's last frame is checked. Both print the machine's
// load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "edit_setup.h"
#include "export_run.h"
#include "frame_check.h"
#include "picture_scene.h"
#include "platform/os/memory.h"
#include "process_status.h"
#include "render/render_service.h"
#include "render_path.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kLimit = 1.75;
// A frame's chunk in the file: 24-bit rows of 1920 x 1080.
constexpr double kFrameBytes = 1920.0 * 1080 * 3;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

std::vector<int> countsFrom(const char* variable, std::vector<int> otherwise) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return otherwise;
  std::vector<int> counts;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');)
    if (const int n = std::atoi(item.c_str()); n > 0) counts.push_back(n);
  return counts.empty() ? otherwise : counts;
}

const std::vector<int>& roundFrames() {
  static const std::vector<int> n = countsFrom("TAVREN_EXPORT_FRAMES", {120});
  return n;
}
const std::vector<int>& lengths() {
  static const std::vector<int> n = countsFrom("TAVREN_EXPORT_LENGTHS", {120, 240, 960});
  return n;
}

// The memory the machine can give without swapping (MemAvailable), in bytes.
std::uintmax_t availableMemory() {
  std::ifstream info("/proc/meminfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("MemAvailable:", 0) == 0) return std::uintmax_t{std::stoull(line.substr(13))} * 1024;
  return 0;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Timed {
  double wall = 0, cpu = 0;
};

struct Scene {
  Scene() {
    // The heap as the program keeps it: a frame's blocks come back for the
    // next frame instead of faulting in fresh pages.
    Platform::keepFreedMemory();
    Platform::UiThread::bind();
    setup.startFileServices(&ui);
    int frames = roundFrames()[0];
    for (int n : lengths()) frames = std::max(frames, n);
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      pictures.place(section.getScene(), frames);
    }
    render.emplace();
  }

  static Render::RenderVideoWorker& worker() { return Render::RenderService::Get()->videoWorker; }

  // Frames 0 ... frames - 1 drawn, each used as an export or the preview
  // would use it, and drawn again from the first until the run has lasted
  // the seconds given; the last kept. The frames drawn and their times.
  std::pair<int, Timed> draw(int frames, double seconds, KeptFrame& last) {
    const double cpu = processCpuSeconds();
    const auto start = Clock::now();
    int drawn = 0;
    for (bool lastOne = false; !lastOne; ++drawn) {
      lastOne = drawn + 1 >= frames && since(start) >= seconds;
      renderFrame(worker(), drawn % frames, Render::RenderTaskType::Other, lastOne ? &last : nullptr);
    }
    return {drawn, {since(start), processCpuSeconds() - cpu}};
  }

  // Frames 0 ... frames - 1 exported to the file; `third` is called with
  // the time and CPU time whenever the written frames pass a third more.
  std::optional<Timed> exportAvi(const fs::path& file, int frames,
                                 const std::function<void(int third, const Timed&)>& third = nullptr) {
    ui.path = file.wstring();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.getScene().selectStartFrame = 0;
      section.getScene().selectEndFrame = frames - 1;
    }
    const double cpu = processCpuSeconds();
    const auto start = Clock::now();
    int thirds = 0;
    const bool completed = runExport(std::chrono::minutes(30), [&](const Plugin::OutputFile& running) {
      const int done = running.progress.done.load(std::memory_order_relaxed);
      while (third && thirds < 2 && done >= frames * (thirds + 1) / 3)
        third(++thirds, {since(start), processCpuSeconds() - cpu});
    });
    if (!completed) return std::nullopt;
    const Timed whole{since(start), processCpuSeconds() - cpu};
    if (third) third(3, whole);
    return whole;
  }

  // The last frame of an exported file, decoded by FFmpeg, is the
  // composition.
  bool checkFile(benchmark::State& state, const fs::path& file, int frames) const {
    const PictureLayers& layers = kStandardComposition;
    const std::string rgb = setup.decodeFrame(file, frames - 1, "rgb24");
    return FrameCheck::checkComposition(state, "the export",
                                        Composition::fromRgb24(layers.width, layers.height, rgb),
                                        pictures.reference());
  }

  SaveTo ui;
  EditSetup setup{&effects};
  std::optional<System::ServiceReference<Render::RenderService>> render;
  LayerPictures pictures{kStandardComposition};
};

Scene& scene() {
  static Scene* made = new Scene();  // the device lives until the process ends
  return *made;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ExportAgainstDrawing(benchmark::State& state) {
  Scene& s = scene();
  const int n = roundFrames()[0];
  const int rounds = countsFrom("TAVREN_EXPORT_ROUNDS", {5})[0];
  const fs::path file = s.setup.dir.path() / "export.avi";
  std::fprintf(stderr,
               "The standard composition (%s), %d rounds of %d frames exported to a 24-bit AVI, each between two "
               "drawings of half as long:\n",
               renderPathLabel().c_str(), rounds, n);
  const double loadBefore = oneMinuteLoad();
  // An export, its file checked and removed; none when it failed (the
  // state says why).
  const auto exportChecked = [&]() -> std::optional<Timed> {
    std::optional<Timed> timed = s.exportAvi(file, n);
    if (!timed) {
      state.SkipWithError("the export did not complete");
      return std::nullopt;
    }
    if (!s.checkFile(state, file, n)) return std::nullopt;
    fs::remove(file);
    return timed;
  };
  // An export first, not counted: how long the drawing before the first
  // round lasts, and the file checked once more.
  const std::optional<Timed> first = exportChecked();
  if (!first) return;
  double lastExport = first->wall;
  std::vector<double> drawn, exported, ratios;
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      // The drawing half before the export and half after: a load that
      // rises or falls through the round meets both sides alike.
      KeptFrame last;
      const auto [before, drawingBefore] = s.draw(n / 2, lastExport / 2, last);
      const std::optional<Timed> exporting = exportChecked();
      if (!exporting) return;
      lastExport = exporting->wall;
      const auto [after, drawingAfter] = s.draw(n / 2, exporting->wall / 2, last);
      if (!last.image || !s.pictures.check(state, *last.image)) return;
      const int frames = before + after;
      const Timed drawing{drawingBefore.wall + drawingAfter.wall, drawingBefore.cpu + drawingAfter.cpu};
      drawn.push_back(drawing.cpu / frames);
      exported.push_back(exporting->cpu / n);
      ratios.push_back(exported.back() / drawn.back());
      std::fprintf(stderr,
                   "  round %d (load %.2f after it): exported %d frames %.2f frames/s %.3f cpu-s/frame; drawn %d + %d "
                   "frames %.2f frames/s %.3f cpu-s/frame; the export %.2fx the drawing's\n",
                   r + 1, oneMinuteLoad(), n, n / exporting->wall, exported.back(), before, after,
                   frames / drawing.wall, drawn.back(), ratios.back());
      std::fflush(stderr);
    }
  }
  const double ratio = median(ratios);
  std::fprintf(stderr,
               "  median at load %.2f to %.2f: drawn %.3f cpu-s/frame, exported %.3f, the export %.2fx the drawing's "
               "(median of the rounds' ratios; limit %.2fx)\n",
               loadBefore, oneMinuteLoad(), median(drawn), median(exported), ratio, kLimit);
  state.counters["drawn_cpu_s_per_frame"] = median(drawn);
  state.counters["exported_cpu_s_per_frame"] = median(exported);
  state.counters["export_x_drawing"] = ratio;
  state.SetLabel(renderPathLabel());
  if (ratio > kLimit) {
    char text[120];
    std::snprintf(text, sizeof text, "the export's CPU time a frame is past %.2f times the drawing's", kLimit);
    state.SkipWithError(text);
  }
}
BENCHMARK(BM_ExportAgainstDrawing)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ExportLength(benchmark::State& state) {
  Scene& s = scene();
  std::vector<std::pair<std::string, fs::path>> folders = {{"disk", s.setup.dir.path()}};
  if (fs::is_directory("/dev/shm")) folders.emplace_back("tmpfs", "/dev/shm");
  for (auto _ : state) {
    for (int frames : lengths()) {
      for (const auto& [name, folder] : folders) {
        const fs::path file = folder / ("tavren-export-" + std::to_string(::getpid()) + ".avi");
        std::fprintf(stderr, "  %d frames to %s (%s), load %.2f:", frames, name.c_str(), folder.c_str(),
                     oneMinuteLoad());
        std::error_code error;
        const auto bytes = static_cast<std::uintmax_t>(frames * kFrameBytes * 1.25);
        // A file in memory takes the machine's memory as well as the folder's room.
        if (fs::space(folder, error).available < bytes || (name == "tmpfs" && availableMemory() < bytes)) {
          std::fprintf(stderr, " skipped, the folder has no room for the file\n");
          continue;
        }
        Timed previous;
        std::string thirds;
        const auto third = [&](int i, const Timed& at) {
          const double part = frames * i / 3 - frames * (i - 1) / 3;
          char text[96];
          std::snprintf(text, sizeof text, " third %d %.2f frames/s %.3f cpu-s/frame;", i,
                        part / (at.wall - previous.wall), (at.cpu - previous.cpu) / part);
          thirds += text;
          previous = at;
        };
        const std::optional<Timed> whole = s.exportAvi(file, frames, third);
        if (whole) {
          std::fprintf(stderr, "%s whole %.2f frames/s %.3f cpu-s/frame, load %.2f after\n", thirds.c_str(),
                       frames / whole->wall, whole->cpu / frames, oneMinuteLoad());
        } else {
          std::fprintf(stderr, " did not complete\n");
        }
        const bool right = whole && s.checkFile(state, file, frames);
        fs::remove(file);
        if (!whole) state.SkipWithError("the export did not complete");
        if (!right) return;
        std::fflush(stderr);
      }
    }
  }
  state.SetLabel(renderPathLabel());
}
BENCHMARK(BM_ExportLength)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
