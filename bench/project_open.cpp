// Opening large projects as the user does: the whole program starts
// offscreen with its windows and opens a project of 1,000 and one of
// 10,000 objects as the file menu does (Edit::EditService::loadProject),
// timed until the user-interface queue has run dry (the listeners, the
// windows' refresh) and the crash copy that the user-interface thread
// takes of the opened project within a second is made. The projects are
// written by the program's own edit model and writer in another process,
// so that this one's heap is that of a program just started. Every open
// is checked: the object count, sample objects item by item, and the
// opened project saves to the very bytes it was read from. The large
// project's first open, into memory the heap has not used yet (what a
// user who opens it after start waits for), and its median open must stay
// under 0.5 s, and the median grow no faster than the size (at most 15
// times the small one); past any, the benchmark still prints its figures
// and then fails. A project of a million plain objects is saved and opened
// once the same way, to show that the reader takes it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/builtin_names.h"
#include "effect/effect_base.h"
#include "effect/effect_item.h"
#include "main/run_benchmarks.h"
#include "platform/os/memory.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "process_status.h"
#include "support/test_support.h"
#include "system/text.h"

namespace {

namespace fs = std::filesystem;
namespace Name = Effect::BuiltinName;

constexpr std::int32_t kLayers = 20;
constexpr std::int32_t kSmall = 1000;
constexpr double kLargeLimitSeconds = 0.5;
constexpr double kGrowthLimit = 15.0;

std::map<std::int64_t, double> g_median;  // seconds, by object count
// What went past a limit, said after every figure is printed.
std::vector<std::string> g_overLimit;

// Layer, frames, group and every item of every effect, as text.
std::string signature(const Edit::Object& object) {
  std::string text = "layer=" + std::to_string(object.layer) + " frames=" + std::to_string(object.start) + "-" +
                     std::to_string(object.end) + " group=" + (object.group ? "yes" : "no") + " points=";
  for (const std::int32_t offset : object.boundaries) text += std::to_string(offset) + ",";
  for (const auto& effect : object.effects) {
    text.append("\n[").append(System::toUtf8(effect->name)).append("]");
    for (const Effect::EffectItem* item : effect->items)
      text.append(" ").append(System::toUtf8(item->name)).append("=").append(item->toString());
  }
  return text;
}

void setItem(Effect::EffectBase& effect, const wchar_t* name, const std::string& text) {
  for (Effect::EffectItem* item : effect.items)
    if (item->name == name) return item->fromString(text);
  throw std::runtime_error("no item " + System::toUtf8(name));
}

// Object i: layer i % 20, the (i / 20)-th object of its layer, 25 frames
// long. Plain: a figure with its drawing, as the timeline makes one. Else
// figures and texts in turn, every second one with a filter, every fifth
// with three sections that move, runs of three in a group.
void makeObject(Edit::Scene& scene, std::int32_t i, std::shared_ptr<Edit::Group>& group, bool plain) {
  const std::int32_t layer = i % kLayers;
  const std::int32_t start = i / kLayers * 30;
  if (plain) {
    scene.createObject(Name::kFigureLoad, layer, start, start + 24);
    return;
  }
  const bool text = i % 4 >= 2;
  const auto object = scene.createObject(text ? Name::kTextInput : Name::kFigureLoad, layer, start, start + 24);
  if (text) setItem(*object->effects[0], L"テキスト", "\"行1\\n行2 #" + std::to_string(i) + "\"");
  if (i % 2 == 1) {
    static const wchar_t* const kFilters[] = {Name::kBokashiFilter, Name::kColorFilter, Name::kBorderFilter};
    Edit::EffectManager::addEffectByName(*object, kFilters[i / 2 % 3], nullptr);
  }
  Effect::EffectBase& output = *object->effects[1];
  if (i % 5 == 0) {
    object->insertSection(start + 8, nullptr);
    object->insertSection(start + 16, nullptr);
    // One value for each of the four section points.
    setItem(output, L"X", std::to_string(i % 700) + ",-40.5,12,7.25," + System::toUtf8(L"直線移動") + ",0");
  } else {
    setItem(output, L"X", std::to_string(i % 700 - 350) + ".25");
  }
  setItem(output, L"透明度", std::to_string(i % 100));
  if (i % 10 == 0) group = std::make_shared<Edit::Group>();
  if (i % 10 < 3) object->joinGroup(group);
}

// The generated project file and what a few of its objects must read as.
struct Generated {
  fs::path path;
  std::int64_t objects = 0;
  std::map<std::pair<std::int32_t, std::int32_t>, std::string> samples;  // (layer, start) -> signature
  std::string bytes;
};

fs::path projectPath(const fs::path& folder, std::int32_t count) {
  return folder / ("objects" + std::to_string(count) + ".tvp2");
}

// Writes the project and its samples ("layer start", the signature, then
// a record separator each). Run in a process of its own, so that the
// opening process starts with the heap of a program just started.
void generate(const fs::path& folder, std::int32_t count, bool plain) {
  Edit::EditService& edit = *Edit::EditService::Get();
  const fs::path path = projectPath(folder, count);
  std::ofstream samples(fs::path(path).replace_extension(".samples"), std::ios::binary);
  {
    Edit::UpdateSection section = edit.beginUpdate();
    section.layersChanged = true;
    std::shared_ptr<Edit::Group> group;
    for (std::int32_t i = 0; i < count; ++i) makeObject(section.getScene(), i, group, plain);
    for (const std::int32_t i : {0, 1, 2, 3, 5, count / 2 + 3, count - 1}) {
      const std::int32_t start = i / kLayers * 30;
      const auto object = section.getScene().getLayerObjectList(i % kLayers).findObjectAtFrame(start);
      samples << i % kLayers << ' ' << start << '\n' << signature(*object) << '\x1e';
    }
    edit.project.path = path.wstring();
  }
  if (!edit.saveProject(path.wstring(), true)) throw std::runtime_error("the project was not saved");
}

Generated generateApart(const fs::path& folder, std::int32_t count, bool plain = false) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command =
      "'" + self + "' --generate '" + folder.string() + "' " + std::to_string(count) + (plain ? " plain" : "");
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  Generated made{projectPath(folder, count), count, {}, {}};
  made.bytes = TestSupport::readFile(made.path);
  const std::string samples = TestSupport::readFile(fs::path(made.path).replace_extension(".samples"));
  for (std::size_t at = 0, end; (end = samples.find('\x1e', at)) != std::string::npos; at = end + 1) {
    const std::string entry = samples.substr(at, end - at);
    const std::size_t line = entry.find('\n');
    std::int32_t layer = 0, start = 0;
    std::sscanf(entry.c_str(), "%d %d", &layer, &start);
    made.samples[{layer, start}] = entry.substr(line + 1);
  }
  return made;
}

// Runs the user-interface loop until what is queued now has run.
void runQueue() {
  Platform::UiThread::post([] { Platform::Ui::postQuitMessage(0); });
  Platform::Ui::runMessageLoop();
}

// The objects of the current scene.
std::int64_t objectCount() {
  const Edit::Scene& scene = *Edit::EditService::Get()->getCurrentScene();
  std::int64_t count = 0;
  for (std::int32_t i = 0; static_cast<std::size_t>(i) < scene.layers.size(); ++i)
    for (const auto& object : scene.getLayerObjectList(i).objects) count += object->layer == i ? 1 : 0;
  return count;
}

// Empty when the opened project is the generated one, else what differs.
std::string checkOpened(const Generated& made, const fs::path& resaved) {
  Edit::EditService& edit = *Edit::EditService::Get();
  const Edit::Scene& scene = *edit.getCurrentScene();
  const std::int64_t count = objectCount();
  if (count != made.objects) return std::to_string(count) + " objects opened of " + std::to_string(made.objects);
  for (const auto& [at, expected] : made.samples) {
    const auto object = scene.getLayerObjectList(at.first).findObjectAtFrame(at.second);
    const std::string opened = object ? signature(*object) : "none";
    if (opened != expected) return "object opened as\n" + opened + "\nwritten as\n" + expected;
  }
  if (!edit.saveProject(resaved.wstring(), true)) return "the opened project was not saved";
  if (TestSupport::readFile(resaved) != made.bytes) return "the opened project saves other bytes";
  return {};
}

// Opens the project as the file menu does; the seconds until the user can
// go on, or a negative number when it did not open.
double openProject(const fs::path& path) {
  Edit::EditService& edit = *Edit::EditService::Get();
  const auto begin = std::chrono::steady_clock::now();
  const bool opened = edit.loadProject(path.wstring(), false, true);
  runQueue();
  // Within a second the user-interface thread copies the opened project
  // for a crash; taken here, so that every open pays for it once.
  edit.crashBackup.update();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return opened ? seconds : -1;
}

// Names the project inside a switch: a project file among the arguments
// is one the program opens as it starts, which would make the timed open
// its second.
constexpr std::string_view kOpenFirst = "--open-first=";

// The first open in a program just started, in a process of its own: the
// one a user who opens the project after start waits for, into memory the
// heap has not used yet.
double openFirstApart(const fs::path& path) {
  const fs::path result = fs::path(path).replace_extension(".first");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command =
      "'" + self + "' '" + std::string(kOpenFirst) + path.string() + "' '" + result.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return std::stod(TestSupport::readFile(result));
}

void BM_OpenProject(benchmark::State& state) {
  static TestSupport::TempDir folder;
  const auto count = static_cast<std::int32_t>(state.range(0));
  const Generated made = generateApart(folder.path(), count);
  const double first = openFirstApart(made.path);
  Edit::EditService& edit = *Edit::EditService::Get();
  std::vector<double> seconds;
  std::string fault = first < 0 ? "the project did not open in a new program" : "";
  for (auto _ : state) {
    if (!fault.empty()) break;
    seconds.push_back(openProject(made.path));
    state.SetIterationTime(std::max(seconds.back(), 0.0));
    if (seconds.back() < 0) fault = "the project did not open";
    if (fault.empty() && seconds.size() == 1) fault = checkOpened(made, folder.path() / "resaved.tvp2");
    // Each open starts from an empty project.
    edit.resetProject();
    runQueue();
    if (!fault.empty()) break;
  }
  if (!fault.empty()) return state.SkipWithError(fault.c_str());
  state.counters["first_ms"] = first * 1e3;
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  g_median[count] = median;
  state.counters["objects"] = static_cast<double>(count);
  state.counters["median_ms"] = median * 1e3;
  if (count == kSmall) return;
  const auto small = g_median.find(kSmall);
  const double growth = small == g_median.end() ? 0 : median / small->second;
  if (growth > 0) state.counters["x_small"] = growth;
  if (first > kLargeLimitSeconds || median > kLargeLimitSeconds || growth > kGrowthLimit) {
    g_overLimit.push_back(std::to_string(count) + " objects over the limit: first " + std::to_string(first * 1e3) +
                          " ms, median " + std::to_string(median * 1e3) + " ms" +
                          (growth > 0 ? ", " + std::to_string(growth) + " x the small project" : std::string()));
  }
}
BENCHMARK(BM_OpenProject)->Arg(kSmall)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A million plain objects (3,000,002 sections), saved by the program and
// opened once as the file menu opens them, checked as above: the seconds,
// the file's size, what the opened project holds of the heap and the peak
// resident memory of the process while it opens, with the load. Without
// the memory for it (a quarter of this machine's, see the memory budget)
// the open is refused, and the benchmark errs.
void BM_OpenMillionObjects(benchmark::State& state) {
  static TestSupport::TempDir folder;
  const auto count = static_cast<std::int32_t>(state.range(0));
  const Generated made = generateApart(folder.path(), count, true);
  Edit::EditService& edit = *Edit::EditService::Get();
  std::string fault;
  for (auto _ : state) {
    const std::string loadBefore = loadAverages();
    const double residentBefore = residentGb();
    const bool peakRestarted = restartPeakResident();
    const std::uint64_t before = Platform::heapBytesInUse();
    const double seconds = openProject(made.path);
    state.SetIterationTime(std::max(seconds, 0.0));
    const double heapGb = static_cast<double>(Platform::heapBytesInUse() - before) / (1 << 30);
    const double peakGb = peakResidentGb();
    state.counters["heap_MB"] = heapGb * 1024;
    state.counters["peak_resident_GiB"] = peakGb;
    std::fprintf(stderr,
                 "%d objects opened in %.1f s, holding %.2f GiB of heap; peak resident %.2f GiB %s (%.2f GiB "
                 "resident before); load %s before, %s after\n",
                 count, seconds, heapGb, peakGb, peakRestarted ? "during the open" : "since the process started",
                 residentBefore, loadBefore.c_str(), loadAverages().c_str());
    std::fflush(stderr);
    fault = seconds < 0 ? "the project did not open" : checkOpened(made, folder.path() / "resaved.tvp2");
    edit.resetProject();
    runQueue();
  }
  state.counters["file_MB"] = static_cast<double>(made.bytes.size()) / (1 << 20);
  if (!fault.empty()) state.SkipWithError(fault.c_str());
}
BENCHMARK(BM_OpenMillionObjects)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // As the program does, first thing.
  Platform::keepFreedMemory();
  // bench_project_open --generate <folder> <objects> [plain]: writes the
  // project.
  const bool generating = (argc == 4 || argc == 5) && std::string(argv[1]) == "--generate";
  // bench_project_open --open-first=<project> <result>: opens it once and
  // writes the seconds taken (negative when it did not open).
  const bool openingFirst = argc == 3 && std::string_view(argv[1]).starts_with(kOpenFirst);
  if (!generating && !openingFirst) benchmark::Initialize(&argc, argv);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TestSupport::FolderVariables folders;
  for (const char* name : {"system.conf", "style.conf", "effect.conf"})
    fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders.install() / name);
  std::ofstream(folders.appData() / "tavren2.ini", std::ios::binary) << "[Window]\r\nw=1920\r\nh=1080\r\n";
  Platform::Ui::Application application;
  App::Frame frame = App::programFrame(application.status());
  int status = 0;
  if (generating) {
    frame.messageLoop = [&] { generate(argv[2], std::stoi(argv[3]), argc == 5 && std::string(argv[4]) == "plain"); };
  } else if (openingFirst) {
    frame.messageLoop = [&] {
      // The windows are up and idle, as when a user picks the file.
      runQueue();
      if (objectCount() != 0) throw std::runtime_error("a project was open before the first open");
      std::ofstream(argv[2]) << openProject(std::string_view(argv[1]).substr(kOpenFirst.size()));
    };
  } else {
    frame.messageLoop = [&] {
      printLoad("before the benchmarks");
      if (!runBenchmarks()) status = 1;
      printLoad("after them");
    };
  }
  if (generating || openingFirst) {
    frame.showException = [&](const std::string& text) {
      std::fprintf(stderr, "%s\n", text.c_str());
      status = 1;
    };
  }
  App::run(App::startupSteps(application.status()), frame);
  if (!generating && !openingFirst) benchmark::Shutdown();
  for (const std::string& over : g_overLimit) {
    std::fprintf(stderr, "%s\n", over.c_str());
    status = 1;
  }
  return status;
}
