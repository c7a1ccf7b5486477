// Consecutive frames of huge pictures: a 1920 x 1080 scene of image
// objects, each a PNG of side x side pixels, drawn as a file output draws
// its frames (two frames in a row), then a frame that an edit interrupts
// some seconds in and that is drawn again after the edit. Prints on
// standard error the process's peak resident memory (VmHWM) after each
// step, the bytes the memory budget's shares hold, the refusals the user
// was told of, and the load before and after; the run is reported as one
// benchmark of the library's, in the format its flags ask for.
//
//   bench_huge_pictures [--side N] [--pictures K] [--edit-after S]
//                       [--rss-limit-gb G] [--benchmark_format=json ...]
//
// Each picture has its own colour and its own strip of the frame
// (picture_places.h), and every frame must show each picture in its strip:
// a picture left out is named with the frame, and the run fails, saying
// that the peaks printed are those of fewer pictures. Defaults: 16000, 3,
// 10 s, 12 GiB. A watchdog ends the process when its resident memory passes
// the limit, so that a run never drives the machine out of memory.
// `scripts/bench` runs it with the defaults among the other benchmarks:
// 16000 x 16000 pictures take gigabytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "edit/edit_service.h"
#include "edit_setup.h"
#include "effects/outputs.h"
#include "effects/simple_inputs.h"
#include "frame_check.h"
#include "main/run_benchmarks.h"
#include "media/image_service.h"
#include "media/memory_budget.h"
#include "memory_steps.h"
#include "picture_places.h"
#include "process_status.h"
#include "render/render_service.h"
#include "render_frame.h"
#include "system/memory_budget.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr Effect::BuiltinEffect kEffects[] = {row<Effect::ImageLoad>(), row<Effect::VideoOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

TestSupport::LogCapture* g_log = nullptr;

double report(const char* step, Clock::time_point since) { return reportStep(step, since, *g_log); }

PicturePlaces::Layout g_layout;

// Whether the frame shows every picture in its place; what it leaves out
// printed. The count of pictures shown is added to drawn.
bool checkPictures(const char* step, const std::shared_ptr<Media::ImageBuffer>& image, std::vector<int>& drawn) {
  if (!image) {
    std::fprintf(stderr, "  %s: no frame\n", step);
    drawn.push_back(0);
    return false;
  }
  const FrameCheck::FramePixels pixels(*image);
  const auto faults = PicturePlaces::missing(g_layout, [&pixels](int x, int y) {
    const FrameCheck::Rgba c = pixels.contains(x, y) ? pixels.at(x, y) : FrameCheck::Rgba{};
    return PicturePlaces::Pixel{c.r, c.g, c.b, c.a};
  });
  for (const PicturePlaces::Fault& f : faults) {
    const PicturePlaces::Colour c = PicturePlaces::colour(f.picture);
    std::fprintf(
        stderr, "  %s: picture %d left out (or wrong): (%d, %d) shows %.3f %.3f %.3f %.3f, not its %.3f %.3f %.3f 1\n",
        step, f.picture, f.x, f.y, f.found.r, f.found.g, f.found.b, f.found.a, c.r / 255.0, c.g / 255.0, c.b / 255.0);
  }
  drawn.push_back(g_layout.count - static_cast<int>(faults.size()));
  return faults.empty();
}

// A frame drawn as a file output asks for it, read back as its user reads it.
bool drawFrame(const char* step, std::int32_t frame, std::vector<int>& drawn) {
  return checkPictures(step, renderFrameImage(Render::RenderService::Get()->videoWorker, frame), drawn);
}

// An opaque PNG of the side in the colour, made once in the temporary
// folder.
fs::path colourPicture(int side, const PicturePlaces::Colour& c) {
  char hex[7];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", c.r, c.g, c.b);
  const fs::path png = fs::temp_directory_path() / ("huge_picture_" + std::to_string(side) + "_" + hex + ".png");
  if (!fs::exists(png)) {
    const fs::path part = fs::path(png).replace_extension(".part.png");
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x" + std::string(hex) + ":s=" + std::to_string(side) + "x" +
                                                     std::to_string(side),
                            "-frames:v", "1", "-pix_fmt", "rgb24", "-compression_level", "1", part.string()});
    fs::rename(part, png);
  }
  return png;
}

// The scene: picture i on layer i, in its own colour and place.
void placePictures() {
  Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
  section.layersChanged = 1;
  Edit::Scene& scene = section.getScene();
  scene.width = g_layout.width, scene.height = g_layout.height, scene.rate = 30, scene.scale = 1;
  for (int i = 0; i < g_layout.count; ++i) {
    auto object = scene.createObject(Effect::ImageLoad::kName, i, 0, 99);
    const fs::path png = colourPicture(g_layout.side, PicturePlaces::colour(i));
    dynamic_cast<Effect::ImageLoad&>(*object->effects.at(0)).file.path = png.wstring();
    dynamic_cast<Effect::VideoOutput&>(*object->effects.at(1)).x.setValue(g_layout.x(i), 0);
  }
}

// Frame 2, with an edit some seconds in: the frame gives way and is drawn
// again after the edit.
std::shared_ptr<Media::ImageBuffer> drawThroughAnEdit(double editAfter, benchmark::State& state) {
  std::promise<std::shared_ptr<Media::ImageBuffer>> done;
  Render::RenderService::Get()->videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, 2, [&done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        done.set_value(target.readImage());
      });
  auto finished = done.get_future();
  if (finished.wait_for(std::chrono::duration<double>(editAfter)) == std::future_status::timeout) {
    const auto editing = Clock::now();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
    }
    const double waited = std::chrono::duration<double>(Clock::now() - editing).count();
    std::fprintf(stderr, "the edit waited %.2f s\n", waited);
    state.counters["edit_wait_s"] = waited;
  }
  return finished.get();
}

// The three frames, as one run of the library's benchmark: its time is the
// first frame's, the others and the peak are its counters, and a picture
// left out is its error.
void drawTheFrames(benchmark::State& state, double editAfter) {
  for (auto _ : state) {
    bool right = true;
    std::vector<int> drawn;  // pictures shown, frame by frame
    auto begin = Clock::now();
    right &= drawFrame("frame 0", 0, drawn);
    state.SetIterationTime(report("frame 0", begin));
    begin = Clock::now();
    right &= drawFrame("frame 1", 1, drawn);
    state.counters["frame1_s"] = report("frame 1 (consecutive)", begin);
    begin = Clock::now();
    right &= checkPictures("frame 2", drawThroughAnEdit(editAfter, state), drawn);
    state.counters["frame2_s"] = report("frame 2 (redrawn after an edit)", begin);
    state.counters["peak_GiB"] = peakResidentGb();
    state.counters["pictures"] = g_layout.count;
    if (right) {
      std::fprintf(stderr, "every frame right: each of the %d pictures in its place\n", g_layout.count);
    } else {
      char text[256];
      std::snprintf(text, sizeof text,
                    "pictures left out: the frames showed %d, %d and %d of %d; the peak is that of no more than %d "
                    "pictures at a time",
                    drawn[0], drawn[1], drawn[2], g_layout.count, *std::max_element(drawn.begin(), drawn.end()));
      state.SkipWithError(text);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  double editAfter = 10, rssLimit = 12;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--side") g_layout.side = std::atoi(argv[i + 1]);
    if (name == "--pictures") g_layout.count = std::atoi(argv[i + 1]);
    if (name == "--edit-after") editAfter = std::atof(argv[i + 1]);
    if (name == "--rss-limit-gb") rssLimit = std::atof(argv[i + 1]);
  }
  if (!g_layout.valid()) {
    std::fprintf(stderr,
                 "%d pictures of side %d cannot each show in a %d x %d frame (1 to %d pictures, each wider than "
                 "its strip)\n",
                 g_layout.count, g_layout.side, g_layout.width, g_layout.height, PicturePlaces::kMaxPictures);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  watchResident(rssLimit);
  printLoad("before");
  std::fprintf(stderr, "%d pictures of %d x %d, budget %.2f GiB\n", g_layout.count, g_layout.side, g_layout.side,
               System::MemoryBudget::getLimit() / 1073741824.0);
  EditSetup setup{&effects};
  System::ServiceReference<Media::ImageService> images;
  setup.startFileServices();
  placePictures();
  System::ServiceReference<Render::RenderService> render;
  TestSupport::LogCapture log;
  g_log = &log;
  report("started", Clock::now());
  benchmark::RegisterBenchmark("BM_HugePictures", drawTheFrames, editAfter)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  const bool right = runBenchmarks();
  printLoad("after");
  std::fflush(stdout);
  // The services' teardown of gigabytes of pictures is not part of the run.
  std::_Exit(right ? 0 : 1);
}
