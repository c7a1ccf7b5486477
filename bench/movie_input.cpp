// A 1920 x 1080 movie object played frame after frame: each frame is read
// through the image cache, decoded, uploaded and drawn by "標準描画" into a
// whole frame by the video worker. "frames_per_s" is that rate;
// "ffmpeg_frames_per_s" is the ffmpeg tool decoding the same file to
// nothing, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "plugin/input_service.h"
#include "plugin/trust_module_service.h"
#include "render/render_worker.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/render_task_type.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace {

constexpr int kFrames = 120;

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}
constexpr Effect::BuiltinEffect kEffects[] = {row<Effect::MovieLoad>(), row<Effect::MovieOutput>(),
                                              row<Effect::VideoOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

struct Movie {
  Movie() {
    installed.install(Media::neighbours().shared,
                      Media::SharedResources{&shaders, &samplers, &blends, &rasterizers});
    builtins.install(Effect::neighbours().builtinEffects, &effects);
    registry.emplace();
    undo.emplace();
    edit.emplace();
    trust.emplace();
    input.emplace();
    caches.emplace();
    path = dir.path() / "movie.avi";
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=4", "-c:v", "mjpeg", "-q:v", "3",
                            "-pix_fmt", "yuvj420p", path.string()});
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.width = 1920;
    scene.height = 1080;
    auto object = scene.createObject(Effect::MovieLoad::kName, 0, 0, kFrames - 1);
    dynamic_cast<Effect::MovieLoad&>(*object->effects.at(0)).file.path = path.wstring();
    worker.emplace();
  }

  void render(std::int32_t frame) {
    std::promise<void> done;
    worker->requestRenderingFrame(Render::RenderTaskType::Other, frame,
                                  [&done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done.set_value(); });
    done.get_future().wait();
  }

  MediaSetup service;
  TestSupport::TempDir dir;
  std::filesystem::path path;
  System::ServiceReference<Translate::TranslateService> translate;
  System::ServiceReference<Event::EventService> events;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  System::Installer installed;
  System::Installer builtins;
  std::optional<System::ServiceReference<Effect::EffectService>> registry;
  std::optional<System::ServiceReference<Undo::UndoService>> undo;
  std::optional<System::ServiceReference<Edit::EditService>> edit;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::InputService>> input;
  std::optional<System::ServiceReference<Cache::CacheService>> caches;
  std::optional<Render::RenderVideoWorker> worker;
};

Movie& movie() {
  static Movie* m = new Movie();  // the device lives until the process ends
  return *m;
}

void BM_MovieObjectFrames(benchmark::State& state) {
  Movie& m = movie();
  m.render(0);  // pipelines made before timing
  std::int32_t frame = 1;
  for (auto _ : state) {
    m.render(frame);
    frame = (frame + 1) % kFrames;
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieObjectFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FfmpegDecodeToNull(benchmark::State& state) {
  Movie& m = movie();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TestSupport::runFfmpeg({"-threads", "1", "-i", m.path.string(), "-f", "null", "-"});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ffmpeg_frames_per_s"] = static_cast<double>(state.iterations()) * kFrames / seconds;
}
BENCHMARK(BM_FfmpegDecodeToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
