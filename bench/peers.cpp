// The standard composition beside the CPU tools a user would pick instead,
// run by `scripts/bench --peers`: in the same run and alternating, round by
// round, our render service, melt and FFmpeg each make the same frames.
//
// Ours: 8 layers of a 1920 x 1080 picture with detail and translucency,
// each blurred by "ぼかし" at range 9 (two box passes per axis), drawn with
// the plain blend over a transparent frame, rendered by the render
// service's video worker; 120 frames, or as many as 20 seconds allow (at
// least 8) where the render is slow, since the rate is per frame. Its CPU
// time is the process's (every thread) around the rendered frames.
// melt: 8 tracks of a 1080p test picture (FFmpeg's second test source, at
// half opacity) over an opaque black track, each blurred by two box blurs
// of radius 5 and 4 (our kernel), composited in order; 120 frames to the
// null consumer on every core. FFmpeg: 8 of its second test source at
// half opacity, each through gblur=sigma=4, chained through overlay over
// opaque black; 120 frames to the null muxer. A peer's CPU time is its
// process's user and system time.
//
// BM_StandardCompositionPeers prints each round and the medians, frames/s
// and CPU-seconds per frame, and the ratios ours/melt and ours/ffmpeg.
// BM_AviExportPeers exports the same composition (30 frames) to an
// uncompressed AVI through the output service, beside FFmpeg writing the
// same graph's raw video to an AVI. Our first frame and our first export
// are checked against the CPU reference; a wrong one fails the benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "effects/builtin_effects.h"
#include "picture_scene.h"
#include "platform/os/ui_thread.h"
#include "plugin/output_service.h"
#include "render/render_service.h"
#include "render_path.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 120;
constexpr int kExportFrames = 30;
constexpr int kMinFrames = 8;
constexpr double kOurBudgetSeconds = 20;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

// Frames made in a wall time with a CPU time.
struct Run {
  int frames = 0;
  double wall = 0;
  double cpu = 0;
  double fps() const { return frames / wall; }
  double cpuPerFrame() const { return cpu / frames; }
};

double cpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program to its end with its output discarded; its run, or an
// empty one (no frames) when it could not start or failed.
Run runPeer(const std::vector<std::string>& arguments, int frames) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {frames, std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds(usage)};
}

std::string cores() { return std::to_string(std::max(1u, std::thread::hardware_concurrency())); }

// FFmpeg's graph: 8 half-opaque test pictures, each blurred, overlaid in
// order on opaque black.
std::string ffmpegGraph() {
  std::string graph = "color=black:s=1920x1080:r=30,format=gbrp[b0]";
  for (int i = 1; i <= 8; ++i) {
    const std::string n = std::to_string(i), previous = std::to_string(i - 1);
    graph += ";testsrc2=s=1920x1080:r=30:alpha=128,format=gbrap,gblur=sigma=4[l" + n + "];[b" + previous + "][l" +
             n + "]overlay=format=gbrp";
    if (i < 8) graph += "[b" + n + "]";
  }
  return graph;
}

std::vector<std::string> ffmpegToNull() {
  return {"ffmpeg", "-nostdin", "-v", "error", "-filter_complex", ffmpegGraph(), "-frames:v", std::to_string(kFrames),
          "-f", "null", "-"};
}

std::vector<std::string> ffmpegToAvi(const std::filesystem::path& path) {
  return {"ffmpeg",   "-nostdin", "-y",    "-v",    "error",  "-filter_complex", ffmpegGraph(),
          "-frames:v", std::to_string(kExportFrames), "-c:v", "rawvideo", "-pix_fmt", "bgr24", path.string()};
}

// melt's project: the box blur's radius is a percentage of a tenth of the
// width, so 5 and 4 pixels of 1920 are 2.6042 and 2.0833.
std::vector<std::string> meltToNull(const std::filesystem::path& picture) {
  const std::string out = "out=" + std::to_string(kFrames - 1);
  std::vector<std::string> a = {"melt", "-silent", "-profile", "atsc_1080p_30", "color:black", out};
  for (int i = 1; i <= 8; ++i) {
    for (const char* s : {"-track", picture.c_str()}) a.push_back(s);
    a.push_back(out);
    for (const char* s : {"-attach", "box_blur", "hradius=2.6042", "vradius=2.6042", "-attach", "box_blur",
                          "hradius=2.0833", "vradius=2.0833"})
      a.push_back(s);
  }
  for (int i = 1; i <= 8; ++i) {
    for (const char* s : {"-transition", "qtblend", "a_track=0"}) a.push_back(s);
    a.push_back("b_track=" + std::to_string(i));
    a.push_back("in=0");
    a.push_back(out);
  }
  for (const char* s : {"-consumer", "null", "terminate_on_pause=1"}) a.push_back(s);
  a.push_back("real_time=-" + cores());
  return a;
}

// The save dialog always answers with the export's file.
struct SaveTo : Plugin::OutputUi {
  bool showSaveFileDialog(std::wstring& chosen, const std::wstring&, const std::wstring&, Plugin::OutputPlugin*, bool,
                          bool, const std::wstring&) override {
    chosen = path;
    return true;
  }
  std::wstring path;
};

struct Ours {
  Ours() {
    Platform::UiThread::bind();
    setup.startFileServices(&ui);
    picture = FrameCheck::detailPicture(kStandardComposition.width, kStandardComposition.height);
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      kStandardComposition.place(section.getScene(), picture, kExportFrames);
    }
    render.emplace();
    // The peers' test picture, decoded once by melt as ours is uploaded once.
    testPicture = setup.dir.path() / "test.png";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:alpha=128", "-frames:v", "1",
                            testPicture.string()});
  }

  static Render::RenderVideoWorker& worker() { return Render::RenderService::Get()->videoWorker; }

  // Up to kFrames frames, fewer when the budget runs out first.
  Run composition() {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    Run run;
    for (; run.frames < kFrames; ++run.frames) {
      run.wall = std::chrono::duration<double>(Clock::now() - start).count();
      if (run.frames >= kMinFrames && run.wall > kOurBudgetSeconds) break;
      renderFrame(worker(), run.frames % kExportFrames);
    }
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    run.cpu = cpuSeconds(after) - cpuSeconds(before);
    return run;
  }

  // One export of the scene to the AVI; empty when it did not complete.
  Run exportAvi(const std::filesystem::path& path) {
    ui.path = path.wstring();
    Plugin::OutputService& service = *Plugin::OutputService::Get();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    service.outputFile(0);
    const auto end = start + std::chrono::minutes(10);
    while (service.getRunningOutput()) {
      if (Clock::now() > end) return {};
      Platform::UiThread::dispatchPosted();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (service.getLastResult() != Plugin::OutputService::Result::Completed) return {};
    getrusage(RUSAGE_SELF, &after);
    return {kExportFrames, std::chrono::duration<double>(Clock::now() - start).count(),
            cpuSeconds(after) - cpuSeconds(before)};
  }

  SaveTo ui;
  EditSetup setup{&effects};
  std::optional<System::ServiceReference<Render::RenderService>> render;
  std::shared_ptr<Media::ResourceBuffer> picture;
  std::filesystem::path testPicture;
};

Ours& ours() {
  static Ours* made = new Ours();  // the device lives until the process ends
  return *made;
}

int rounds(const char* variable, int otherwise) {
  const char* text = std::getenv(variable);
  const int n = text ? std::atoi(text) : otherwise;
  return n > 0 ? n : otherwise;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The runs of each side, and their medians printed and set as counters.
struct Table {
  std::vector<std::string> sides;
  std::vector<std::vector<Run>> runs;

  void print(int round, const std::vector<Run>& row) {
    std::printf("  round %d:", round);
    for (std::size_t i = 0; i < sides.size(); ++i)
      std::printf("  %s %d frames %.2f frames/s %.3f cpu-s/frame", sides[i].c_str(), row[i].frames, row[i].fps(),
                  row[i].cpuPerFrame());
    std::printf("\n");
    std::fflush(stdout);
    runs.push_back(row);
  }

  void finish(benchmark::State& state) {
    std::vector<double> fps(sides.size()), cpu(sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i) {
      std::vector<double> f, c;
      for (const auto& row : runs) f.push_back(row[i].fps()), c.push_back(row[i].cpuPerFrame());
      fps[i] = median(f), cpu[i] = median(c);
      state.counters[sides[i] + "_fps"] = fps[i];
      state.counters[sides[i] + "_cpu_s_per_frame"] = cpu[i];
    }
    std::printf("  median:");
    for (std::size_t i = 0; i < sides.size(); ++i)
      std::printf("  %s %.2f frames/s %.3f cpu-s/frame", sides[i].c_str(), fps[i], cpu[i]);
    std::printf("\n");
    for (std::size_t i = 1; i < sides.size(); ++i) {
      std::printf("  ours/%s: %.2fx the frames/s, %.2fx the cpu-s/frame\n", sides[i].c_str(), fps[0] / fps[i],
                  cpu[0] / cpu[i]);
      state.counters["fps_x_" + sides[i]] = fps[0] / fps[i];
      state.counters["cpu_x_" + sides[i]] = cpu[0] / cpu[i];
    }
    std::fflush(stdout);
  }
};

void BM_StandardCompositionPeers(benchmark::State& state) {
  Ours& o = ours();
  // Also makes the pipelines before timing.
  if (!kStandardComposition.check(state, *renderFrameImage(Ours::worker(), 0))) return;
  const int n = rounds("TAVREN_PEER_ROUNDS", 3);
  std::printf("Standard composition (%s), %d rounds:\n", renderPathLabel().c_str(), n);
  Table table{{"ours", "melt", "ffmpeg"}, {}};
  for (auto _ : state) {
    for (int round = 1; round <= n; ++round) {
      const Run mine = o.composition();
      const Run melt = runPeer(meltToNull(o.testPicture), kFrames);
      const Run ffmpeg = runPeer(ffmpegToNull(), kFrames);
      if (melt.frames == 0 || ffmpeg.frames == 0) {
        state.SkipWithError(melt.frames == 0 ? "melt failed (is it installed?)" : "ffmpeg failed");
        return;
      }
      table.print(round, {mine, melt, ffmpeg});
    }
  }
  table.finish(state);
  state.SetLabel(renderPathLabel());
}
BENCHMARK(BM_StandardCompositionPeers)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Our export's first frame, read back from the file by FFmpeg, against the
// reference over black in 8 bits.
bool checkExport(benchmark::State& state, const std::filesystem::path& avi) {
  const auto raw = avi.parent_path() / "frame.rgb";
  TestSupport::runFfmpeg({"-i", avi.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
  const std::string bytes = TestSupport::readFile(raw);
  const PictureLayers& layers = kStandardComposition;
  if (bytes.size() != std::size_t{layers.width} * layers.height * 3) {
    state.SkipWithError("the exported AVI has no whole first frame");
    return false;
  }
  Media::ImageBuffer image;
  image.format = Platform::Gpu::FORMAT_R8G8B8A8_UNORM;
  image.create(layers.width, layers.height);
  for (std::uint32_t y = 0; y < layers.height; ++y)
    for (std::uint32_t x = 0; x < layers.width; ++x) {
      const char* p = bytes.data() + (std::size_t{y} * layers.width + x) * 3;
      std::uint8_t* q = image.row(y) + std::size_t{x} * 4;
      q[0] = static_cast<std::uint8_t>(p[0]), q[1] = static_cast<std::uint8_t>(p[1]);
      q[2] = static_cast<std::uint8_t>(p[2]), q[3] = 255;
    }
  const auto pattern = FrameCheck::detailPattern(static_cast<std::int32_t>(layers.width),
                                                 static_cast<std::int32_t>(layers.height));
  const std::vector<std::int32_t> offsets(static_cast<std::size_t>(layers.count), 0);
  const auto reference = [&](std::int32_t x, std::int32_t y) {
    // Over opaque black: the premultiplied colour.
    FrameCheck::Rgba c = FrameCheck::layersAt(pattern, offsets, layers.blurRange, x, y);
    c.a = 1;
    return c;
  };
  return FrameCheck::check(state, FrameCheck::FramePixels(image),
                           FrameCheck::samplesAt(FrameCheck::spreadPoints(), reference), 2.5 / 255);
}

void BM_AviExportPeers(benchmark::State& state) {
  Ours& o = ours();
  const auto ourFile = o.setup.dir.path() / "ours.avi";
  const auto theirFile = o.setup.dir.path() / "ffmpeg.avi";
  const int n = rounds("TAVREN_PEER_EXPORT_ROUNDS", 2);
  std::printf("AVI export of the standard composition, %d frames of raw 24-bit video (%s), %d rounds:\n",
              kExportFrames, renderPathLabel().c_str(), n);
  Table table{{"ours", "ffmpeg"}, {}};
  for (auto _ : state) {
    for (int round = 1; round <= n; ++round) {
      const Run mine = o.exportAvi(ourFile);
      if (mine.frames == 0) {
        state.SkipWithError("our export did not complete");
        return;
      }
      if (round == 1 && !checkExport(state, ourFile)) return;
      const Run ffmpeg = runPeer(ffmpegToAvi(theirFile), kExportFrames);
      if (ffmpeg.frames == 0) {
        state.SkipWithError("ffmpeg failed");
        return;
      }
      table.print(round, {mine, ffmpeg});
      std::filesystem::remove(ourFile);
      std::filesystem::remove(theirFile);
    }
  }
  table.finish(state);
  state.SetLabel(renderPathLabel());
}
BENCHMARK(BM_AviExportPeers)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
