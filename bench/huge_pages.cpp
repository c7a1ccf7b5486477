// Widening blurs on the CPU path, the program as built beside the same
// program without huge pages: 4 distinct 1920 x 1080 pictures
// (composition.h), each under N "ぼかし" of range 5 (N = 80 by default:
// each blur widens its picture by 10 pixels, so the last images are
// 2720 x 1880, 41 MB), every image of a frame made anew, under the heap
// policy the program sets as it starts. The program's images ask for huge
// pages while they live (fewer page-table walks and first faults at every
// frame) and withdraw the ask before their memory goes back to the heap,
// so that what the heap keeps or gives back is not filled in whole huge
// pages again: its resident memory stays what it would be without them,
// which a set memory limit relies on. The sides alternate by process, run
// after run:
//   as built        the program as it is;
//   no huge pages   the same with huge pages off for the process
//                   (PR_SET_THP_DISABLE, set before the run's program is
//                   started, so before anything of it is mapped);
//   library asks    with --library too: the C library asking for huge
//                   pages for all it maps (GLIBC_TUNABLES=
//                   glibc.malloc.hugetlb=1), the way that held a fifth to a
//                   third more memory.
// The system must give huge pages to memory that asks for them (its
// "madvise" or "always" setting). Each process draws a frame to warm up,
// checked against a reference computed here at points spread over it (the
// blurs are separable: each axis is the chain of box passes), then F more
// (3 by default), which must hold the same pixels. Figures a side, each the
// median of its runs':
//   cpu_s         CPU time a frame, every thread of the process;
//   faults        page faults a frame (minor faults: pages first touched);
//   wall_s        a frame's time;
//   peak_GiB      the process's peak resident memory (VmHWM);
//   huge_GiB      of that, in huge pages at the largest (AnonHugePages,
//                 read after each frame).
// The machine's load before and after each run is printed beside it. The
// benchmark fails when a run's frame is wrong or its process fails; when
// a side's huge pages are not as it says (as built and the library asking:
// a quarter of the peak and more; without: none); and when the program as
// built peaks past kPeakTolerance times the side without huge pages (the
// medians: a run's peak moves by a tenth with the threads' timing). The
// times fail nothing.
//
//   bench_huge_pages [--blurs N] [--frames F] [--pairs P] [--library]
//                    [--memory-limit-mb M] [benchmark flags]
//
// Defaults: 80 blurs, 3 frames, 3 rounds of the sides (3 to 10 minutes at
// loads of 10 to 45); --memory-limit-mb sets the memory budget as the
// settings do, where the heap gives its free pages back.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "effects/blur_filter.h"
#include "main/run_benchmarks.h"
#include "picture_scene.h"
#include "platform/os/memory.h"
#include "process_status.h"
#include "render/render_worker.h"
#include "render_path.h"
#include "run_figures.h"
#include "support/test_support.h"
#include "system/memory_budget.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRange = 5;
constexpr PictureLayers kLayers{1920, 1080, 4, 0, 0};

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Options {
  int blurs = 80, frames = 3, pairs = 3;
  bool library = false;
  std::uint64_t memoryLimit = 0;  // bytes; 0 for the default budget
};

enum Side { AsBuilt, NoHuge, Library, kSides };
constexpr const char* kSideNames[kSides] = {"as built", "no huge pages", "library asks"};
constexpr const char* kSideSuffixes[kSides] = {"", "_no_huge", "_library"};

// How far the program as built may peak past the side without huge pages.
constexpr double kPeakTolerance = 1.1;

// The frame's colour at a point: each layer's picture under the chain's
// kernel along each axis, over the layers below.
FrameCheck::Rgba chainAt(const std::vector<FrameCheck::Picture>& pictures, const Composition::Kernel& k, std::int32_t x,
                         std::int32_t y) {
  const auto reach = static_cast<std::int32_t>(k.size() / 2);
  FrameCheck::Rgba frame;
  for (const FrameCheck::Picture& picture : pictures) {
    FrameCheck::Rgba sum;
    for (std::int32_t dy = -reach; dy <= reach; ++dy) {
      FrameCheck::Rgba row;
      for (std::int32_t dx = -reach; dx <= reach; ++dx)
        row = row + picture(x + dx, y + dy) * k[static_cast<std::size_t>(dx + reach)];
      sum = sum + row * k[static_cast<std::size_t>(dy + reach)];
    }
    frame = FrameCheck::over(sum, frame);
  }
  return frame;
}

// The chain's frame at points spread over it; empty when right, else why.
// The largest difference is left in worst.
std::string checkFrame(const Media::ImageBuffer& image, const LayerPictures& layers, int blurs, double* worst) {
  std::vector<double> radii;
  for (int b = 0; b < blurs; ++b) radii.insert(radii.end(), {double(kRange - kRange / 2), double(kRange / 2)});
  const Composition::Kernel kernel = Composition::boxes(radii);
  std::vector<FrameCheck::Picture> pictures;
  for (const auto& file : layers.files) pictures.push_back(FrameCheck::stored(file));
  const auto samples = FrameCheck::samplesAt(
      FrameCheck::spreadPoints(), [&](std::int32_t x, std::int32_t y) { return chainAt(pictures, kernel, x, y); });
  return FrameCheck::compare(FrameCheck::FramePixels(image), samples, FrameCheck::kHalfFrameTolerance, worst);
}

// The same pixels, each exactly.
bool samePixels(const Media::ImageBuffer& a, const Media::ImageBuffer& b) {
  if (a.width != b.width || a.height != b.height || a.format != b.format) return false;
  const FrameCheck::FramePixels p(a), q(b);
  for (std::uint32_t y = 0; y < a.height; ++y)
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const FrameCheck::Rgba c = p.at(x, y), d = q.at(x, y);
      if (c.r != d.r || c.g != d.g || c.b != d.b || c.a != d.a) return false;
    }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// bench_huge_pages --run <result file> <side> <blurs> <frames> <limit MB>:
// one run of a side, its figures written as "name value" lines (or "error
// ...").
std::string runSide(Side side, const Options& o) {
  // As the program's main does as it starts.
  Platform::keepFreedMemory();
  if (side == Side::NoHuge && ::prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) != 1)
    return "error huge pages are not off for the process\n";
  EditSetup setup{&effects};
  System::MemoryBudget::setLimit(o.memoryLimit);
  Render::RenderVideoWorker worker;
  LayerPictures layers{kLayers};
  {
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.width = kLayers.width, scene.height = kLayers.height;
    for (int i = 0; i < kLayers.count; ++i) {
      auto object = scene.createObject(PictureInput::kName, i, 0, 0);
      dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = layers.uploaded.at(static_cast<std::size_t>(i));
      for (int b = 0; b < o.blurs; ++b) {
        auto& blur = dynamic_cast<Effect::BokashiFilter&>(
            Edit::Object::addEffectByName(*object, Effect::BokashiFilter::kName, nullptr));
        blur.range.setValue(kRange, 0);
      }
    }
  }
  std::ostringstream said;
  said << "# " << renderPathLabel() << "\n";
  long hugeKib = 0;
  const auto lookAtHuge = [&] { hugeKib = std::max(hugeKib, procKib("/proc/self/smaps_rollup", "AnonHugePages")); };
  const std::shared_ptr<Media::ImageBuffer> first = renderFrameImage(worker, 0);
  lookAtHuge();
  double worst = 0;
  if (const std::string wrong = checkFrame(*first, layers, o.blurs, &worst); !wrong.empty())
    return "error " + wrong + "\n";
  said << "frame_error " << worst << "\n";
  std::vector<double> cpu, faults, wall;
  KeptFrame last;
  for (int i = 0; i < o.frames; ++i) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto begin = Clock::now();
    renderFrame(worker, 0, Render::RenderTaskType::Other, i + 1 == o.frames ? &last : nullptr);
    wall.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    getrusage(RUSAGE_SELF, &after);
    cpu.push_back(cpuSeconds(after) - cpuSeconds(before));
    faults.push_back(static_cast<double>(after.ru_minflt - before.ru_minflt));
    lookAtHuge();
  }
  if (!last.image || !samePixels(*last.image, *first)) return "error a timed frame differs from the first\n";
  said << "cpu_s " << median(cpu) << "\nfaults " << median(faults) << "\nwall_s " << median(wall) << "\npeak_GiB "
       << peakResidentGb() << "\nhuge_GiB " << static_cast<double>(hugeKib) / (1 << 20) << "\n";
  return said.str();
}

Options g_options;

// Starts a side's run of this program and waits for it; false when it
// could not start or failed. Huge pages go off between fork and exec, so
// that they are off for all the run maps; the library reads its setting
// as the process starts.
bool startRun(Side side, const fs::path& result) {
  const std::string self = fs::read_symlink("/proc/self/exe").string(), file = result.string(),
                    sideName = std::to_string(static_cast<int>(side)), blurs = std::to_string(g_options.blurs),
                    frames = std::to_string(g_options.frames), limit = std::to_string(g_options.memoryLimit >> 20);
  const char* args[] = {self.c_str(),   "--run",        file.c_str(),  sideName.c_str(),
                        blurs.c_str(), frames.c_str(), limit.c_str(), nullptr};
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("GLIBC_TUNABLES=", 0) != 0) environment.emplace_back(*e);
  if (side == Side::Library) environment.emplace_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (side == Side::NoHuge && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) ::_exit(126);
    ::execve(self.c_str(), const_cast<char* const*>(args), envp.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a side in a process of its own; its figures, or an error.
std::map<std::string, double> runProcess(Side side, const fs::path& result, std::string* error) {
  fs::remove(result);
  if (!startRun(side, result)) *error = "a run's process failed";
  return readFigures(result, error);
}

// Empty when a run's huge pages are as its side says, else why.
std::string hugePagesWrong(Side side, double peak, double huge) {
  char wrong[200] = "";
  if (side == Side::NoHuge ? huge != 0 : huge < peak / 4)
    std::snprintf(wrong, sizeof wrong, "%s: %.2f GiB of a peak of %.2f GiB in huge pages, %s", kSideNames[side], huge,
                  peak, side == Side::NoHuge ? "though they are off" : "under a quarter");
  return wrong;
}

void BM_HugePages(benchmark::State& state) {
  TestSupport::TempDir folder;
  std::map<std::string, std::vector<double>> figures[kSides];
  std::string error, setting;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), setting);
  if (setting.find("[never]") != std::string::npos || setting.empty())
    error = "the system gives no huge pages (transparent_hugepage/enabled: " + setting + ")";
  std::vector<Side> sides{Side::AsBuilt, Side::NoHuge};
  if (g_options.library) sides.push_back(Side::Library);
  for (auto _ : state) {
    for (int pair = 0; pair < g_options.pairs && error.empty(); ++pair)
      for (const Side side : sides) {
        const std::string loadBefore = loadAverages();
        const auto run = runProcess(side, folder.path() / "figures", &error);
        if (!error.empty()) break;
        std::fprintf(stderr,
                     "%-15s CPU %6.2f s a frame, %8.0f faults a frame, %5.2f s a frame, peak %.2f GiB, huge %.2f GiB, "
                     "load %s -> %s\n",
                     kSideNames[side], run.at("cpu_s"), run.at("faults"), run.at("wall_s"), run.at("peak_GiB"),
                     run.at("huge_GiB"), loadBefore.c_str(), loadAverages().c_str());
        std::fflush(stderr);
        if (error = hugePagesWrong(side, run.at("peak_GiB"), run.at("huge_GiB")); !error.empty()) break;
        for (const auto& [name, value] : run) figures[side][name].push_back(value);
      }
  }
  const double peak = median(figures[Side::AsBuilt]["peak_GiB"]), without = median(figures[Side::NoHuge]["peak_GiB"]);
  if (error.empty() && peak > without * kPeakTolerance) {
    char wrong[160];
    std::snprintf(wrong, sizeof wrong, "as built peaks at %.2f GiB, past %.2f times the %.2f GiB without huge pages",
                  peak, kPeakTolerance, without);
    error = wrong;
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (const Side side : sides)
    for (const auto& [name, values] : figures[side]) state.counters[name + kSideSuffixes[side]] = median(values);
  state.counters["peak_ratio"] = peak / without;
  state.SetLabel(std::to_string(g_options.blurs) + " blurs on each of 4 pictures");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "--run") {
    Options o;
    const int side = std::atoi(argv[3]);
    o.blurs = std::atoi(argv[4]);
    o.frames = std::max(1, std::atoi(argv[5]));
    o.memoryLimit = std::strtoull(argv[6], nullptr, 10) << 20;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string said = side >= 0 && side < kSides ? runSide(static_cast<Side>(side), o) : "error no such side\n";
    std::ofstream(argv[2]) << said;
    std::fflush(nullptr);
    std::_Exit(0);
  }
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--library") g_options.library = true;
    if (i + 1 == argc) break;
    if (name == "--blurs") g_options.blurs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--frames") g_options.frames = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--pairs") g_options.pairs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--memory-limit-mb") g_options.memoryLimit = std::strtoull(argv[i + 1], nullptr, 10) << 20;
  }
  ::setenv("TAVREN_RENDER_PATH", "cpu", 1);
  benchmark::RegisterBenchmark("BM_HugePages", BM_HugePages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  const bool right = runBenchmarks();
  benchmark::Shutdown();
  return right ? 0 : 1;
}
