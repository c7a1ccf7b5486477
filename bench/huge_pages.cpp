// Widening blurs with huge pages and without, on the CPU path: 4 distinct
// 1920 x 1080 pictures (composition.h), each under N "ぼかし" of range 5
// (N = 80 by default: each blur widens its picture by 10 pixels, so the
// last images are 2720 x 1880, 41 MB), every image of a frame made anew.
// The sides alternate by process, run after run: the program as built,
// whose images ask for no huge pages, and the same program with the C
// library asking for them for all the memory it maps
// (GLIBC_TUNABLES=glibc.malloc.hugetlb=1), the heap the images come from.
// The system must give huge pages only to memory that asks for them (its
// "madvise" setting; with "always" or "never" both sides would be alike).
// Each process draws a frame to warm up, checked against a reference
// computed here at points spread over it (the blurs are separable: each
// axis is the chain of box passes), then F more (3 by default), which must
// hold the same pixels. Figures a side, each the median of its runs' medians:
//   cpu_s         CPU time a frame, every thread of the process;
//   faults        page faults a frame (minor faults: pages first touched);
//   wall_s        a frame's time;
//   peak_GiB      the process's peak resident memory (VmHWM);
//   huge_GiB      of that, in huge pages at the largest (AnonHugePages).
// The machine's load before and after each run is printed beside it. A run
// whose frame is wrong, whose huge pages were not as its side says (a
// quarter of its peak and more in huge pages with the library asking, none
// as built), or that fails fails the benchmark; the figures themselves
// fail nothing.
//
//   bench_huge_pages [--blurs N] [--frames F] [--pairs P] [benchmark flags]
//
// Defaults: 80 blurs, 3 frames, 2 pairs of runs (3 to 8 minutes at loads of
// 25 to 45); with two runs a side, the median is the larger.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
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
#include "process_status.h"
#include "render/render_worker.h"
#include "render_path.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRange = 5;
constexpr PictureLayers kLayers{1920, 1080, 4, 0, 0};

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::BokashiFilter>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Options {
  int blurs = 80, frames = 3, pairs = 2;
};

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

// bench_huge_pages --run <result file> <huge 0/1> <blurs> <frames>: one
// run of a side, its figures written as "name value" lines (or "error ...").
std::string runSide(bool huge, const Options& o) {
  EditSetup setup{&effects};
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
  const std::shared_ptr<Media::ImageBuffer> first = renderFrameImage(worker, 0);
  double worst = 0;
  if (const std::string wrong = checkFrame(*first, layers, o.blurs, &worst); !wrong.empty())
    return "error " + wrong + "\n";
  said << "frame_error " << worst << "\n";
  std::vector<double> cpu, faults, wall;
  long hugeKib = 0;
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
    hugeKib = std::max(hugeKib, procKib("/proc/self/smaps_rollup", "AnonHugePages"));
  }
  if (!last.image || !samePixels(*last.image, *first)) return "error a timed frame differs from the first\n";
  const double peak = peakResidentGb(), inHuge = static_cast<double>(hugeKib) / (1 << 20);
  if (huge ? inHuge < peak / 4 : hugeKib != 0) {
    char wrong[160];
    std::snprintf(wrong, sizeof wrong, "error %.2f GiB of a peak of %.2f GiB in huge pages, %s\n", inHuge, peak,
                  huge ? "though the library asked for them" : "though the program asks for none");
    return wrong;
  }
  said << "cpu_s " << median(cpu) << "\nfaults " << median(faults) << "\nwall_s " << median(wall) << "\npeak_GiB "
       << peak << "\nhuge_GiB " << inHuge << "\n";
  return said.str();
}

Options g_options;

// Runs a side in a process of its own; its figures, or an error.
std::map<std::string, double> runProcess(bool huge, const fs::path& result, std::string* error) {
  // The library reads its setting as the process starts.
  const std::string command =
      std::string(huge ? "env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 " : "env -u GLIBC_TUNABLES ") + "'" +
      fs::read_symlink("/proc/self/exe").string() + "' --run '" + result.string() + "' " + (huge ? "1 " : "0 ") +
      std::to_string(g_options.blurs) + " " + std::to_string(g_options.frames);
  std::map<std::string, double> figures;
  fs::remove(result);
  if (std::system(command.c_str()) != 0) *error = "a run's process failed";
  std::ifstream in(result);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) {
      std::fprintf(stderr, "  %s\n", line.c_str() + 2);
      continue;
    }
    if (line.rfind("error ", 0) == 0) {
      if (error->empty()) *error = line.substr(6);
      continue;
    }
    std::istringstream fields(line);
    std::string name;
    double value = 0;
    fields >> name >> value;
    figures[name] = value;
  }
  if (figures.empty() && error->empty()) *error = "a run gave no figures";
  return figures;
}

void BM_HugePages(benchmark::State& state) {
  TestSupport::TempDir folder;
  std::map<std::string, std::vector<double>> sides[2];  // [0] as built, [1] the library asking
  std::string error, setting;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), setting);
  if (setting.find("[madvise]") == std::string::npos)
    error = "huge pages go to memory that asks for them only with the system's \"madvise\" setting; here: " + setting;
  for (auto _ : state) {
    for (int pair = 0; pair < g_options.pairs && error.empty(); ++pair)
      for (const bool huge : {true, false}) {
        const std::string loadBefore = loadAverages();
        const auto figures = runProcess(huge, folder.path() / "figures", &error);
        if (!error.empty()) break;
        std::fprintf(stderr,
                     "%-22s CPU %6.2f s a frame, %8.0f faults a frame, %5.2f s a frame, peak %.2f GiB (%.2f GiB "
                     "in huge pages), load %s -> %s\n",
                     huge ? "malloc asks huge pages" : "as built", figures.at("cpu_s"), figures.at("faults"),
                     figures.at("wall_s"), figures.at("peak_GiB"), figures.at("huge_GiB"), loadBefore.c_str(),
                     loadAverages().c_str());
        std::fflush(stderr);
        for (const auto& [name, value] : figures) sides[huge][name].push_back(value);
      }
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (const bool huge : {true, false})
    for (const auto& [name, values] : sides[huge]) state.counters[name + (huge ? "_huge" : "")] = median(values);
  state.SetLabel(std::to_string(g_options.blurs) + " blurs on each of 4 pictures");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--run") {
    Options o;
    o.blurs = std::atoi(argv[4]);
    o.frames = std::max(1, std::atoi(argv[5]));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::ofstream(argv[2]) << runSide(std::string(argv[3]) == "1", o);
    std::fflush(nullptr);
    std::_Exit(0);
  }
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--blurs") g_options.blurs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--frames") g_options.frames = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--pairs") g_options.pairs = std::max(1, std::atoi(argv[i + 1]));
  }
  ::setenv("TAVREN_RENDER_PATH", "cpu", 1);
  benchmark::RegisterBenchmark("BM_HugePages", BM_HugePages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  const bool right = runBenchmarks();
  benchmark::Shutdown();
  return right ? 0 : 1;
}
