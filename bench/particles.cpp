// A 1920 x 1080 frame of one particle object at its cap of 10000
// particles (500 a second, 30 s in), each a 16 x 16 picture, rendered by
// the video worker from a scene of the edit model: "frames_per_s" against
// the scene's own 30 frames per second ("realtime_frames_per_s"). The
// second benchmark times the closed form alone (the particles gathered
// into a vertex list on the CPU).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "effects/builtin_effects.h"
#include "media/vertex_list.h"
#include "picture_scene.h"
#include "render/render_worker.h"
#include "system/render_task_type.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::int32_t kFrame = 900;

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::ParticleOutput>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value) {
  for (Effect::EffectItem* item : effect.items)
    if (item->name == name) dynamic_cast<Effect::EffectItemNumber&>(*item).setValue(value, 0);
}

struct Frame {
  Frame() {
    worker.emplace();
    const float colour[4] = {0.5f, 0.25f, 0.125f, 0.75f};
    auto picture = solidPicture(16, 16, colour);
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.width = kWidth;
    scene.height = kHeight;
    object = scene.createObject(PictureInput::kName, 0, 0, 1799);
    dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = picture;
    object->effects.at(1) = Effect::EffectService::Get()->createEffect(Effect::ParticleOutput::kName);
    Effect::EffectBase& particles = *object->effects.at(1);
    setNumber(particles, L"出力頻度", 500);
    setNumber(particles, L"出力速度", 40);
    setNumber(particles, L"拡散角度", 360);
    setNumber(particles, L"回転速度", 1);
  }

  void render() { renderFrame(*worker, kFrame); }

  EditSetup setup{&effects};
  std::optional<Render::RenderVideoWorker> worker;
  std::shared_ptr<Edit::Object> object;
};

Frame& frame() {
  static Frame* made = new Frame();  // the device lives until the process ends
  return *made;
}

void BM_ParticleFrame(benchmark::State& state) {
  frame().render();  // pipelines made before timing
  for (auto _ : state) frame().render();
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.counters["realtime_frames_per_s"] = 30;
  state.counters["particles"] = Effect::ParticleOutput::kMaxParticles;
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ParticleGather(benchmark::State& state) {
  auto& particles = dynamic_cast<Effect::ParticleOutput&>(*frame().object->effects.at(1));
  Render::RenderObject context;
  context.scene = std::make_shared<Effect::SceneTiming>();
  context.object = frame().object;
  context.frame = kFrame;
  context.framePosition = kFrame;
  Media::VertexListQuadPosUv shape;
  shape.vertices = {{-8, -8, 0, 0, 0, 1, 0}, {8, -8, 0, 1, 0, 1, 0}, {8, 8, 0, 1, 1, 1, 0}, {-8, 8, 0, 0, 1, 1, 0}};
  std::int32_t count = 0;
  for (auto _ : state) {
    Media::VertexListQuadPosUv out;
    count = particles.gatherParticles(context, shape, out);
    benchmark::DoNotOptimize(out.vertices.data());
  }
  state.counters["particles"] = count;
  state.counters["gathers_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParticleGather)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
