// What a set memory limit holds the program to: its resident memory beyond
// its base, playing and exporting, on both render paths. The whole program
// starts offscreen with its windows (1920 x 1080) and `[Memory]
// MemoryLimit=L` in its settings, as a user who set the limit starts it,
// and opens a project as the file menu does, each run in a process of its
// own:
//   base     an empty project (1920 x 1080, and 1280 x 720 for the
//            filters), its first frame drawn in the preview: what the
//            program holds of its own, measured in the same run;
//   media    1920 x 1080: two translucent pictures, an MJPEG movie and a
//            text, each under a ぼかし (range 5), F frames;
//   filters  1280 x 720: a picture under three animated filters (ぼかし
//            範囲 5 to 100, ドロップシャドウ X -40 to -240, 領域拡張 上 0 to
//            200), whose images grow at every frame, F frames.
// A project's run draws its first frame in the preview, plays the whole
// project twice as Space does (the preview showing what it draws; again,
// filling the player's buffer first as its menu can, while fewer than
// kLeastShown frames were shown), then exports it to an uncompressed AVI
// through the file menu's output. Its peak resident memory (VmHWM) is
// taken over the playing and again over the export; each must stay within
// the base (the empty project's resident memory after its first frame, in
// the same run) plus the limit plus kToleranceMb, what the limit does not
// bound (see the README's "Memory": the device's compiled shaders and the
// heap's steps between two looks at the process's memory). Beside each
// peak the run prints what the memory budget's shares, the heap's blocks,
// the device's memory and the picture and texture caches held at it. Each
// path runs the projects first without a limit, the references: the
// export of a run under a limit must hold the reference's frames (the
// first, the middle and the last, decoded by FFmpeg), so that no object
// was left out to keep memory down; the reference's own frames are
// checked to show the project (not blank, the last frame unlike the
// first); the last frame each run showed while playing must be the
// reference's frame of that number. A run that shows no frame while
// playing, fails to export, or whose frames differ fails the benchmark,
// and so does a peak past its bound.
//
//   bench_resident_limit [--limits 300,500] [--paths cpu,gpu] [--frames F]
//                        [benchmark flags]
//
// Defaults: limits 300 and 500 MB, both paths, 90 frames (3 s at 30 frames
// a second) on the CPU path and 45 on the device path, which draws the
// blurs several times slower: about 2 and 6 minutes at load 16.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "cache/cache_service.h"
#include "component/preview_component.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "frame_check.h"
#include "main/run_benchmarks.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/memory_budget.h"
#include "picture_file.h"
#include "platform/os/memory.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/message_loop.h"
#include "plugin/output_service.h"
#include "process_status.h"
#include "program_loop.h"
#include "render/render_service.h"
#include "render_path.h"
#include "run_figures.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/event_service.h"
#include "window/window_service.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What the limit does not bound, beyond the base: see the README's
// "Memory".
constexpr double kToleranceMb = 48;
// A frame of a run under a limit against the reference's, each byte: the
// same drawing, rounded alike.
constexpr int kFrameTolerance = 2;

// Frames shown while playing, passes over the project at most.
constexpr int kLeastShown = 3, kMostPasses = 8;

struct Options {
  std::vector<int> limits{300, 500};
  std::vector<std::string> paths{"cpu", "gpu"};
  int frames = 0;  // 0: 90 on the CPU path, 45 on the device's
};

enum class Kind { Empty1080, Empty720, Media, Filters };
struct KindInfo {
  const char* name;
  int width, height;
};
constexpr KindInfo kKinds[] = {
    {"base 1920 x 1080", 1920, 1080}, {"base 1280 x 720", 1280, 720}, {"media", 1920, 1080}, {"filters", 1280, 720}};
const KindInfo& info(Kind kind) { return kKinds[static_cast<int>(kind)]; }

std::string object(int index, int frames, const std::string& source, const std::string& filters) {
  const std::string n = std::to_string(index);
  return "[" + n + "]\r\nlayer=" + n + "\r\nframe=0," + std::to_string(frames - 1) + "\r\n[" + n + ".0]\r\n" + source +
         filters;
}

std::string filter(int index, int place, const std::string& body) {
  return "[" + std::to_string(index) + "." + std::to_string(place) + "]\r\n" + body;
}

// The project file, with the media it reads made beside it.
fs::path writeProject(const fs::path& folder, Kind kind, int frames) {
  const KindInfo& k = info(kind);
  const fs::path project = folder / (std::string(kind == Kind::Media ? "media" : kind == Kind::Filters ? "filters" : "empty") +
                                     std::to_string(k.height) + ".tvp2");
  std::ostringstream out;
  out << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=Memory\r\nvideo.width=" << k.width
      << "\r\nvideo.height=" << k.height << "\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
  const auto picture = [&](int i) {
    const fs::path png = folder / ("picture" + std::to_string(i) + "_" + std::to_string(k.height) + ".png");
    if (!fs::exists(png)) writePng(Composition::picture(i, k.width, k.height), png);
    return "effect.name=画像ファイル\r\nファイル=" + png.string() + "\r\n";
  };
  const std::string blur = "effect.name=ぼかし\r\n範囲=5\r\n";
  const std::string draw = "effect.name=標準描画\r\n";
  if (kind == Kind::Media) {
    const fs::path movie = folder / "movie.avi";
    if (!fs::exists(movie))
      TestSupport::runFfmpeg({"-f", "lavfi", "-i",
                              "testsrc2=s=1920x1080:r=30:d=" + std::to_string(frames / 30 + 1), "-c:v", "mjpeg",
                              "-q:v", "3", "-pix_fmt", "yuvj420p", movie.string()});
    const std::string sources[] = {picture(0), picture(1), "effect.name=動画ファイル\r\nファイル=" + movie.string() + "\r\n",
                                   "effect.name=テキスト\r\nサイズ=120\r\nテキスト=Memory limit\r\n"};
    for (int i = 0; i < 4; ++i) out << object(i, frames, sources[i], filter(i, 1, blur) + filter(i, 2, draw));
  } else if (kind == Kind::Filters) {
    const std::string chain = filter(0, 1, "effect.name=ぼかし\r\n範囲=5,100,直線移動,0\r\n") +
                              filter(0, 2, "effect.name=ドロップシャドウ\r\nX=-40,-240,直線移動,0\r\n") +
                              filter(0, 3, "effect.name=領域拡張\r\n上=0,200,直線移動,0\r\n") + filter(0, 4, draw);
    out << object(0, frames, picture(2), chain);
  }
  std::ofstream(project, std::ios::binary) << out.str();
  return project;
}



double megabytes(long kib) { return static_cast<double>(kib) / 1024; }

// Frames of an AVI decoded by FFmpeg, RGB rows; empty when it has none.
std::string decodeFrame(const fs::path& avi, int index, const fs::path& scratch) {
  const fs::path raw = scratch / "decoded.rgb";
  fs::remove(raw);
  TestSupport::runFfmpeg({"-i", avi.string(), "-vf", "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
  return fs::exists(raw) ? TestSupport::readFile(raw) : std::string();
}

// The largest difference of one byte between two frames of the same size;
// -1 when the sizes differ or either is missing.
int largestDifference(const std::string& a, const std::string& b) {
  if (a.empty() || a.size() != b.size()) return -1;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    largest = std::max(largest, std::abs(static_cast<std::uint8_t>(a[i]) - static_cast<std::uint8_t>(b[i])));
  return largest;
}

// A shown frame as RGB rows, as FFmpeg decodes an AVI frame.
std::string rgbOf(const Media::ImageBuffer& shown) {
  const FrameCheck::FramePixels pixels(shown);
  std::string rgb;
  rgb.reserve(std::size_t{shown.width} * shown.height * 3);
  for (std::uint32_t y = 0; y < shown.height; ++y)
    for (std::uint32_t x = 0; x < shown.width; ++x) {
      const FrameCheck::Rgba c = pixels.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      for (const double channel : {c.r, c.g, c.b})
        rgb.push_back(static_cast<char>(std::lround(std::clamp(channel, 0.0, 1.0) * 255)));
    }
  return rgb;
}

// The peak of resident memory since the last restart, sampled every few
// milliseconds, with what the memory budget's shares and the heap's blocks
// held at it: how much of the peak the budget counts.
class PeakWatch {
 public:
  PeakWatch() : thread_([this] { watch(); }) {}
  ~PeakWatch() {
    stop_ = true;
    thread_.join();
  }
  void restart() {
    std::lock_guard lock(mutex_);
    peak_ = {};
  }
  struct Peak {
    double residentMb = 0, budgetMb = 0, heapMb = 0, deviceMb = 0, cachesMb = 0;
  };
  Peak peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }

 private:
  void watch() {
    while (!stop_) {
      const double resident = megabytes(statusKib("VmRSS"));
      std::unique_lock lock(mutex_);
      if (resident > peak_.residentMb) {
        lock.unlock();
        Cache::CacheService& caches = *Cache::CacheService::Get();
        const Peak now{resident, Media::MemoryBudget::getUsed() / 1048576.0, Platform::heapBytesInUse() / 1048576.0,
                       Media::Direct3DService::Get()->device->memoryInUse() / 1048576.0,
                       static_cast<double>(caches.imageCache.cache().getTotal() + caches.vramCache.cache().getTotal()) /
                           1048576.0};
        lock.lock();
        if (now.residentMb > peak_.residentMb) peak_ = now;
      }
      lock.unlock();
      std::this_thread::sleep_for(5ms);
    }
  }
  std::mutex mutex_;
  Peak peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Run {
  Kind kind = Kind::Empty1080;
  int frames = 90;
  fs::path folder, exported, reference;  // reference: empty for the reference run itself
};

// A project's run in the program; the figures as "name value" lines, and
// "error ..." when a check failed.
std::string measure(const Run& run) {
  std::ostringstream said;
  Edit::EditService& edit = *Edit::EditService::Get();
  auto* preview = findClient<Component::PreviewEditComponent>();
  if (preview == nullptr) return "error no preview window\n";
  said << "# " << renderPathLabel() << "\n";
  std::atomic<int> previews{0}, shown{0};
  Event::EventService::Get()->onRenderVideo.add([&](Render::RenderTaskType type, int) {
    (type == Render::RenderTaskType::Playback ? shown : previews).fetch_add(1);
  });
  if (!edit.loadProject(writeProject(run.folder, run.kind, run.frames).wstring(), false, true))
    return "error the project did not open\n";
  preview->requestPreview(0);
  if (!pumpUntil([&] { return previews.load() > 0; }, 300s)) return "error no preview drawn\n";
  pumpUntil([] { return false; }, 1s);
  said << "start_MB " << megabytes(statusKib("VmRSS")) << "\nstart_peak_MB " << megabytes(statusKib("VmHWM"))
       << "\nstart_heap_MB " << Platform::heapBytesInUse() / 1048576.0 << "\nstart_budget_MB "
       << Media::MemoryBudget::getUsed() / 1048576.0 << "\n";
  if (run.kind == Kind::Empty1080 || run.kind == Kind::Empty720) return said.str();

  // Played twice from the start, as Space plays it.
  Render::MoviePlayer& player = Render::RenderService::Get()->moviePlayer;
  PeakWatch watch;
  const auto sayPeak = [&](const char* phase) {
    const PeakWatch::Peak p = watch.peak();
    said << phase << "_budget_at_peak_MB " << p.budgetMb << "\n" << phase << "_heap_at_peak_MB " << p.heapMb << "\n"
         << phase << "_device_at_peak_MB " << p.deviceMb << "\n" << phase << "_caches_at_peak_MB " << p.cachesMb << "\n";
    watch.restart();
  };
  restartPeakResident();
  std::int32_t lastShown = -1;
  std::string lastImage;
  // Twice, and again while too few frames were shown to check one (a slow
  // device under load), up to kMostPasses: then as the player's menu plays
  // after filling its buffer.
  for (int pass = 0; pass < 2 || (shown.load() < kLeastShown && pass < kMostPasses); ++pass) {
    edit.setCurrentFrame(0);
    player.play(pass >= 2);
    if (!pumpUntil([&] { return !player.isPlaying(); }, 600s)) return "error playing did not end\n";
    const Render::MoviePlayer::FrameEntry* last = player.getShownFrame();
    if (last != nullptr && last->image) lastShown = last->frame, lastImage = rgbOf(last->image->image);
  }
  said << "shown " << shown.load() << "\nplay_peak_MB " << megabytes(statusKib("VmHWM")) << "\n";
  sayPeak("play");
  if (lastShown < 0) return said.str() + "error no frame shown while playing\n";

  restartPeakResident();
  Platform::Ui::dialogScript().fileAnswers = {run.exported.wstring()};
  Plugin::OutputService& output = *Plugin::OutputService::Get();
  output.outputFile(0);
  const bool ended = pumpUntil([&] { return output.getRunningOutput() == nullptr; }, 1800s);
  said << "export_peak_MB " << megabytes(statusKib("VmHWM")) << "\n";
  sayPeak("export");
  if (!ended || output.getLastResult() != Plugin::OutputService::Result::Completed)
    return said.str() + "error the export did not complete\n";

  // The checks: the reference shows the project; every other run shows the
  // reference's frames, while playing and in its file.
  const fs::path& frames = run.reference.empty() ? run.exported : run.reference;
  const int indices[] = {0, run.frames / 2, run.frames - 1};
  if (run.reference.empty()) {
    const std::string first = decodeFrame(run.exported, 0, run.folder), end = decodeFrame(run.exported, run.frames - 1, run.folder);
    const bool blank = first.empty() || std::all_of(first.begin(), first.end(), [&](char c) { return c == first[0]; });
    if (blank || largestDifference(first, end) <= kFrameTolerance)
      said << "error the reference's frames do not show the project (blank, or the last as the first)\n";
  } else {
    for (const int index : indices) {
      const int difference = largestDifference(decodeFrame(run.exported, index, run.folder),
                                                decodeFrame(run.reference, index, run.folder));
      if (difference < 0 || difference > kFrameTolerance)
        said << "error exported frame " << index << " differs from the reference's by " << difference << "\n";
    }
  }
  const int difference = largestDifference(lastImage, decodeFrame(frames, lastShown, run.folder));
  if (difference < 0 || difference > kFrameTolerance)
    said << "error the frame shown last while playing (" << lastShown << ") differs from the reference's by "
         << difference << "\n";
  return said.str();
}

// bench_resident_limit --run <result> <kind> <limit MB> <frames> <folder>
// <exported> [<reference>]: the program with the run as its loop.
int runProgram(const fs::path& result, int limit, const Run& run) {
  return runProgramWith(result,
                        "[Window]\r\nx=0\r\ny=0\r\nw=1920\r\nh=1080\r\n[Memory]\r\nMemoryLimit=" +
                            std::to_string(limit) + "\r\n",
                        [&](const fs::path&) { return measure(run); });
}

Options g_options;

// The device path draws the blurs several times slower.
int framesOn(const std::string& path) { return g_options.frames != 0 ? g_options.frames : path == "gpu" ? 45 : 90; }

// A run's figures, or the error it gave.
std::map<std::string, double> runProcess(const std::string& path, Kind kind, int limit, const fs::path& folder,
                                         const fs::path& exported, const fs::path& reference, std::string* error) {
  const fs::path result = folder / "figures";
  fs::remove(result);
  const std::string command = "TAVREN_RENDER_PATH=" + path + " '" + fs::read_symlink("/proc/self/exe").string() +
                              "' --run '" + result.string() + "' " + std::to_string(static_cast<int>(kind)) + " " +
                              std::to_string(limit) + " " + std::to_string(framesOn(path)) + " '" + folder.string() +
                              "' '" + exported.string() + "'" + (reference.empty() ? "" : " '" + reference.string() + "'");
  const std::string before = loadAverages();
  if (std::system(command.c_str()) != 0) *error = "a run's process failed";
  const std::map<std::string, double> figures = readFigures(result, error);
  std::string text;
  for (const auto& [name, value] : figures) text += " " + name + " " + std::to_string(std::lround(value));
  std::fprintf(stderr, "%-4s %-17s limit %4s:%s (load %s -> %s)\n", path.c_str(), info(kind).name,
               limit == 0 ? "none" : std::to_string(limit).c_str(), text.c_str(), before.c_str(), loadAverages().c_str());
  std::fflush(stderr);
  return figures;
}

void BM_ResidentLimit(benchmark::State& state, const std::string& path) {
  TestSupport::TempDir folder;
  std::string error;
  std::vector<std::string> past;
  double worst = 0;  // the largest peak beyond the base over the limit
  for (auto _ : state) {
    // The references first: the same projects without a limit.
    std::map<Kind, fs::path> references;
    for (const Kind kind : {Kind::Media, Kind::Filters}) {
      references[kind] = folder.path() / (std::string("reference") + std::to_string(static_cast<int>(kind)) + ".avi");
      runProcess(path, kind, 0, folder.path(), references[kind], {}, &error);
      if (!error.empty()) break;
    }
    for (const int limit : g_options.limits) {
      if (!error.empty()) break;
      for (const auto& [kind, empty] : {std::pair{Kind::Media, Kind::Empty1080}, std::pair{Kind::Filters, Kind::Empty720}}) {
        const auto base = runProcess(path, empty, limit, folder.path(), {}, {}, &error);
        if (!error.empty()) break;
        const fs::path exported = folder.path() / "exported.avi";
        const auto figures = runProcess(path, kind, limit, folder.path(), exported, references[kind], &error);
        fs::remove(exported);
        if (!error.empty()) break;
        const double bound = base.at("start_MB") + limit + kToleranceMb;
        const std::string name = std::string(info(kind).name) + "_" + std::to_string(limit);
        state.counters[name + "_base_MB"] = base.at("start_MB");
        for (const char* phase : {"play", "export"}) {
          const double peak = figures.at(std::string(phase) + "_peak_MB");
          state.counters[name + "_" + phase + "_MB"] = peak;
          worst = std::max(worst, (peak - base.at("start_MB")) / limit);
          char line[256];
          std::snprintf(line, sizeof line, "%s %s under %d MB peaked at %.0f MB, %.0f MB beyond the base of %.0f MB, %s %.0f MB",
                        info(kind).name, phase, limit, peak, peak - base.at("start_MB"), base.at("start_MB"),
                        peak <= bound ? "within" : "PAST", bound);
          std::fprintf(stderr, "%s\n", line);
          if (peak > bound) past.push_back(line);
        }
      }
    }
  }
  state.counters["beyond_base_over_limit"] = worst;
  if (error.empty() && !past.empty()) error = past.front() + (past.size() > 1 ? " (and " + std::to_string(past.size() - 1) + " more)" : "");
  if (!error.empty()) state.SkipWithError(error.c_str());
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 8 && std::string(argv[1]) == "--run") {
    Run run;
    run.kind = static_cast<Kind>(std::atoi(argv[3]));
    run.frames = std::max(2, std::atoi(argv[5]));
    run.folder = argv[6];
    run.exported = argv[7];
    if (argc >= 9) run.reference = argv[8];
    return runProgram(argv[2], std::atoi(argv[4]), run);
  }
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--limits") {
      g_options.limits.clear();
      for (const std::string& item : splitList(argv[i + 1])) g_options.limits.push_back(std::max(16, std::atoi(item.c_str())));
    }
    if (name == "--paths") g_options.paths = splitList(argv[i + 1]);
    if (name == "--frames") g_options.frames = std::max(2, std::atoi(argv[i + 1]));
  }
  for (const std::string& path : g_options.paths)
    benchmark::RegisterBenchmark(("BM_ResidentLimit/" + path).c_str(), BM_ResidentLimit, path)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  const bool right = runBenchmarks();
  benchmark::Shutdown();
  return right ? 0 : 1;
}
