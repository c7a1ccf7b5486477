// The standard composition beside the CPU tools a user would pick instead,
// run by `scripts/bench --peers`: in the same run and alternating, round by
// round, our render service, melt in three set-ups and FFmpeg each make the
// same frames.
//
// Ours: 8 layers of a 1920 x 1080 picture with detail and translucency,
// each blurred by "ぼかし" at range 9 (two box passes per axis), drawn with
// the plain blend over a transparent frame, rendered by the render
// service's video worker; 120 frames, or as many as 20 seconds allow (at
// least 8) where the render is slow, since the rate is per frame. Its CPU
// time is the process's (every thread) around the rendered frames.
// The peers: 8 layers of a 1080p test picture (FFmpeg's second test source
// at an eighth of full opacity, so that every layer shows in the frame)
// over opaque black, each blurred about as ours, composited in order; 120
// frames to nowhere on every core. melt: with box_blur of radius 5 and 4
// (our kernel) and the qtblend transition of its Qt module, as a user of
// its Qt set-up gets it (the module loads only with an X display: run
// under xvfb-run); with avfilter.gblur at sigma 4 and qtblend, its fastest;
// and with gblur and frei0r.cairoblend, its fastest without a display.
// FFmpeg: gblur=sigma=4 on each, chained through overlay. A peer's CPU
// time is its process's user and system time.
//
// Every peer's first frame is made by the same set-up and compared with
// the composition computed on the CPU (peer_check.h), as ours is checked
// against its reference: a peer that does not compose all the layers
// fails the benchmark instead of giving a figure.
//
// BM_StandardCompositionPeers prints each round and the medians, frames/s
// and CPU-seconds per frame, the ratios of ours to each peer and, as the
// headline, to the fastest. BM_AviExportPeers exports the same composition
// (30 frames) to an uncompressed AVI through the output service, beside
// FFmpeg writing the same graph's raw video to an AVI. Our first frame,
// our first export and FFmpeg's are checked; a wrong one fails the
// benchmark.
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "effects/builtin_effects.h"
#include "frame_check.h"
#include "peer_check.h"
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
// The peers' picture's opacity, an eighth: the bottom layer of eight still
// shows by about 5 % of the picture's colour, so a dropped layer shows.
constexpr int kPeerAlpha = 32;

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

// A peer's output: frames to nowhere, or to a file of raw RGB bytes.
using FrameFile = std::optional<std::filesystem::path>;

// FFmpeg's graph: 8 translucent test pictures, each blurred, overlaid in
// order on opaque black.
std::string ffmpegGraph() {
  std::string graph = "color=black:s=1920x1080:r=30,format=gbrp[b0]";
  for (int i = 1; i <= 8; ++i) {
    const std::string n = std::to_string(i), previous = std::to_string(i - 1);
    graph += ";testsrc2=s=1920x1080:r=30:alpha=" + std::to_string(kPeerAlpha) + ",format=gbrap,gblur=sigma=4[l" + n +
             "];[b" + previous + "][l" + n + "]overlay=format=gbrp";
    if (i < 8) graph += "[b" + n + "]";
  }
  return graph;
}

std::vector<std::string> ffmpeg(int frames, const FrameFile& file) {
  std::vector<std::string> a = {
      "ffmpeg", "-nostdin", "-y", "-v", "error", "-filter_complex", ffmpegGraph(), "-frames:v", std::to_string(frames)};
  const std::vector<std::string> out =
      file ? std::vector<std::string>{"-f", "rawvideo", "-pix_fmt", "rgb24", file->string()}
           : std::vector<std::string>{"-f", "null", "-"};
  a.insert(a.end(), out.begin(), out.end());
  return a;
}

std::vector<std::string> ffmpegToAvi(const std::filesystem::path& path) {
  return {"ffmpeg",   "-nostdin", "-y",    "-v",    "error",  "-filter_complex", ffmpegGraph(),
          "-frames:v", std::to_string(kExportFrames), "-c:v", "rawvideo", "-pix_fmt", "bgr24", path.string()};
}

// A set-up of melt: the filters attached to each track and the transition
// that composites it.
struct MeltSetup {
  const char* name;
  std::vector<std::string> filters;
  const char* transition;
};

// box_blur's radius is a percentage of a tenth of the width, so 5 and 4
// pixels of 1920 are 2.6042 and 2.0833.
const std::vector<std::string> kBoxBlurs = {"-attach", "box_blur", "hradius=2.6042", "vradius=2.6042",
                                            "-attach", "box_blur", "hradius=2.0833", "vradius=2.0833"};
const std::vector<std::string> kGaussianBlur = {"-attach", "avfilter.gblur", "av.sigma=4"};
const MeltSetup kMeltSetups[] = {{"melt_qtblend_box", kBoxBlurs, "qtblend"},
                                 {"melt_qtblend_gblur", kGaussianBlur, "qtblend"},
                                 {"melt_cairoblend_gblur", kGaussianBlur, "frei0r.cairoblend"}};

std::vector<std::string> melt(const MeltSetup& setup, const std::filesystem::path& picture, int frames,
                              const FrameFile& file) {
  const std::string out = "out=" + std::to_string(frames - 1);
  std::vector<std::string> a = {"melt", "-silent", "-profile", "atsc_1080p_30", "color:black", out};
  for (int i = 1; i <= 8; ++i) {
    a.insert(a.end(), {"-track", picture.string(), out});
    a.insert(a.end(), setup.filters.begin(), setup.filters.end());
  }
  for (int i = 1; i <= 8; ++i)
    a.insert(a.end(), {"-transition", setup.transition, "a_track=0", "b_track=" + std::to_string(i), "in=0", out});
  if (file)
    a.insert(a.end(), {"-consumer", "avformat:" + file->string(), "f=rawvideo", "vcodec=rawvideo", "pix_fmt=rgb24"});
  else
    a.insert(a.end(), {"-consumer", "null", "terminate_on_pause=1", "real_time=-" + cores()});
  return a;
}

// A peer: its name and its command line for a number of frames.
struct Peer {
  std::string name;
  std::function<std::vector<std::string>(int frames, const FrameFile&)> command;
};

std::vector<Peer> peers(const std::filesystem::path& picture) {
  std::vector<Peer> all;
  for (const MeltSetup& setup : kMeltSetups)
    all.push_back({setup.name, [&setup, picture](int n, const FrameFile& f) { return melt(setup, picture, n, f); }});
  all.push_back({"ffmpeg", ffmpeg});
  return all;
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
    // The peers' test picture, decoded once by melt as ours is uploaded
    // once; FFmpeg's first frame. Without the format the PNG drops alpha.
    testPicture = setup.dir.path() / "test.png";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i",
                            "testsrc2=s=1920x1080:alpha=" + std::to_string(kPeerAlpha) + ",format=rgba", "-frames:v",
                            "1", testPicture.string()});
  }

  // The peers' composition, computed once: the test picture blurred by our
  // kernel at range 9, 8 times over black.
  const PeerCheck::Image& peerReference() {
    if (reference.rgba.empty()) {
      const auto raw = setup.dir.path() / "test.rgba";
      TestSupport::runFfmpeg({"-i", testPicture.string(), "-f", "rawvideo", "-pix_fmt", "rgba", raw.string()});
      const PeerCheck::Bytes picture{kStandardComposition.width, kStandardComposition.height, 4,
                                     TestSupport::readFile(raw)};
      reference = PeerCheck::composition(picture, FrameCheck::blurKernel(kStandardComposition.blurRange),
                                         kStandardComposition.count);
    }
    return reference;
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
  PeerCheck::Image reference;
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
    const auto fastest = std::max_element(fps.begin() + 1, fps.end());
    if (fastest != fps.end()) {
      const std::size_t i = static_cast<std::size_t>(fastest - fps.begin());
      std::printf("  headline, ours/the fastest peer (%s): %.2fx the frames/s, %.2fx the cpu-s/frame\n",
                  sides[i].c_str(), fps[0] / fps[i], cpu[0] / cpu[i]);
      state.counters["fps_x_fastest_peer"] = fps[0] / fps[i];
    }
    std::fflush(stdout);
  }
};

// The peer's frame, made into the file, against the composition; prints
// how it compares and fails the benchmark when it is not the composition.
bool checkPeer(benchmark::State& state, const std::string& name, const std::filesystem::path& file) {
  const PictureLayers& layers = kStandardComposition;
  const PeerCheck::Bytes frame{layers.width, layers.height, 3, TestSupport::readFile(file)};
  const PeerCheck::Difference d = PeerCheck::compare(
      frame, ours().peerReference(), static_cast<std::uint32_t>(layers.blurRange), PeerCheck::kThreshold);
  const bool composed = PeerCheck::composed(d);
  std::printf("  %s's frame: %zu of %zu pixels off by more than %.0f/255 (largest %.0f/255), mean %+.2f/255: %s\n",
              name.c_str(), d.differing, d.compared, PeerCheck::kThreshold * 255, d.largest * 255, d.mean * 255,
              composed ? "the composition" : "NOT the composition");
  std::fflush(stdout);
  std::filesystem::remove(file);
  if (composed) return true;
  const std::string message = name + (frame.whole() ? "'s frame is not the composition (did one of its modules fail to "
                                                      "load? melt's Qt module needs an X display)"
                                                    : " made no whole frame");
  state.SkipWithError(message.c_str());
  return false;
}

void BM_StandardCompositionPeers(benchmark::State& state) {
  Ours& o = ours();
  // Also makes the pipelines before timing.
  if (!kStandardComposition.check(state, *renderFrameImage(Ours::worker(), 0))) return;
  const std::vector<Peer> all = peers(o.testPicture);
  std::printf("Standard composition (%s), each peer's first frame:\n", renderPathLabel().c_str());
  for (const Peer& peer : all) {
    const auto file = o.setup.dir.path() / (peer.name + ".rgb");
    runPeer(peer.command(1, file), 1);
    if (!checkPeer(state, peer.name, file)) return;
  }
  const int n = rounds("TAVREN_PEER_ROUNDS", 3);
  std::printf("%d rounds:\n", n);
  Table table{{"ours"}, {}};
  for (const Peer& peer : all) table.sides.push_back(peer.name);
  for (auto _ : state) {
    for (int round = 1; round <= n; ++round) {
      std::vector<Run> row = {o.composition()};
      for (const Peer& peer : all) {
        row.push_back(runPeer(peer.command(kFrames, std::nullopt), kFrames));
        if (row.back().frames == 0) {
          state.SkipWithError((peer.name + " failed (is it installed?)").c_str());
          return;
        }
      }
      table.print(round, row);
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
      if (round == 1) {
        const auto frame = theirFile.parent_path() / "ffmpeg-avi.rgb";
        TestSupport::runFfmpeg(
            {"-i", theirFile.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", frame.string()});
        if (!checkPeer(state, "ffmpeg's export", frame)) return;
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
