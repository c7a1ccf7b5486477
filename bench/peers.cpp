// The standard composition beside the CPU tools a user would pick instead,
// run by `scripts/bench --peers`: in the same run and alternating, round by
// round, our render service, melt in three set-ups and FFmpeg each make the
// same frames.
//
// The composition: 8 layers of distinct 1920 x 1080 pictures with detail
// and translucency (composition.h; the peers read them as PNG files, ours
// are uploaded as the image input keeps them), each blurred about as a
// Gaussian of sigma 4, drawn in order with the plain blend. Ours: "ぼかし"
// at range 9 (two box passes per axis) over a transparent frame, rendered
// by the render service's video worker. Its CPU time is the process's
// (every thread) around the rendered frames. The peers: over opaque black,
// on every core. melt: with box_blur of radius 5 and 4 (our kernel) and the
// qtblend transition of its Qt module, as a user of its Qt set-up gets it
// (the module loads only with an X display: run under xvfb-run); with
// avfilter.gblur at sigma 4 and qtblend, its fastest; and with gblur and
// frei0r.cairoblend, its fastest without a display. FFmpeg: each picture
// decoded once and looped, blurred by gblur at sigma 4, chained through
// overlay. gblur runs 3 steps: at its default of one it blurs about as a
// Gaussian of sigma 3.2, which the check refuses as a weaker blur. A
// peer's CPU time is its process's user and system time.
//
// Every side is timed alike: in each round it makes N frames (120, or
// TAVREN_PEER_FRAMES) and then 2N, each run timed from its start (a peer's
// process start, our first request) to its last frame. The longer run's
// CPU time over its frames is the CPU time a frame, start-up included (a
// peer's process start, loading its modules, decoding the pictures and
// whatever it makes ahead; ours, with the pictures and pipelines ready,
// only the run's own); each run's frames over its time, its whole rate.
// The frames N + 1 to 2N, the difference of the two runs, give the steady
// rate and CPU time a frame, and what the first run took beyond N steady
// frames is the start-up: these move with the load between the runs.
// The peers run first in a round; ours then makes at least N frames in its
// first run and more, until it has run as long as the peers' first runs
// took (their median), and twice as many in its second: a side that runs
// a second where the others run a minute has its figures from whatever
// seconds the load gave it. Our set-up before the runs (device and
// services, the first frame with its pipelines) is printed apart. Each
// run is watched (scheduler_watch.h): the side's runnable threads, and the
// other sessions and tasks the scheduler shared the cores among. A round
// whose runs hold a value that no machine gives (not a number, no time,
// more CPU time than the cores have or less than a quarter of the share
// the watched threads get, 2N frames for a CPU time that N's frames and a
// start-up no larger than the side's check cannot grow to, or in less
// time) is printed with every reason, refused and run again
// (peer_rounds.h). The machine's memory bandwidth is measured before each
// round and printed beside the headline: a side's CPU time a frame moves
// with it.
//
// Every side's frames pass one check (composition.h): each peer's set-up
// first makes 2 frames, and the last is checked before anything is timed;
// then the last frame of every timed run, ours read back from the run
// (after its time is taken), each peer's written by the peer to a file
// over every frame before it (melt) or alone (FFmpeg), is checked, and each
// peer must report all its frames made. A side that fails gives no figure:
// the benchmark fails.
//
// BM_StandardCompositionPeers prints each round (with the load after it)
// and the medians of the rounds kept: CPU-seconds a frame over the longer
// run and steady, each run's whole rate, the steady rate and the start-up,
// the ratios of ours to each peer and, as the headline, ours over the best
// peer by CPU time a frame and by whole-run rate, each over the longer
// run, the steady ones beside, with the load over the rounds. BM_AviExportPeers exports the
// same composition to an uncompressed AVI through the output service, 120
// frames (TAVREN_PEER_EXPORT_FRAMES) and then 240, beside FFmpeg writing
// the same graph's raw video to an AVI, timed and reported the same way;
// the last frame of each file is checked. What an export costs over the
// drawing is bench_export_cost's, which alternates the two in one run.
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
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "effects/builtin_effects.h"
#include "export_run.h"
#include "frame_check.h"
#include "memcpy_rate.h"
#include "peer_rounds.h"
#include "picture_file.h"
#include "picture_scene.h"
#include "platform/os/ui_thread.h"
#include "plugin/output_service.h"
#include "process_status.h"
#include "render/render_service.h"
#include "render_path.h"
#include "scheduler_watch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCheckFrames = 2;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using PeerRounds::Run;
using PeerRounds::Timing;
using PeerRounds::timed;

// A positive count from the environment, or the default.
int countFrom(const char* variable, int otherwise) {
  const char* text = std::getenv(variable);
  const int n = text ? std::atoi(text) : otherwise;
  return n > 0 ? n : otherwise;
}

// The frames of the shorter export of each round (TAVREN_PEER_EXPORT_FRAMES):
// enough that the steady frames, not the start-up, take most of each run.
int exportFrames() {
  static const int n = countFrom("TAVREN_PEER_EXPORT_FRAMES", 120);
  return n;
}
// The scene: long enough for the longer export.
int sceneFrames() { return 2 * exportFrames(); }

// Runs a program to its end, its output discarded and its errors written
// to the file; its run of the frames, or an empty one (no frames) when it
// could not start or failed.
Run runPeer(const std::vector<std::string>& arguments, int frames, const fs::path& errors) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  std::optional<SchedulerWatch::Watch> watch(std::in_place, pid);
  // Its end is seen before it is reaped: its threads are watched to it.
  siginfo_t ended{};
  waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);
  const double wall = since(start);
  const SchedulerWatch::Shares shares = watch->take();
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {frames, wall, cpuSeconds(usage), 0, shares.threads, shares.ownGroup, shares.otherGroups};
}

// Ours' runs in this process, watched: the watch's own CPU time is left
// out of the process's.
Run watchedHere(const std::function<Run()>& run) {
  SchedulerWatch::Watch watch(::getpid());
  Run made = run();
  const SchedulerWatch::Shares shares = watch.take();
  made.cpu -= watch.cpuSeconds();
  made.threads = shares.threads;
  made.ownGroup = shares.ownGroup;
  made.otherGroups = shares.otherGroups;
  return made;
}

// The number after the last place of the label in the text, -1 without one.
int lastNumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.rfind(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

std::string cores() { return std::to_string(std::max(1u, std::thread::hardware_concurrency())); }

// Where a peer's run leaves its last frame (raw RGB) and its errors and
// progress.
struct PeerFiles {
  fs::path last;
  fs::path errors;
};

// FFmpeg's graph, ending in [out]: each picture decoded once and looped,
// blurred, overlaid in order on opaque black.
std::string ffmpegGraph() {
  std::string graph = "color=black:s=1920x1080:r=30,format=gbrp[b0]";
  for (int i = 1; i <= kStandardComposition.count; ++i) {
    const std::string n = std::to_string(i), previous = std::to_string(i - 1);
    graph += ";[" + previous + ":v]loop=loop=-1:size=1:start=0,setpts=N/30/TB,format=gbrap,gblur=sigma=4:steps=3[l" +
             n + "];[b" + previous + "][l" + n + "]overlay=format=gbrp" +
             (i < kStandardComposition.count ? "[b" + n + "]" : "[out]");
  }
  return graph;
}

std::vector<std::string> ffmpegInputs(const std::vector<fs::path>& pictures) {
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
  for (const fs::path& picture : pictures) a.insert(a.end(), {"-i", picture.string()});
  return a;
}

// Every frame to nowhere, the last one also to the file; the progress
// (its frame count) on the errors' stream.
std::vector<std::string> ffmpeg(const std::vector<fs::path>& pictures, int frames, const PeerFiles& files) {
  std::vector<std::string> a = ffmpegInputs(pictures);
  const std::string graph =
      ffmpegGraph() + ";[out]split[all][last];[last]select=eq(n\\," + std::to_string(frames - 1) + ")[one]";
  const std::vector<std::string> everyFrame = {"-map", "[all]", "-frames:v", std::to_string(frames), "-f", "null", "-"};
  const std::vector<std::string> lastFrame = {"-map",     "[one]", "-frames:v",        "1", "-f", "rawvideo",
                                              "-pix_fmt", "rgb24", files.last.string()};
  a.insert(a.end(), {"-filter_complex", graph, "-progress", "pipe:2"});
  a.insert(a.end(), everyFrame.begin(), everyFrame.end());
  a.insert(a.end(), lastFrame.begin(), lastFrame.end());
  return a;
}

std::vector<std::string> ffmpegToAvi(const std::vector<fs::path>& pictures, const fs::path& path, int frames) {
  std::vector<std::string> a = ffmpegInputs(pictures);
  a.insert(a.end(), {"-filter_complex", ffmpegGraph(), "-map", "[out]", "-frames:v", std::to_string(frames),
                     "-c:v", "rawvideo", "-pix_fmt", "bgr24", path.string()});
  return a;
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
const std::vector<std::string> kGaussianBlur = {"-attach", "avfilter.gblur", "av.sigma=4", "av.steps=3"};
const MeltSetup kMeltSetups[] = {{"melt_qtblend_box", kBoxBlurs, "qtblend"},
                                 {"melt_qtblend_gblur", kGaussianBlur, "qtblend"},
                                 {"melt_cairoblend_gblur", kGaussianBlur, "frei0r.cairoblend"}};

// melt writes every frame over the same file, which ends holding the last;
// its progress (the frame it reached) goes to the errors' stream.
std::vector<std::string> melt(const MeltSetup& setup, const std::vector<fs::path>& pictures, int frames,
                              const PeerFiles& files) {
  const std::string out = "out=" + std::to_string(frames - 1);
  std::vector<std::string> a = {"melt", "-progress", "-profile", "atsc_1080p_30", "color:black", out};
  for (const fs::path& picture : pictures) {
    a.insert(a.end(), {"-track", picture.string(), out});
    a.insert(a.end(), setup.filters.begin(), setup.filters.end());
  }
  for (std::size_t i = 1; i <= pictures.size(); ++i)
    a.insert(a.end(), {"-transition", setup.transition, "a_track=0", "b_track=" + std::to_string(i), "in=0", out});
  a.insert(a.end(), {"-consumer", "avformat:" + files.last.string(), "f=image2", "update=1", "vcodec=rawvideo",
                     "pix_fmt=rgb24", "terminate_on_pause=1", "real_time=-" + cores()});
  return a;
}

// A peer: its name, its command line for a number of frames, and how many
// frames its errors' stream says it made.
struct Peer {
  std::string name;
  std::function<std::vector<std::string>(int frames, const PeerFiles&)> command;
  std::function<int(const std::string& errors)> framesMade;
};

std::vector<Peer> peers(const std::vector<fs::path>& pictures) {
  std::vector<Peer> all;
  const auto meltFrames = [](const std::string& errors) { return lastNumberAfter(errors, "Current Frame:") + 1; };
  for (const MeltSetup& setup : kMeltSetups)
    all.push_back({setup.name, [&setup, pictures](int n, const PeerFiles& f) { return melt(setup, pictures, n, f); },
                   meltFrames});
  all.push_back({"ffmpeg", [pictures](int n, const PeerFiles& f) { return ffmpeg(pictures, n, f); },
                 [](const std::string& errors) { return lastNumberAfter(errors, "frame="); }});
  return all;
}

// The last frame of a file as raw RGB, decoded by FFmpeg.
Composition::Frame lastFrameOf(const fs::path& file) {
  const fs::path raw = file.parent_path() / (file.stem().string() + "-last.rgb");
  TestSupport::runFfmpeg(
      {"-i", file.string(), "-f", "image2", "-update", "1", "-c:v", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
  const PictureLayers& layers = kStandardComposition;
  Composition::Frame frame = Composition::fromRgb24(layers.width, layers.height, TestSupport::readFile(raw));
  fs::remove(raw);
  return frame;
}

struct Ours {
  Ours() {
    const auto start = Clock::now();
    Platform::UiThread::bind();
    setup.startFileServices(&ui);
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      pictures.place(section.getScene(), sceneFrames());
    }
    render.emplace();
    servicesSeconds += since(start);
    // The peers' pictures: the same bytes as PNG files.
    for (std::size_t i = 0; i < pictures.files.size(); ++i) {
      files.push_back(setup.dir.path() / ("picture" + std::to_string(i) + ".png"));
      writePng(pictures.files[i], files.back());
    }
  }

  static Render::RenderVideoWorker& worker() { return Render::RenderService::Get()->videoWorker; }

  // The frames, and more until the run has lasted the seconds given; the
  // last one is kept.
  Run composition(int frames, double seconds, KeptFrame& last) {
    const double cpu = processCpuSeconds();
    const auto start = Clock::now();
    Run run;
    for (bool lastOne = false; !lastOne; ++run.frames) {
      lastOne = run.frames + 1 >= frames && since(start) >= seconds;
      renderFrame(worker(), run.frames % sceneFrames(), Render::RenderTaskType::Other, lastOne ? &last : nullptr);
    }
    run.wall = std::chrono::duration<double>(last.made - start).count();
    run.cpu = processCpuSeconds() - cpu;
    return run;
  }

  // One export of the scene's first frames to the AVI; empty when it did
  // not complete.
  Run exportAvi(const fs::path& path, int frames) {
    ui.path = path.wstring();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.getScene().selectStartFrame = 0;
      section.getScene().selectEndFrame = frames - 1;
    }
    const double cpu = processCpuSeconds();
    const auto start = Clock::now();
    if (!runExport(std::chrono::minutes(10))) return {};
    return {frames, since(start), processCpuSeconds() - cpu};
  }

  Clock::time_point began = Clock::now();
  SaveTo ui;
  EditSetup setup{&effects};
  // Making the device and the services: those above, and the rest in the
  // constructor.
  double servicesSeconds = since(began);
  std::optional<System::ServiceReference<Render::RenderService>> render;
  LayerPictures pictures{kStandardComposition};
  std::vector<fs::path> files;
};
Ours& ours() {
  static Ours* made = new Ours();  // the device lives until the process ends
  return *made;
}

// The medians of the rounds kept, printed (peer_rounds.h) and set as
// counters: each side's, ours over each peer, and ours over the best peer
// by each measure, with the load the rounds ran under. CPU time a frame is
// over the longer run; "steady" marks the differences of the two runs.
void finish(const PeerRounds::Table& table, benchmark::State& state) {
  table.summary(stderr);
  const std::vector<std::string>& sides = table.sides;
  std::vector<PeerRounds::Medians> m;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    m.push_back(table.medians(i));
    state.counters[sides[i] + "_fps"] = m[i].fps;
    state.counters[sides[i] + "_run_fps"] = m[i].secondRunFps;
    state.counters[sides[i] + "_cpu_s_per_frame"] = m[i].runCpuPerFrame;
    state.counters[sides[i] + "_steady_cpu_s_per_frame"] = m[i].steadyCpuPerFrame;
    state.counters[sides[i] + "_startup_s"] = m[i].startUp;
  }
  for (std::size_t i = 1; i < sides.size(); ++i) {
    state.counters["fps_x_" + sides[i]] = m[0].fps / m[i].fps;
    state.counters["run_fps_x_" + sides[i]] = m[0].secondRunFps / m[i].secondRunFps;
    state.counters["cpu_x_" + sides[i]] = m[0].runCpuPerFrame / m[i].runCpuPerFrame;
  }
  using PeerRounds::Medians;
  state.counters["fps_x_fastest_peer"] = table.best(&Medians::fps, true).oursAhead;
  state.counters["run_fps_x_fastest_peer"] = table.best(&Medians::secondRunFps, true).oursAhead;
  state.counters["cpu_x_leanest_peer"] = table.best(&Medians::runCpuPerFrame, false).oursAhead;
  state.counters["steady_cpu_x_leanest_peer"] = table.best(&Medians::steadyCpuPerFrame, false).oursAhead;
  state.counters["load_min"] = table.lowestLoad();
  state.counters["load_max"] = table.highestLoad();
  if (!table.bandwidths.empty()) {
    state.counters["bandwidth_gb_s_min"] = *std::min_element(table.bandwidths.begin(), table.bandwidths.end());
    state.counters["bandwidth_gb_s_max"] = *std::max_element(table.bandwidths.begin(), table.bandwidths.end());
  }
}

// Plays the rounds on the table, each made by round(); false, with the
// benchmark failed, when a side failed or a round was refused too often.
bool played(benchmark::State& state, PeerRounds::Table& table, int rounds,
            const std::function<std::vector<Timing>()>& round) {
  const std::string failed = table.play(rounds, round, oneMinuteLoad, stderr);
  if (failed.empty()) return true;
  if (!state.error_occurred()) state.SkipWithError(failed.c_str());
  return false;
}

// A peer's run of the frames, checked: it must end, report every frame
// made and leave the composition as its last frame; empty otherwise, with
// the benchmark failed.
Run checkedPeerRun(benchmark::State& state, const Peer& peer, int frames) {
  const fs::path dir = ours().setup.dir.path();
  const PeerFiles files{dir / (peer.name + ".rgb"), dir / (peer.name + ".log")};
  fs::remove(files.last);
  const Run run = runPeer(peer.command(frames, files), frames, files.errors);
  const std::string errors = TestSupport::readFile(files.errors);
  const int made = peer.framesMade(errors);
  if (run.frames == 0 || made != frames) {
    const std::string message =
        peer.name + (run.frames == 0 ? " failed (is it installed?)"
                                     : " made " + std::to_string(made) + " frames of " + std::to_string(frames));
    // What it said last, to tell why.
    std::fprintf(stderr, "  %s; the end of what it wrote:\n%s\n", message.c_str(),
                 errors.substr(errors.size() - std::min<std::size_t>(errors.size(), 600)).c_str());
    state.SkipWithError(message.c_str());
    return {};
  }
  const PictureLayers& layers = kStandardComposition;
  const Composition::Frame last =
      Composition::fromRgb24(layers.width, layers.height, TestSupport::readFile(files.last));
  if (!FrameCheck::checkComposition(state, peer.name, last, ours().pictures.reference())) {
    std::fprintf(stderr, "  (did one of %s's modules fail to load? melt's Qt module needs an X display)\n",
                 peer.name.c_str());
    return {};
  }
  return run;
}

// Our run of at least the frames and the seconds, its last frame read back
// and checked.
Run checkedOurRun(benchmark::State& state, int frames, double seconds) {
  KeptFrame last;
  const Run run = ours().composition(frames, seconds, last);
  if (!last.image) {
    state.SkipWithError("our last frame was not read back");
    return {};
  }
  const FrameCheck::FramePixels pixels(*last.image);
  return FrameCheck::checkComposition(state, "ours", FrameCheck::overBlack(pixels), ours().pictures.reference())
             ? run
             : Run{};
}

void BM_StandardCompositionPeers(benchmark::State& state) {
  Ours& o = ours();
  std::fprintf(stderr, "Standard composition (%s), each side's frame before the timing:\n", renderPathLabel().c_str());
  // Also makes the pipelines before timing.
  const auto asked = Clock::now();
  const auto first = renderFrameImage(Ours::worker(), 0);
  const double firstSeconds = since(asked);
  if (!o.pictures.check(state, *first)) return;
  std::fprintf(stderr,
               "  ours' set-up: the device and services %.2f s, the first frame with its pipelines %.2f s (its "
               "pictures given decoded)\n",
               o.servicesSeconds, firstSeconds);
  state.counters["ours_setup_s"] = o.servicesSeconds + firstSeconds;
  // What a start-up may take in a timed run: ours' is a frame drawn with
  // its pipelines made, a peer's no more than its check.
  const double oursFrameCpu = processCpuSeconds();
  if (!o.pictures.check(state, *renderFrameImage(Ours::worker(), 1))) return;
  std::vector<double> startUps = {processCpuSeconds() - oursFrameCpu};
  const std::vector<Peer> all = peers(o.files);
  for (const Peer& peer : all) {
    const Run check = checkedPeerRun(state, peer, kCheckFrames);
    if (check.frames == 0) return;
    startUps.push_back(check.cpu);
  }
  std::fprintf(stderr, "  the start-ups' CPU time held to: ours %.3f s (a frame)", startUps[0]);
  for (std::size_t i = 0; i < all.size(); ++i)
    std::fprintf(stderr, ", %s %.2f s (its check)", all[i].name.c_str(), startUps[i + 1]);
  std::fprintf(stderr, "\n");
  const int n = countFrom("TAVREN_PEER_FRAMES", 120);
  const int rounds = countFrom("TAVREN_PEER_ROUNDS", 3);
  std::fprintf(stderr,
               "%d rounds, each side in turn making %d frames and then %d (ours at least %d, for as long as the "
               "peers' first runs took, and then twice as many), the last frame of each run checked; the memory "
               "bandwidth before each:\n",
               rounds, n, 2 * n, n);
  PeerRounds::Table table{{"ours"}, {}, {}};
  table.sessionGroups = SchedulerWatch::sessionGroups();
  for (const Peer& peer : all) table.sides.push_back(peer.name);
  for (auto _ : state) {
    const bool kept = played(state, table, rounds, [&] {
      table.bandwidths.push_back(measureMainMemory(true).bytesPerSecond / 1e9);
      std::vector<Timing> peerRows;
      std::vector<double> peerFirstRuns;
      for (std::size_t i = 0; i < all.size(); ++i) {
        peerRows.push_back(timed(
            n, [&](int frames) { return checkedPeerRun(state, all[i], frames); }, oneMinuteLoad));
        if (!peerRows.back().made()) return std::vector<Timing>{};
        peerRows.back().startUpCpu = startUps[i + 1];
        peerFirstRuns.push_back(peerRows.back().once.wall);
      }
      // Our first run as long as the peers' took; the second makes twice
      // what it made, however long that takes.
      bool firstRun = true;
      std::vector<Timing> row = {timed(
          n,
          [&](int frames) {
            const double seconds = firstRun ? PeerRounds::median(peerFirstRuns) : 0;
            firstRun = false;
            return watchedHere([&] { return checkedOurRun(state, frames, seconds); });
          },
          oneMinuteLoad)};
      if (!row.back().made()) return std::vector<Timing>{};
      row.back().startUpCpu = startUps[0];
      row.insert(row.end(), peerRows.begin(), peerRows.end());
      return row;
    });
    if (!kept) return;
  }
  finish(table, state);
  state.SetLabel(renderPathLabel());
}
BENCHMARK(BM_StandardCompositionPeers)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// An export of the frames by one side to its file, its last frame checked.
Run checkedExport(benchmark::State& state, const std::string& side, const fs::path& file,
                  const std::function<Run()>& run) {
  const Run made = run();
  if (made.frames == 0) {
    state.SkipWithError((side + " did not complete").c_str());
    return {};
  }
  const bool right = FrameCheck::checkComposition(state, side, lastFrameOf(file), ours().pictures.reference());
  fs::remove(file);
  return right ? made : Run{};
}

void BM_AviExportPeers(benchmark::State& state) {
  Ours& o = ours();
  const fs::path ourFile = o.setup.dir.path() / "ours.avi";
  const fs::path theirFile = o.setup.dir.path() / "ffmpeg.avi";
  const int rounds = countFrom("TAVREN_PEER_EXPORT_ROUNDS", 3);
  const int n = exportFrames();
  std::fprintf(
      stderr,
      "AVI export of the standard composition, raw 24-bit video (%s), %d rounds, each side in turn exporting %d "
      "frames and then %d, the last frame of each file checked:\n",
      renderPathLabel().c_str(), rounds, n, 2 * n);
  PeerRounds::Table table{{"ours", "ffmpeg"}, {}, {}};
  table.sessionGroups = SchedulerWatch::sessionGroups();
  const auto ourExport = [&](int frames) {
    return checkedExport(state, "our export", ourFile,
                         [&] { return watchedHere([&] { return o.exportAvi(ourFile, frames); }); });
  };
  const auto ffmpegExport = [&](int frames) {
    return checkedExport(state, "ffmpeg's export", theirFile, [&] {
      return runPeer(ffmpegToAvi(o.files, theirFile, frames), frames, o.setup.dir.path() / "ffmpeg.log");
    });
  };
  for (auto _ : state) {
    const bool kept = played(state, table, rounds, [&] {
      std::vector<Timing> row = {timed(n, ourExport, oneMinuteLoad)};
      if (row.back().made()) row.push_back(timed(n, ffmpegExport, oneMinuteLoad));
      return row.back().made() ? row : std::vector<Timing>{};
    });
    if (!kept) return;
  }
  finish(table, state);
  state.SetLabel(renderPathLabel());
}
BENCHMARK(BM_AviExportPeers)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
