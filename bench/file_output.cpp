// A 1920 x 1080 scene (a movie object and a tone) written to an
// uncompressed AVI by the output service: every frame rendered, read back,
// converted to 24-bit rows and written with its sound. "frames_per_s" is
// the output rate and "MB_per_s" the raw bytes it writes; "disk_MB_per_s"
// is the same bytes written in frame-sized pieces to the same folder and
// synced, measured in the same run, the most the writer could reach.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "platform/os/ui_thread.h"
#include "plugin/input_service.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace {

constexpr int kFrames = 60;
constexpr double kFrameBytes = 1920.0 * 1080 * 3 + 1600 * 4;

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}
constexpr Effect::BuiltinEffect kEffects[] = {row<Effect::MovieLoad>(), row<Effect::AudioLoad>(),
                                              row<Effect::VideoOutput>(), row<Effect::AudioOutput>(),
                                              row<Effect::MovieOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

// The save dialog always answers with the bench's file.
struct SaveTo : Plugin::OutputUi {
  bool showSaveFileDialog(std::wstring& chosen, const std::wstring&, const std::wstring&, Plugin::OutputPlugin*, bool,
                          bool) override {
    chosen = path;
    return true;
  }
  std::wstring path;
};

struct Output {
  Output() {
    Platform::UiThread::bind();
    installed.install(Media::neighbours().shared, Media::SharedResources{&shaders, &samplers, &blends, &rasterizers});
    installed.install(Effect::neighbours().builtinEffects, &effects);
    installed.install(Plugin::neighbours().outputUi, static_cast<Plugin::OutputUi*>(&ui));
    registry.emplace();
    undo.emplace();
    edit.emplace();
    trust.emplace();
    input.emplace();
    output.emplace();
    caches.emplace();
    const auto movie = dir.path() / "movie.avi";
    const auto tone = dir.path() / "tone.wav";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=2", "-c:v", "mjpeg", "-q:v", "3",
                            "-pix_fmt", "yuvj420p", movie.string()});
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=48000:d=2", "-c:a", "pcm_s16le", tone.string()});
    {
      Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
      section.layersChanged = 1;
      Edit::Scene& scene = section.getScene();
      scene.width = 1920;
      scene.height = 1080;
      auto object = scene.createObject(Effect::MovieLoad::kName, 0, 0, kFrames - 1);
      dynamic_cast<Effect::MovieLoad&>(*object->effects.at(0)).file.path = movie.wstring();
      auto sound = scene.createObject(Effect::AudioLoad::kName, 1, 0, kFrames - 1);
      dynamic_cast<Effect::AudioLoad&>(*sound->effects.at(0)).file.path = tone.wstring();
    }
    render.emplace();
    ui.path = (dir.path() / "out.avi").wstring();
  }

  // One whole export; false when it did not end in time.
  bool write() {
    Plugin::OutputService& service = *Plugin::OutputService::Get();
    service.outputFile(0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (service.getRunningOutput()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Platform::UiThread::dispatchPosted();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return service.getLastResult() == Plugin::OutputService::Result::Completed;
  }

  MediaSetup media;
  TestSupport::TempDir dir;
  SaveTo ui;
  System::ServiceReference<Translate::TranslateService> translate;
  System::ServiceReference<Event::EventService> events;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  System::Installer installed;
  std::optional<System::ServiceReference<Effect::EffectService>> registry;
  std::optional<System::ServiceReference<Undo::UndoService>> undo;
  std::optional<System::ServiceReference<Edit::EditService>> edit;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::InputService>> input;
  std::optional<System::ServiceReference<Plugin::OutputService>> output;
  std::optional<System::ServiceReference<Cache::CacheService>> caches;
  std::optional<System::ServiceReference<Render::RenderService>> render;
};

Output& bench() {
  static Output* o = new Output();  // the device lives until the process ends
  return *o;
}

void BM_AviOutput1080p(benchmark::State& state) {
  Output& o = bench();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!o.write()) state.SkipWithError("the output did not complete");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["frames_per_s"] = frames / seconds;
  state.counters["MB_per_s"] = frames * kFrameBytes / seconds / 1e6;
}
BENCHMARK(BM_AviOutput1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DiskWriteSameBytes(benchmark::State& state) {
  Output& o = bench();
  const auto path = o.dir.path() / "disk.raw";
  std::vector<char> frame(static_cast<std::size_t>(kFrameBytes), 7);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < kFrames && fd >= 0; ++i) {
      if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) state.SkipWithError("write");
    }
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["disk_MB_per_s"] = static_cast<double>(state.iterations()) * kFrames * kFrameBytes / seconds / 1e6;
}
BENCHMARK(BM_DiskWriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
