// A long filter chain on one small object: a figure (a square of S
// pixels) followed by N "ぼかし" filters, each with its defaults as the user
// adds them but for its range R (each widens the image by 2 R pixels, until
// its sides reach 16384), in a scene of W x H. The frame is drawn as a file output
// draws it, for at most so many seconds (an edit then makes it give way),
// then the scene is played for so many seconds; with --edits E the frame,
// drawn again after each edit, is given so many seconds again and again
// until E edits have waited for it. Prints on standard error
// the process's peak resident memory (VmHWM) and the memory budget's
// shares along the way, what the user was told, and the load before and
// after; the run is reported as one benchmark of the library's, in the
// format its flags ask for.
//
//   bench_blur_chain [--width W] [--height H] [--blurs N] [--size S]
//                    [--range R] [--draw-seconds D] [--play-seconds P]
//                    [--rss-limit-gb G] [--filter NAME] [--memory-limit-mb M]
//                    [--edits E] [--benchmark_format=json ...]
//
// Defaults: 320 x 240, 150 blurs, a square of 100, range 5 (the blur's
// default), 60 s, 10 s, 8 GiB, 1 edit: the image grows to 1600 pixels a side, and
// the frame takes about a second on the CPU path under load. --filter
// chains N filters of another kind at their defaults (縁取り, ドロップシャドウ,
// グロー, ライト, ...), --memory-limit-mb sets the memory budget as the
// settings do. A frame of blurs is checked against a reference computed
// here: the square is separable, so each axis is the same chain of box
// passes over a line; a frame of another chain is checked to show the
// square at its centre, or the user to have been told it was left out.
// The run fails when no frame is drawn in the time (a chain too long for
// it: the cost grows with the cube of the blurs until the sides reach
// 16384), when the frame is wrong, or when playing shows no frame. A
// watchdog ends the process when its resident memory passes the limit, so
// that a run never drives the machine out of memory. `scripts/bench` runs
// it with the defaults among the other benchmarks (about 15 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit_setup.h"
#include "effects/blur_filter.h"
#include "effects/builtin_list.h"
#include "effects/outputs.h"
#include "effects/simple_inputs.h"
#include "frame_check.h"
#include "main/run_benchmarks.h"
#include "media/direct2d_service.h"
#include "media/image_service.h"
#include "media/memory_budget.h"
#include "memory_steps.h"
#include "platform/os/memory.h"
#include "process_status.h"
#include "render/render_service.h"
#include "render_path.h"
#include "resource/resource_service.h"
#include "system/memory_budget.h"
#include "system/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program's heap policy, set as it starts.
[[maybe_unused]] const bool kHeapPolicy = (Platform::keepFreedMemory(), true);

constexpr int kMaxSide = 16384;

TestSupport::LogCapture* g_log = nullptr;

bool g_toldLeftOut = false;

double report(const char* step, Clock::time_point since) {
  for (const auto& entry : g_log->ofType("ERROR"))
    if (entry.message.find("メモリの上限を超えるため読み込めません") != std::string::npos) g_toldLeftOut = true;
  return reportStep(step, since, *g_log);
}

// One axis of the square after the blurs: each blur runs an expanding box
// pass of radius range - range / 2 and then one of range / 2 along it;
// output pixel p is the mean of input pixels p - 2r ... p, and the line is
// cut at 16384.
std::vector<double> profile(int square, int range, int blurs) {
  std::vector<double> line(square, 1.0);
  for (int b = 0; b < blurs; ++b) {
    for (const int r : {range - range / 2, range / 2}) {
      if (r == 0) continue;
      const std::size_t size = std::min<std::size_t>(line.size() + 2 * r, kMaxSide);
      std::vector<double> out(size, 0.0);
      double sum = 0;
      for (std::size_t p = 0; p < size; ++p) {
        if (p < line.size()) sum += line[p];
        if (p >= static_cast<std::size_t>(2 * r + 1) && p - 2 * r - 1 < line.size()) sum -= line[p - 2 * r - 1];
        out[p] = sum / (2 * r + 1);
      }
      line = std::move(out);
    }
  }
  return line;
}

// The frame against the reference at points spread over it: the blurred
// white square, centred in the frame.
bool checkFrame(const Media::ImageBuffer& image, int square, int range, int blurs) {
  const std::vector<double> axis = profile(square, range, blurs);
  const FrameCheck::FramePixels pixels(image);
  const auto side = static_cast<std::int64_t>(axis.size());
  int wrong = 0;
  for (int i = 1; i < 8; ++i)
    for (int j = 1; j < 8; ++j) {
      const std::int64_t x = image.width * i / 8, y = image.height * j / 8;
      const std::int64_t u = x - (image.width - side) / 2, v = y - (image.height - side) / 2;
      const double a = u >= 0 && u < side && v >= 0 && v < side ? axis[u] * axis[v] : 0.0;
      const FrameCheck::Rgba c = pixels.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      // White over the frame's black or over nothing: red is the coverage.
      if (std::abs(c.r - a) > 4 / 255.0 || std::abs(c.b - a) > 4 / 255.0) {
        if (++wrong <= 4)
          std::fprintf(stderr, "  (%lld, %lld) shows %.4f, not %.4f\n", static_cast<long long>(x),
                       static_cast<long long>(y), c.r, a);
      }
    }
  return wrong == 0;
}

void placeChain(int width, int height, int square, int range, int count, const std::wstring& filter) {
  Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
  section.layersChanged = 1;
  Edit::Scene& scene = section.getScene();
  scene.width = width, scene.height = height, scene.rate = 30, scene.scale = 1;
  auto object = scene.createObject(Effect::FigureLoad::kName, 0, 0, 299);
  auto& figure = dynamic_cast<Effect::FigureLoad&>(*object->effects.at(0));
  figure.figure.choice = figure.figure.list->getValue(L"四角形");
  figure.size.setValue(square, 0);
  for (int i = 0; i < count; ++i) {
    Effect::EffectBase& added = Edit::Object::addEffectByName(*object, filter, nullptr);
    if (auto* blur = dynamic_cast<Effect::BokashiFilter*>(&added)) blur->range.setValue(range, 0);
  }
}

// The frame, or none when it is still being drawn after the seconds: then
// an edit makes it give way, and the frame is drawn again after it; after
// the last edit it is not waited for.
std::shared_ptr<Media::ImageBuffer> drawFrame(double seconds, int edits, Clock::time_point begin) {
  auto done = std::make_shared<std::promise<std::shared_ptr<Media::ImageBuffer>>>();
  auto finished = done->get_future();
  Render::RenderService::Get()->videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, 0,
      [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) { done->set_value(target.readImage()); });
  for (int edit = 0; edit < edits; ++edit) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return finished.get();
      report("  drawing", begin);
    }
    const auto editing = Clock::now();
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
    }
    std::fprintf(stderr, "not drawn in %.0f s; an edit waited %.2f s for it to give way\n", seconds,
                 std::chrono::duration<double>(Clock::now() - editing).count());
  }
  return nullptr;
}

// Plays from frame 0 for the seconds, ticking as the user-interface loop's
// timer does; the frames shown.
int play(double seconds) {
  Render::MoviePlayer& player = Render::RenderService::Get()->moviePlayer;
  int shown = 0;
  Event::EventService::Get()->onRenderVideo.add([&shown](Render::RenderTaskType type, int) {
    if (type == Render::RenderTaskType::Playback) ++shown;
  });
  Edit::EditService::Get()->setCurrentFrame(0);
  player.play(false);
  const auto begin = Clock::now();
  for (int tick = 1; player.isPlaying(); ++tick) {
    std::this_thread::sleep_until(begin + tick * std::chrono::milliseconds(Render::MoviePlayer::kTimerPeriod));
    player.onTimer();
    if (Clock::now() - begin >= std::chrono::duration<double>(seconds)) break;
    if (tick % 400 == 0) report("  playing", begin);
  }
  player.stop(false);
  return shown;
}

struct Chain {
  int width = 320, height = 240, count = 150, square = 100, range = 5, edits = 1;
  double drawSeconds = 60, playSeconds = 10;
  std::wstring filter = Effect::BokashiFilter::kName;
  bool blurs() const { return filter == Effect::BokashiFilter::kName; }
};

// Whether the frame is the chain's; what it shows said.
bool frameRight(const Media::ImageBuffer& frame, const Chain& c) {
  if (c.blurs()) {
    const bool right = checkFrame(frame, c.square, c.range, c.count);
    std::fprintf(stderr, "frame 0 %s the reference\n", right ? "matches" : "does not match");
    return right;
  }
  // The white square stays at the centre under every such filter.
  const bool right = FrameCheck::FramePixels(frame).at(c.width / 2, c.height / 2).r > 0.5 || g_toldLeftOut;
  std::fprintf(stderr, "frame 0 %s\n",
               g_toldLeftOut ? "drawn, the object told as left out"
               : right       ? "shows the square"
                             : "shows neither the square nor a refusal");
  return right;
}

// The frame drawn and checked, then played, as one run of the library's
// benchmark: its time is the frame's, the frames shown and the peak are its
// counters. Figures of a frame that was not drawn, or not checked, are no
// figures: the run then fails, saying why.
void drawAndPlay(benchmark::State& state, const Chain& c) {
  for (auto _ : state) {
    auto begin = Clock::now();
    const std::shared_ptr<Media::ImageBuffer> frame = drawFrame(c.drawSeconds, c.edits, begin);
    state.SetIterationTime(report("frame 0", begin));
    state.counters["peak_GiB"] = peakResidentGb();
    if (!frame) {
      state.SkipWithError(("no frame drawn in " + std::to_string(static_cast<int>(c.drawSeconds)) +
                           " s, so nothing was checked; a chain whose frame completes in the time gives figures "
                           "(fewer filters, a smaller range)")
                              .c_str());
      break;
    }
    if (!frameRight(*frame, c)) {
      state.SkipWithError(c.blurs() ? "frame 0 does not match the reference"
                                    : "frame 0 shows neither the square nor a refusal");
      break;
    }
    if (c.playSeconds > 0) {
      begin = Clock::now();
      const int shown = play(c.playSeconds);
      report("played", begin);
      std::fprintf(stderr, "%d frames shown while playing %.0f s\n", shown, c.playSeconds);
      state.counters["shown"] = shown;
      state.counters["played_peak_GiB"] = peakResidentGb();
      if (shown == 0) state.SkipWithError("no frame shown while playing");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Chain c;
  std::uint64_t memoryLimit = 0;
  double rssLimit = 8;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--width") c.width = std::atoi(argv[i + 1]);
    if (name == "--height") c.height = std::atoi(argv[i + 1]);
    if (name == "--blurs") c.count = std::atoi(argv[i + 1]);
    if (name == "--size") c.square = std::atoi(argv[i + 1]);
    if (name == "--range") c.range = std::atoi(argv[i + 1]);
    if (name == "--draw-seconds") c.drawSeconds = std::atof(argv[i + 1]);
    if (name == "--play-seconds") c.playSeconds = std::atof(argv[i + 1]);
    if (name == "--rss-limit-gb") rssLimit = std::atof(argv[i + 1]);
    if (name == "--filter") c.filter = System::toWide(argv[i + 1]);
    if (name == "--memory-limit-mb") memoryLimit = std::strtoull(argv[i + 1], nullptr, 10) << 20;
    if (name == "--edits") c.edits = std::max(1, std::atoi(argv[i + 1]));
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  watchResident(rssLimit);
  printLoad("before");
  EditSetup setup{&Effect::builtinEffects};
  if (memoryLimit != 0) System::MemoryBudget::setLimit(memoryLimit);
  std::fprintf(stderr, "a square of %d followed by %d %s%s in %d x %d, budget %.2f GiB\n", c.square, c.count,
               System::toUtf8(c.filter).c_str(), c.blurs() ? (" of range " + std::to_string(c.range)).c_str() : "",
               c.width, c.height, System::MemoryBudget::getLimit() / 1073741824.0);

  System::ServiceReference<Media::ImageService> images;
  System::ServiceReference<Media::Direct2DService> d2d;
  System::ServiceReference<Resource::ResourceService> resources;
  setup.startFileServices();
  std::fprintf(stderr, "%s\n", renderPathLabel().c_str());
  placeChain(c.width, c.height, c.square, c.range, c.count, c.filter);
  System::ServiceReference<Render::RenderService> render;
  TestSupport::LogCapture log;
  g_log = &log;
  report("started", Clock::now());
  benchmark::RegisterBenchmark("BM_BlurChain", drawAndPlay, c)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  const bool right = runBenchmarks();
  printLoad("after");
  std::fflush(stdout);
  // A frame still being drawn is not waited for.
  std::_Exit(right ? 0 : 1);
}
