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
//                    [--resident-limit-mb L] [--memory-run]
//                    [--edits E] [--benchmark_format=json ...]
//
// Defaults: 320 x 240, 150 blurs, a square of 100, range 5 (the blur's
// default), 60 s, 10 s, 8 GiB, 1 edit: the image grows to 1600 pixels a side, and
// the frame takes about a second on the CPU path under load. --filter
// chains N filters of another kind at their defaults (縁取り, ドロップシャドウ,
// グロー, ライト, ...), --memory-limit-mb sets the memory budget as the
// settings do. With --resident-limit-mb the run fails when the process's
// peak resident memory (VmHWM, over drawing and playing with the heap's
// policy, not over the side that keeps what the policy gives back) passed
// the bound. With --memory-run the frame is given the seconds and
// need not be drawn in them: the run is one of the memory that drawing the
// chain holds, labelled so, and fails only for a wrong frame or memory
// past the bound. A frame of blurs is checked against a reference computed
// here: the square is separable, so each axis is the same chain of box
// passes over a line; a frame of another chain is checked to show the
// square at its centre. A frame without the chain whose object the user
// was told was left out for the budget is a run of its own kind: it is
// labelled "left out" with the object's name, and its figures are those of
// not drawing the chain. The run fails when no frame is drawn in the time
// (a chain too long for it: the cost grows with the cube of the blurs
// until the sides reach 16384), when the frame is wrong, or when playing
// shows no frame.
//
// Playing is timed twice over in the same run, alternating after rounds
// that fill the heap (P/2 seconds with the program's heap policy, P
// without giving the heap back, P/2 with it again, and so again while too
// few frames were shown to compare, up to 4 P each): the policy's
// give-backs (the steps of single blocks on the threads that free them,
// the give-backs of every heap on the policy's own thread) are counted with
// the longest of each; the other side has no resident bound, so the policy
// never finds memory short. The run fails when the policy gave the heap
// back and showed fewer than 90 % of the frames shown without it, and when
// it gave nothing back though its resident memory reached the point where
// it must; where it gave nothing back and need not have, the sides ran the
// same code and the run says so. A watchdog ends the process when its
// resident memory passes the limit, so that a run never drives the machine
// out of memory.
// `scripts/bench` runs it with the defaults among the other benchmarks
// (about a minute, longer under load), then under memory limits of 2000
// and 1000 MB, near and under the chain's peak, where the heap's policy gives
// back, and as a memory run of 5,000 blurs for 60 s held under 2000 MB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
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

constexpr const char* kRefusal = "メモリの上限を超えるため読み込めません";

// The first subject the user was told was left out for the budget (the
// object, as a box names it); empty while none was.
std::string g_leftOut;

double report(const char* step, Clock::time_point since) {
  for (const auto& entry : g_log->ofType("ERROR")) {
    const std::size_t at = entry.message.find(kRefusal);
    if (at == std::string::npos || !g_leftOut.empty()) continue;
    // The box's text: the refusal, the subject, the reason, a line each.
    const std::size_t subject = entry.message.find('\n', at);
    if (subject == std::string::npos) continue;
    g_leftOut = entry.message.substr(subject + 1, entry.message.find('\n', subject + 1) - subject - 1);
  }
  return reportStep(step, since, *g_log);
}

// The heap's give-backs over a side's rounds.
struct GiveBacks {
  Platform::HeapGiveBacks taken;

  void add(const Platform::HeapGiveBacks& more) {
    taken.steps += more.steps;
    taken.wholes += more.wholes;
    taken.longestStep = std::max(taken.longestStep, more.longestStep);
    taken.longestWhole = std::max(taken.longestWhole, more.longestWhole);
  }
  int count() const { return taken.steps + taken.wholes; }
  std::string said() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d give-backs of the heap: %d steps of a block on the threads that drew (the longest %.1f ms), "
                  "%d of every heap on the policy's own thread (the longest %.1f ms)",
                  count(), taken.steps, taken.longestStep * 1000, taken.wholes, taken.longestWhole * 1000);
    return text;
  }
};

GiveBacks g_drawing;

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

int g_shown = 0;  // frames shown while playing, on this thread

// Plays from frame 0 for the seconds, ticking as the user-interface loop's
// timer does; the frames shown.
int play(double seconds) {
  Render::MoviePlayer& player = Render::RenderService::Get()->moviePlayer;
  const int before = g_shown;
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
  return g_shown - before;
}

// One side of playing: with the program's heap policy, or without a
// resident bound, where the policy never finds memory short.
struct Side {
  bool givesBack = true;
  int shown = 0;
  GiveBacks giveBacks;
};

// Plays a round of one side, its give-backs counted as its own.
void playRound(Side& side, double seconds) {
  g_drawing.add(Platform::takeHeapGiveBacks());
  if (!side.givesBack) Platform::setResidentBound(0);
  const auto begin = Clock::now();
  const int shown = play(seconds);
  side.shown += shown;
  side.giveBacks.add(Platform::takeHeapGiveBacks());
  const std::string step =
      std::to_string(shown) + (side.givesBack ? " shown, the heap's policy" : " shown, the heap kept");
  report(step.c_str(), begin);
  if (!side.givesBack) Platform::setResidentBound(System::MemoryBudget::getLimit());
}

struct Chain {
  int width = 320, height = 240, count = 150, square = 100, range = 5, edits = 1;
  double drawSeconds = 60, playSeconds = 10;
  std::uint64_t residentLimit = 0;  // bytes; 0 for none
  bool memoryRun = false;
  std::wstring filter = Effect::BokashiFilter::kName;
  bool blurs() const { return filter == Effect::BokashiFilter::kName; }
};

// What frame 0 shows: the chain drawn, the chain's object left out and the
// user told so, or neither.
enum class Shown { Drawn, LeftOut, Wrong };

Shown frameShows(const Media::ImageBuffer& frame, const Chain& c) {
  // The white square stays at the centre under every filter but the blur.
  const bool drawn = c.blurs() ? checkFrame(frame, c.square, c.range, c.count)
                               : FrameCheck::FramePixels(frame).at(c.width / 2, c.height / 2).r > 0.5;
  if (drawn) {
    std::fprintf(stderr, "frame 0 drawn: %s\n", c.blurs() ? "it matches the reference" : "it shows the square");
    return Shown::Drawn;
  }
  if (!g_leftOut.empty()) {
    std::fprintf(stderr, "frame 0 drawn without the chain: its object was left out and named (%s)\n",
                 g_leftOut.c_str());
    return Shown::LeftOut;
  }
  std::fprintf(stderr, "frame 0 %s\n",
               c.blurs() ? "does not match the reference, and nothing was told left out"
                         : "shows neither the square nor a refusal");
  return Shown::Wrong;
}

// Frames each side is played for until it shows so many, or for so many
// blocks of rounds: a round can end with a frame still being drawn, so
// each count may be a frame a round short, which 40 make small beside a
// tenth.
constexpr int kFramesToCompare = 40;
constexpr int kMostBlocks = 4;
constexpr int kFillingRounds = 8;

// Plays each side for the seconds in blocks of four rounds (the policy,
// the other side twice, the policy again, so that a load that drifts
// weighs on both alike), after rounds of the policy that are not counted:
// they fill the heap that the next ones draw from, until a round raises
// the resident peak by under a twentieth or the policy gives the heap back
// (at most kFillingRounds). Counted while the heap still grew, the
// policy's first round paid for faulting in pages that the other side then
// drew from, and showed under 90 % of its frames for that. Blocks are
// added, up to four, until the side without give-backs has shown enough
// frames to compare. The frames each side showed are counters; a policy
// that gave the heap back must show at least 90 % of the frames shown
// without giving it back. The peak of playing is the program's own: that
// of the rounds of the policy that follow rounds of the policy. The side
// without give-backs is not the program (it keeps what the policy gives
// back), nor is the round that follows it, which starts from what it kept.
void playBothSides(benchmark::State& state, double seconds) {
  Side policy, kept, first;
  kept.givesBack = false;
  restartPeakResident();
  for (int round = 0; round < kFillingRounds; ++round) {
    const double peak = peakResidentGb();
    const int giveBacks = first.giveBacks.count();
    playRound(first, seconds / 2);
    if (first.giveBacks.count() > giveBacks || peakResidentGb() < peak * 1.05) break;
  }
  double policyPeak = peakResidentGb();
  double each = 0;
  for (int block = 0; block < kMostBlocks && (block == 0 || kept.shown < kFramesToCompare); ++block) {
    restartPeakResident();
    playRound(policy, seconds / 2);
    policyPeak = std::max(policyPeak, peakResidentGb());
    playRound(kept, seconds / 2);
    playRound(kept, seconds / 2);
    playRound(policy, seconds / 2);
    each += seconds;
  }
  std::fprintf(stderr, "%d frames shown while playing %.0f s with the heap's policy (%s), %d without giving it back\n",
               policy.shown, each, policy.giveBacks.said().c_str(), kept.shown);
  state.counters["shown"] = policy.shown;
  state.counters["shown_heap_kept"] = kept.shown;
  state.counters["give_backs"] = policy.giveBacks.count();
  state.counters["longest_step_ms"] = policy.giveBacks.taken.longestStep * 1000;
  state.counters["longest_whole_ms"] = policy.giveBacks.taken.longestWhole * 1000;
  state.counters["played_peak_GiB"] = policyPeak;
  const std::string counts = std::to_string(policy.shown) + " frames with the heap's policy and " +
                             std::to_string(kept.shown) + " without giving the heap back";
  if (kept.shown < kFramesToCompare)
    std::fprintf(stderr, "fewer than %d frames a side: the load allows no finer comparison\n", kFramesToCompare);
  const bool fewer = policy.shown * 10 < kept.shown * 9;
  // Memory is short, so the policy gives back, from where its resident
  // memory is within an eighth of the bound.
  const std::uint64_t bound = System::MemoryBudget::getLimit();
  const double shortGb = static_cast<double>(bound - bound / 8) / 1073741824.0;
  char measured[256];
  std::snprintf(measured, sizeof measured,
                "resident memory with the policy peaked at %.2f GiB, memory short from %.2f GiB of a bound of %.2f",
                policyPeak, shortGb, static_cast<double>(bound) / 1073741824.0);
  std::fprintf(stderr, "%s\n", measured);
  if (policy.giveBacks.count() == 0 && policyPeak < shortGb) {
    // Without a give-back the two sides ran the same code: the comparison
    // measured the load alone.
    std::fprintf(stderr, "the heap's policy gave nothing back and need not have: the 90 %% rule compared the load alone\n");
    state.counters["nothing_given_back"] = 1;
  }
  if (policy.shown == 0) {
    state.SkipWithError("no frame shown while playing");
  } else if (policy.giveBacks.count() == 0 && policyPeak >= shortGb) {
    state.SkipWithError(("the heap's policy gave nothing back where memory was short: " + std::string(measured)).c_str());
  } else if (fewer && policy.giveBacks.count() > 0) {
    state.SkipWithError(
        ("the heap's policy slows playing: " + counts + ", fewer than 90 %; " + policy.giveBacks.said()).c_str());
  }
}

// The program's resident memory over the whole run under the bound: the
// peak of drawing, kept as a counter before playing started its own, and
// that of playing with the heap's policy.
void holdsResidentLimit(benchmark::State& state, std::uint64_t limit) {
  const auto played = state.counters.find("played_peak_GiB");
  const double peak = std::max(state.counters["peak_GiB"].value,
                               played != state.counters.end() ? played->second.value : peakResidentGb());
  state.counters["run_peak_GiB"] = peak;
  const double limitGb = static_cast<double>(limit) / 1073741824.0;
  char said[128];
  std::snprintf(said, sizeof said, "resident memory peaked at %.2f GiB over the run, %s the bound of %.2f GiB", peak,
                peak <= limitGb ? "under" : "past", limitGb);
  std::fprintf(stderr, "%s\n", said);
  if (peak > limitGb && !state.error_occurred()) state.SkipWithError(said);
}

// The frame drawn and checked, then played, as one run of the library's
// benchmark: its time is the frame's, the frames shown and the peak are its
// counters, and its label says whether the chain was drawn or its object
// left out. Figures of a frame that was not drawn, or not checked, are no
// figures: the run then fails, saying why.
void drawAndPlay(benchmark::State& state, const Chain& c) {
  for (auto _ : state) {
    auto begin = Clock::now();
    const std::shared_ptr<Media::ImageBuffer> frame = drawFrame(c.drawSeconds, c.edits, begin);
    state.SetIterationTime(report("frame 0", begin));
    state.counters["peak_GiB"] = peakResidentGb();
    g_drawing.add(Platform::takeHeapGiveBacks());
    std::fprintf(stderr, "while drawing: %s\n", g_drawing.said().c_str());
    if (!frame && c.memoryRun) {
      const std::string said = "not drawn in " + std::to_string(static_cast<int>(c.drawSeconds)) + " s, a memory run";
      std::fprintf(stderr, "%s\n", said.c_str());
      state.SetLabel(said);
      state.counters["drawn"] = 0;
      continue;  // the one iteration ends
    }
    if (!frame) {
      state.SkipWithError(("no frame drawn in " + std::to_string(static_cast<int>(c.drawSeconds)) +
                           " s, so nothing was checked; a chain whose frame completes in the time gives figures "
                           "(fewer filters, a smaller range)")
                              .c_str());
      break;
    }
    const Shown shown = frameShows(*frame, c);
    if (shown == Shown::Wrong) {
      state.SkipWithError(c.blurs() ? "frame 0 does not match the reference"
                                    : "frame 0 shows neither the square nor a refusal");
      break;
    }
    state.counters["drawn"] = shown == Shown::Drawn;
    state.counters["left_out"] = shown == Shown::LeftOut;
    state.SetLabel(shown == Shown::Drawn ? "drawn" : "left out: " + g_leftOut);
    if (c.playSeconds > 0) playBothSides(state, c.playSeconds);
  }
  if (c.residentLimit != 0) holdsResidentLimit(state, c.residentLimit);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Chain c;
  std::uint64_t memoryLimit = 0;
  double rssLimit = 8;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--memory-run") {
      c.memoryRun = true;
      continue;
    }
    if (i + 1 == argc) break;
    const char* value = argv[++i];
    if (name == "--width") c.width = std::atoi(value);
    if (name == "--height") c.height = std::atoi(value);
    if (name == "--blurs") c.count = std::atoi(value);
    if (name == "--size") c.square = std::atoi(value);
    if (name == "--range") c.range = std::atoi(value);
    if (name == "--draw-seconds") c.drawSeconds = std::atof(value);
    if (name == "--play-seconds") c.playSeconds = std::atof(value);
    if (name == "--rss-limit-gb") rssLimit = std::atof(value);
    if (name == "--filter") c.filter = System::toWide(value);
    if (name == "--memory-limit-mb") memoryLimit = std::strtoull(value, nullptr, 10) << 20;
    if (name == "--resident-limit-mb") c.residentLimit = std::strtoull(value, nullptr, 10) << 20;
    if (name == "--edits") c.edits = std::max(1, std::atoi(value));
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  watchResident(rssLimit);
  printLoad("before");
  EditSetup setup{&Effect::builtinEffects};
  // As the settings set it at start (0: the default).
  System::MemoryBudget::setLimit(memoryLimit);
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
  Event::EventService::Get()->onRenderVideo.add([](Render::RenderTaskType type, int) {
    if (type == Render::RenderTaskType::Playback) ++g_shown;
  });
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
