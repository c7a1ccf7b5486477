// A slider dragged over a slow frame, as a user tunes a value while the
// preview draws. The whole program starts offscreen with its windows (1920 x
// 1080) and opens a 1920 x 1080 project of 4 full-frame pictures
// (composition.h), each under blurs ("ぼかし" of range 5; their count starts
// at 30 on the CPU path and 2 on the device path, where lavapipe draws a blur
// far slower, and is scaled until a frame costs 1 to 2 s under the load of
// the moment, five tries at most), below an opaque magenta
// square of 100 pixels, the focus object. A hand presses the "サイズ" slider
// of the square (a pixel a unit) and moves right by a pixel every 50 ms for
// 10 s, each move posted to the user-interface thread as a display's events
// queue there, then lets go. Figures, with the frame's cost C (the median
// of 3 whole previews drawn just before the drag, a warm-up of 3 before
// them, and 3 just after, in the same process):
//   shown_gap_s   the longest the preview went without a new frame of the
//                 latest values (one showing at least what the hand had a
//                 quarter of a second before the frame before it came), from
//                 the first move to the frame of the last value, against
//                 2 C + 0.5 s (gap_bound_s);
//   release_s     from the hand's release to the canvas showing the last value,
//                 against C + 0.5 s (release_bound_s);
//   release_wait_s how long the release kept the user-interface thread,
//                 with release_own_s that time less what the thread
//                 waited for a processor (its work and its sleep, which
//                 the load does not lengthen much), against 3 ms
//                 (release_own_bound_s), and release_held 1 when a frame
//                 still held the data as it returned (the last value not
//                 yet written), 0 when the last value was written by then;
//   value_wait_s  the longest a value the hand had waited for a frame of it
//                 or a later one (a frame longer where the frame in progress
//                 at the release gave way to the last value);
//   panel_lag_s   the longest a move waited for the slider to take it;
//   shown_moving  frames that reached the canvas while the hand moved.
// Every frame that reaches the canvas is read back from it and checked: it
// shows the square at a size the hand has had, over the pictures; the last
// one has the bytes of the same frame drawn whole afterwards. A frame that
// fails, or no frame, fails the run. Each render path runs in a process of
// its own (TAVREN_RENDER_PATH=cpu, then gpu); the figures past their bounds
// are printed and kept, and fail nothing but the release's own time: a
// release that waits for the frame in progress to give way sleeps for it,
// or works on it (46 to 93 ms), one that does not takes under a
// millisecond, whatever the load, while its wall time moves with the load.
//
//   bench_slider_drag [--cpu-blurs N] [--gpu-blurs N] [--range R] [--seconds S]
//                     [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "component/effect_setting.h"
#include "component/number_row.h"
#include "component/preview_component.h"
#include "component/setting_component.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effects/simple_inputs.h"
#include "main/run_benchmarks.h"
#include "picture_file.h"
#include "platform/os/memory.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/synthetic_input.h"
#include "process_status.h"
#include "program_loop.h"
#include "render_path.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/event_service.h"
#include "window/window_service.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWidth = 1920, kHeight = 1080, kLayers = 4;
constexpr std::uint32_t kMagenta = 0xffff00ff;
constexpr int kSquare = 100;
constexpr auto kMovePeriod = 50ms;

struct Options {
  int blurs = 10, range = 5;
  double seconds = 10;
};

double since(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// The pictures under their blurs, as the project file holds them.
fs::path writeProject(const fs::path& folder, const Options& o) {
  const fs::path project = folder / ("Slider" + std::to_string(o.blurs) + ".tvp2");
  std::ofstream out(project, std::ios::binary);
  out << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=Slider\r\nvideo.width=" << kWidth
      << "\r\nvideo.height=" << kHeight << "\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n";
  for (int i = 0; i < kLayers; ++i) {
    const fs::path picture = folder / ("picture" + std::to_string(i) + ".png");
    if (!fs::exists(picture)) writePng(Composition::picture(i, kWidth, kHeight), picture);
    out << "[" << i << "]\r\nlayer=" << i << "\r\nframe=0,299\r\n[" << i << ".0]\r\neffect.name=画像ファイル\r\n"
        << "ファイル=" << picture.string() << "\r\n";
    for (int b = 1; b <= o.blurs; ++b) out << "[" << i << "." << b << "]\r\neffect.name=ぼかし\r\n範囲=" << o.range << "\r\n";
    out << "[" << i << "." << o.blurs + 1 << "]\r\neffect.name=標準描画\r\n";
  }
  return project;
}

// The square above the pictures, focused as a click on it would.
Effect::FigureLoad& placeSquare() {
  Edit::EditService& edit = *Edit::EditService::Get();
  std::shared_ptr<Edit::Object> object;
  {
    Edit::UpdateSection section = edit.beginUpdate();
    section.layersChanged = true;
    object = section.getScene().createObject(Effect::FigureLoad::kName, kLayers, 0, 299);
    auto& figure = dynamic_cast<Effect::FigureLoad&>(*object->effects.at(0));
    figure.figure.choice = figure.figure.list->getValue(L"四角形");
    figure.size.setValue(kSquare, 0);
    figure.color.red = 255, figure.color.green = 0, figure.color.blue = 255;
    figure.color.unset = false;
  }
  edit.setFocusObject(object);
  return dynamic_cast<Effect::FigureLoad&>(*object->effects.at(0));
}


// What the preview's canvas shows: the magenta run along its middle row,
// whether anything but the square is drawn, and, when asked, every pixel of
// its frame area (read on the user-interface thread: only what is needed).
struct Canvas {
  std::vector<std::uint32_t> pixels;
  int run = 0;
  bool pictures = false;
};

Canvas readCanvas(const Component::PreviewEditComponent& preview, bool whole) {
  const Window::Rect r = preview.canvas.frameArea.fullRect;
  Platform::D2d::MappedRect mapped;
  Canvas canvas;
  if (Window::WindowService::Get()->hwndTarget->getTarget()->map(&mapped) != Platform::S_OK) return canvas;
  const auto row = [&](int y) {
    return reinterpret_cast<const std::uint32_t*>(mapped.bits + static_cast<std::size_t>(r.y + y) * mapped.pitch) + r.x;
  };
  const std::uint32_t* middle = row(r.height / 2);
  for (int x = 0; x < r.width; ++x) canvas.run += middle[x] == kMagenta ? 1 : 0;
  // The pictures show above the square, away from the frame's edges.
  const std::uint32_t* above = row(r.height / 8);
  for (int x = r.width / 8; x < r.width * 7 / 8 && !canvas.pictures; ++x) canvas.pictures = above[x] != above[r.width / 8];
  if (whole)
    for (int y = 0; y < r.height; ++y) canvas.pixels.insert(canvas.pixels.end(), row(y), row(y) + r.width);
  return canvas;
}


struct Move {
  Clock::time_point posted, taken;
  int value = 0;  // what the slider showed once it took the move
};
struct Shown {
  Clock::time_point at;
  Canvas canvas;
};

// The drag in the program, the figures as "name value" lines, and "error
// ..." when a check failed.
std::string drag(const fs::path& folder, const Options& o) {
  std::ostringstream said;
  Edit::EditService& edit = *Edit::EditService::Get();
  auto* preview = findClient<Component::PreviewEditComponent>();
  Component::SettingComponent* setting = Component::SettingComponent::Get();
  if (preview == nullptr || setting == nullptr) return "error no preview or settings window\n";
  std::fprintf(stderr, "%s\n", renderPathLabel().c_str());

  std::mutex mutex;
  std::vector<Shown> shown;
  // Frames from the release on are kept whole, to hold the last against
  // the same frame drawn whole.
  std::atomic<bool> released{false};
  Clock::time_point releasedAt;
  Event::EventService::Get()->onRenderVideo.add([&](Render::RenderTaskType type, int) {
    if (type != Render::RenderTaskType::Preview) return;
    Shown s{Clock::now(), readCanvas(*preview, released.load())};
    std::lock_guard lock(mutex);
    shown.push_back(std::move(s));
  });
  const auto shownCount = [&] {
    std::lock_guard lock(mutex);
    return shown.size();
  };
  // The frame's cost: whole previews of the still project, after a few that
  // warm the caches and the heap up (the first frames of a process cost up
  // to twice what the later ones do). The blurs are set so that a frame
  // costs 1 to 2 s under the load of the moment: a few tries, the count
  // found between the counts tried (the cost is not in proportion to it).
  const auto timePreviews = [&](int warm, int timed) {
    std::vector<double> costs;
    for (int i = 0; i < warm + timed; ++i) {
      const std::size_t before = shownCount();
      const auto begin = Clock::now();
      preview->requestPreview(0);
      if (!pumpUntil([&] { return shownCount() > before; }, 120s)) return std::vector<double>{};
      if (i >= warm) costs.push_back(since(begin, Clock::now()));
    }
    return costs;
  };
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  Effect::FigureLoad* square = nullptr;
  double cost = 0;
  std::vector<double> costs;
  Canvas still;
  Options tried = o;
  int below = 0, above = 0;
  double belowCost = 0, aboveCost = 0;
  for (int attempt = 0;; ++attempt) {
    if (!edit.loadProject(writeProject(folder, tried).wstring(), false, true)) return "error the project did not open\n";
    square = &placeSquare();
    costs = timePreviews(3, 3);
    if (costs.empty()) return "error no preview drawn\n";
    cost = median(costs);
    {
      std::lock_guard lock(mutex);
      still = shown.back().canvas;
    }
    std::fprintf(stderr, "%d blurs of range %d on each of %d pictures: frame cost %.2f s (%.2f %.2f %.2f)\n",
                 tried.blurs, tried.range, kLayers, cost, costs[0], costs[1], costs[2]);
    if (cost < 1) below = tried.blurs, belowCost = cost;
    if (cost > 2) above = tried.blurs, aboveCost = cost;
    // In proportion, or between the two counts tried on either side.
    int next = std::lround(tried.blurs * 1.5 / cost);
    if (below != 0 && above != 0) next = below + std::lround((above - below) * (1.5 - belowCost) / (aboveCost - belowCost));
    next = std::max({1, below + 1, next});
    if (above != 0) next = std::min(next, above - 1);
    if ((cost >= 1 && cost <= 2) || next == tried.blurs || next <= below || attempt == 4) break;
    tried.blurs = next;
  }
  if (cost < 1 || cost > 2) std::fprintf(stderr, "the frame's cost is out of 1 to 2 s\n");

  Control::SliderInputControl* slider = nullptr;
  for (const auto& panel : setting->panels)
    if (auto* row = dynamic_cast<Component::EffectItemNumberControl*>(panel->findItemControl(&square->size)))
      slider = &row->startSlider;
  if (slider == nullptr) return "error no slider for the square's size\n";
  const Window::Rect r = slider->fullRect;
  const int x0 = r.x + r.width / 2, y0 = r.y + r.height / 2;
  const Platform::Ui::HWND window = Window::WindowService::Get()->getWindow();
  Platform::Ui::Synthetic::mouseMove(window, x0, y0);
  Platform::Ui::Synthetic::mousePress(window, Platform::Ui::WM_LBUTTONDOWN, x0, y0);

  // The hand, on a thread of its own: its moves queue on the loop whatever
  // the loop is doing.
  const int count = static_cast<int>(o.seconds * 1000 / kMovePeriod.count());
  std::vector<Move> moves(static_cast<std::size_t>(count));
  int last = 0;
  double releaseWait = 0, releaseOwn = 0, releaseSlept = 0;
  bool releaseHeld = false;
  std::size_t shownBeforeDrag = shownCount();
  const auto dragStart = Clock::now();
  std::thread hand([&] {
    for (int k = 0; k < count; ++k) {
      std::this_thread::sleep_until(dragStart + (k + 1) * kMovePeriod);
      moves[k].posted = Clock::now();
      Platform::UiThread::post([&, k] {
        Platform::Ui::Synthetic::mouseMove(window, x0 + k + 1, y0, Platform::Ui::Synthetic::None, true);
        moves[k].taken = Clock::now();
        moves[k].value = slider->value;
      });
    }
    std::this_thread::sleep_until(dragStart + (count + 1) * kMovePeriod);
    releasedAt = Clock::now();
    Platform::UiThread::post([&] {
      last = slider->value;
      const ThreadSchedule before = threadSchedule();
      const auto letGo = Clock::now();
      Platform::Ui::Synthetic::mouseRelease(window, Platform::Ui::WM_LBUTTONDOWN, x0 + count, y0);
      releaseWait = since(letGo, Clock::now());
      const ThreadSchedule after = threadSchedule();
      releaseOwn = std::max(0.0, releaseWait - (after.waiting - before.waiting));
      releaseSlept = std::max(0.0, releaseOwn - (after.running - before.running));
      releaseHeld = std::lround(square->size.getPointValue(0)) != last;
      released = true;
    });
  });
  // The loop runs until the hand has let go and the frame of the last value
  // (or a bound) has come, and a second more for anything after it.
  pumpUntil([&] { return released.load(); }, 600s);
  hand.join();
  // The canvas shows the frame at its scale; the focus object's anchors
  // cover part of the square's middle row, the same part at every size.
  const double valueScale = static_cast<double>(preview->canvas.frameArea.fullRect.width) / kWidth;
  const auto valueOf = [&](const Canvas& c) { return kSquare + (c.run - still.run) / valueScale; };
  // One canvas pixel of the square's side, and one for the edges' blend.
  const double tolerance = 2 / valueScale + 1;
  const auto isLast = [&](const Shown& s) { return std::abs(valueOf(s.canvas) - last) <= tolerance; };
  pumpUntil(
      [&] {
        std::lock_guard lock(mutex);
        return std::any_of(shown.begin() + static_cast<std::ptrdiff_t>(shownBeforeDrag), shown.end(),
                           [&](const Shown& s) { return s.at >= releasedAt && isLast(s); });
      },
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10 * cost + 30)));
  // Until no frame has come for longer than one costs: the release may
  // bring a frame more, which would otherwise be timed as one drawn whole.
  const auto quiet = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.5 * cost + 0.5));
  for (std::size_t seen = 0; seen != shownCount();) {
    seen = shownCount();
    pumpUntil([&] { return false; }, quiet);
  }

  // The last frame again, drawn whole: the same bytes. Timed too: the
  // frame's cost is the median of the whole previews just before the drag
  // and these just after.
  const std::size_t before = shownCount();
  const std::vector<double> after = timePreviews(0, 3);
  if (after.empty()) return "error the last frame was not drawn again\n";
  costs.insert(costs.end(), after.begin(), after.end());
  cost = median(costs);
  std::fprintf(stderr, "after the drag: %.2f %.2f %.2f s; the frame's cost %.2f s\n", after[0], after[1], after[2], cost);
  std::lock_guard lock(mutex);
  const Canvas whole = shown[before].canvas;
  shown.resize(before);

  // Checks: every frame of the drag shows the square at a size the hand had.
  if (still.run == 0 || !still.pictures) said << "error the still frame shows no square or no pictures\n";
  const int highest = std::max_element(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
                        return a.value < b.value;
                      })->value;
  std::vector<Shown> drawn(shown.begin() + static_cast<std::ptrdiff_t>(shownBeforeDrag), shown.end());
  for (const Shown& s : drawn) {
    const double value = valueOf(s.canvas);
    if (!s.canvas.pictures || value < kSquare - tolerance || value > highest + tolerance) {
      said << "error a frame " << since(dragStart, s.at) << " s into the drag shows a square of " << value
           << " (the hand went from " << kSquare << " to " << highest << ")\n";
      break;
    }
  }
  if (drawn.empty() || !isLast(drawn.back())) said << "error the last frame is not of the last value " << last << "\n";
  else if (drawn.back().canvas.pixels != whole.pixels) said << "error the last frame is not the frame drawn whole\n";

  // Figures. The gap: the longest the preview went without a new frame of
  // the latest values, from the first move to the frame of the last value.
  // A frame counts when it shows at least what the hand had a quarter of a
  // second before the frame counted before it came (from when it could
  // begin, less the step's way through the loop). The wait: the longest a
  // value waited for a frame of it or a later one, which is up to a frame
  // longer where the frame in progress at the release gave way to the last
  // value.
  double gap = 0, wait = 0, lag = 0;
  int moving = 0;
  for (const Shown& s : drawn) moving += s.at <= moves.back().taken ? 1 : 0;
  for (const Move& m : moves) {
    lag = std::max(lag, since(m.posted, m.taken));
    const auto reached = std::find_if(drawn.begin(), drawn.end(), [&](const Shown& s) {
      return s.at >= m.posted && valueOf(s.canvas) >= m.value - tolerance;
    });
    wait = std::max(wait, reached == drawn.end() ? 1e9 : since(m.posted, reached->at));
  }
  const auto lastShown = std::find_if(drawn.begin(), drawn.end(), [&](const Shown& s) { return s.at >= releasedAt && isLast(s); });
  const double release = lastShown == drawn.end() ? 1e9 : since(releasedAt, lastShown->at);
  const auto handAt = [&](Clock::time_point t) {
    int value = kSquare;
    for (const Move& m : moves)
      if (m.taken <= t) value = std::max(value, m.value);
    return value;
  };
  Clock::time_point counted = moves.front().posted;
  for (auto s = drawn.begin(); s != lastShown && s != drawn.end(); ++s) {
    if (s->at < counted || valueOf(s->canvas) < handAt(counted - 250ms) - tolerance) continue;
    gap = std::max(gap, since(counted, s->at));
    counted = s->at;
  }
  gap = lastShown == drawn.end() ? 1e9 : std::max(gap, since(counted, lastShown->at));
  std::fprintf(stderr,
               "dragged %d to %d in %d moves; %d frames shown while moving, %zu in all; the last value shown %.2f s "
               "after the release\n",
               kSquare, last, count, moving, drawn.size(), release);
  // When each frame came: one that gave way shows as a space of more than
  // a frame's cost between two.
  std::string times;
  for (const Shown& s : drawn) times += " " + std::to_string(since(dragStart, s.at)).substr(0, 5);
  std::fprintf(stderr, "frames shown at (s into the drag):%s\n", times.c_str());
  const auto within = [](double value, double bound) { return value <= bound ? "within" : "PAST"; };
  std::fprintf(stderr, "frames of the latest values at most %.2f s apart, %s %.2f s; the release shown in %.2f s, %s %.2f s; "
               "a value waited at most %.2f s for its frame; the slider took a move at most %.2f s after it came\n",
               gap, within(gap, 2 * cost + 0.5), 2 * cost + 0.5, release, within(release, cost + 0.5), cost + 0.5, wait,
               lag);
  constexpr double kReleaseOwnBound = 0.003;
  std::fprintf(stderr,
               "the release kept the interface %.4f s, %.4f s of it working or asleep (%.4f s asleep), %s %.4f s, %s\n",
               releaseWait, releaseOwn, releaseSlept, within(releaseOwn, kReleaseOwnBound), kReleaseOwnBound,
               releaseHeld ? "a frame still holding the data as it returned" : "the last value written as it returned");
  if (releaseOwn > kReleaseOwnBound)
    said << "error the release took " << releaseOwn << " s beside its waits for a processor, past " << kReleaseOwnBound
         << " s: it waited for the frame in progress, or worked on it\n";
  said << "cost_s " << cost << "\nshown_gap_s " << gap << "\ngap_bound_s " << 2 * cost + 0.5 << "\nrelease_s "
       << release << "\nrelease_bound_s " << cost + 0.5 << "\nrelease_wait_s " << releaseWait
       << "\nrelease_own_s " << releaseOwn << "\nrelease_own_bound_s " << kReleaseOwnBound
       << "\nrelease_held " << (releaseHeld ? 1 : 0)
       << "\nvalue_wait_s " << wait << "\nblurs " << tried.blurs
       << "\npanel_lag_s " << lag << "\nshown_moving " << moving << "\nshown_all " << drawn.size() << "\nlast_value "
       << last << "\n";
  return said.str();
}

// bench_slider_drag --drag <result file> <blurs> <range> <seconds>: the
// program with the drag as its loop.
int runDrag(const fs::path& result, const Options& o) {
  // A slider moves its value by one a pixel.
  return runProgramWith(result,
                        "[Window]\r\nx=0\r\ny=0\r\nw=" + std::to_string(kWidth) + "\r\nh=" + std::to_string(kHeight) +
                            "\r\n[Setting]\r\nSliderMoveMode=0\r\n",
                        [&](const fs::path& install) { return drag(install, o); });
}

Options g_options;
int g_cpuBlurs = 30, g_gpuBlurs = 2;

void BM_SliderDrag(benchmark::State& state, const std::string& path) {
  const int blurs = path == "gpu" ? g_gpuBlurs : g_cpuBlurs;
  TestSupport::TempDir folder;
  const fs::path result = folder.path() / "figures";
  for (auto _ : state) {
    printLoad(("before the drag on the " + path + " path").c_str());
    const std::string command = "TAVREN_RENDER_PATH=" + path + " '" + fs::read_symlink("/proc/self/exe").string() +
                                "' --drag '" + result.string() + "' " + std::to_string(blurs) + " " +
                                std::to_string(g_options.range) + " " + std::to_string(g_options.seconds);
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the drag's process failed");
      return;
    }
    printLoad(("after the drag on the " + path + " path").c_str());
  }
  std::ifstream in(result);
  std::string line;
  std::string error;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "error") {
      std::fprintf(stderr, "%s\n", line.c_str());
      if (error.empty()) error = line.substr(6);
      continue;
    }
    double value = 0;
    fields >> value;
    state.counters[name] = value;
  }
  if (state.counters.empty() && error.empty()) error = "no figures";
  if (!error.empty()) state.SkipWithError(error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--drag") {
    Options o;
    o.blurs = std::atoi(argv[3]);
    o.range = std::atoi(argv[4]);
    o.seconds = std::atof(argv[5]);
    return runDrag(argv[2], o);
  }
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--cpu-blurs") g_cpuBlurs = std::atoi(argv[i + 1]);
    if (name == "--gpu-blurs") g_gpuBlurs = std::atoi(argv[i + 1]);
    if (name == "--range") g_options.range = std::atoi(argv[i + 1]);
    if (name == "--seconds") g_options.seconds = std::atof(argv[i + 1]);
  }
  for (const char* path : {"cpu", "gpu"})
    benchmark::RegisterBenchmark((std::string("BM_SliderDrag/") + path).c_str(), BM_SliderDrag, std::string(path))
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  const bool right = runBenchmarks();
  benchmark::Shutdown();
  return right ? 0 : 1;
}
