// A 1920 x 1080 frame of one particle object at its cap of 10000
// particles (500 a second, 30 s in), each a 16 x 16 translucent picture,
// rendered by the video worker from a scene of the edit model:
// "frames_per_s" against the scene's own 30 frames per second
// ("realtime_frames_per_s"). The frame is checked first: where the
// particles' quads (the closed form gathered on the CPU) cover a pixel n
// times, it holds the colour drawn over itself n times. The second
// benchmark times the closed form alone (the particles gathered into a
// vertex list on the CPU).
#include <benchmark/benchmark.h>

#include <cmath>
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
constexpr FrameCheck::Rgba kColour{0.5, 0.25, 0.125, 0.75};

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
    const float colour[4] = {static_cast<float>(kColour.r), static_cast<float>(kColour.g),
                             static_cast<float>(kColour.b), static_cast<float>(kColour.a)};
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

// The particles of the frame as the output gathers them: quads of the
// picture's size around the emitter.
struct Gathering {
  Gathering() {
    context.scene = std::make_shared<Effect::SceneTiming>();
    context.object = frame().object;
    context.frame = kFrame;
    context.framePosition = kFrame;
    shape.vertices = {{-8, -8, 0, 0, 0, 1, 0}, {8, -8, 0, 1, 0, 1, 0}, {8, 8, 0, 1, 1, 1, 0}, {-8, 8, 0, 0, 1, 1, 0}};
  }
  std::int32_t gather(Media::VertexListQuadPosUv& out) const {
    return dynamic_cast<Effect::ParticleOutput&>(*frame().object->effects.at(1)).gatherParticles(context, shape, out);
  }
  Render::RenderObject context;
  Media::VertexListQuadPosUv shape;
};

// How many quads cover the centre of a pixel, or -1 when an edge of one
// passes within 1.5 pixels of it (where sampling may soften the edge).
int coverage(const Media::VertexListQuadPosUv& quads, double px, double py) {
  int n = 0;
  for (std::size_t q = 0; q + 3 < quads.vertices.size(); q += 4) {
    double sx[4], sy[4];
    for (int k = 0; k < 4; ++k) {
      const auto& v = quads.vertices[q + static_cast<std::size_t>(k)];
      const double w = 1024.0 / (1024.0 + v.z);  // the emitter's own perspective
      sx[k] = kWidth / 2.0 + v.x * w, sy[k] = kHeight / 2.0 + v.y * w;
    }
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; ++k) {
      const double ex = sx[(k + 1) % 4] - sx[k], ey = sy[(k + 1) % 4] - sy[k];
      const double distance = (ex * (py - sy[k]) - ey * (px - sx[k])) / std::hypot(ex, ey);
      if (std::fabs(distance) < 1.5) {
        // Near this edge's line: ambiguous only when near the edge itself.
        const double along = ((px - sx[k]) * ex + (py - sy[k]) * ey) / (ex * ex + ey * ey);
        if (along > -0.2 && along < 1.2) return -1;
      }
      (distance > 0 ? positive : negative) += 1;
    }
    n += positive == 4 || negative == 4 ? 1 : 0;
  }
  return n;
}

// Pixels of a grid over the frame that no quad's edge passes near, with
// the colour drawn over itself as often as quads cover them.
std::vector<FrameCheck::Sample> particleSamples() {
  Media::VertexListQuadPosUv quads;
  Gathering().gather(quads);
  std::vector<FrameCheck::Sample> samples;
  for (std::int32_t y = 5; y < static_cast<std::int32_t>(kHeight); y += 23)
    for (std::int32_t x = 7; x < static_cast<std::int32_t>(kWidth); x += 41) {
      const int n = coverage(quads, x + 0.5, y + 0.5);
      if (n < 0) continue;
      FrameCheck::Rgba c;
      for (int i = 0; i < n; ++i) c = FrameCheck::over(kColour, c);
      samples.push_back({x, y, c});
    }
  return samples;
}

void BM_ParticleFrame(benchmark::State& state) {
  // Also makes the pipelines before timing.
  const auto samples = particleSamples();
  std::int32_t covered = 0;
  for (const auto& s : samples) covered += s.expected.a > 0 ? 1 : 0;
  state.counters["checked_pixels_covered"] = covered;
  if (!FrameCheck::check(state, FrameCheck::FramePixels(*renderFrameImage(*frame().worker, kFrame)), samples,
                         FrameCheck::kHalfFrameTolerance))
    return;
  for (auto _ : state) frame().render();
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.counters["realtime_frames_per_s"] = 30;
  state.counters["particles"] = Effect::ParticleOutput::kMaxParticles;
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ParticleGather(benchmark::State& state) {
  const Gathering gathering;
  std::int32_t count = 0;
  for (auto _ : state) {
    Media::VertexListQuadPosUv out;
    count = gathering.gather(out);
    benchmark::DoNotOptimize(out.vertices.data());
  }
  state.counters["particles"] = count;
  state.counters["gathers_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParticleGather)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
