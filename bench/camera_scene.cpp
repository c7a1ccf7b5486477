// 1920 x 1080 frames under a camera control, rendered by the video worker:
// 8 large planes at different depths and angles, and an OBJ model of a
// sphere of 10,368 triangles (written to a temporary folder and read by the
// model loader). "frames_per_s" is the measured rate; the label names how
// the device keeps the depth views in drawing order (fragment interlock, or
// serialised draws in batches of primitives that share no pixel); the
// planes also as the preview shows them, with the floor grid. The peer
// in the same run: the 8 planes drawn without a camera, as plain 2-D
// layers with the same placement and no depth views.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>

#include "effect/number_item.h"
#include "effects/builtin_effects.h"
#include "media/model_buffer.h"
#include "picture_scene.h"
#include "render_frame.h"
#include "render/render_worker.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kRings = 72;  // the sphere: kRings x kRings quads, two triangles each

// The model's parts drawn through the object's output, as the model input
// draws them (without the caches).
class SphereInput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"bench sphere";
  SphereInput() : EffectBase(kName, Effect::kInput, Effect::kVideo) { objectType = 1; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<SphereInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    model->render(
        context, [](const std::wstring&) { return std::shared_ptr<Media::ResourceBuffer>(); },
        [](Render::RenderObject& part, Media::ResourceBuffer* texture) {
          Media::ResourceBuffer none;
          part.currentObject->effects.at(1)->outputVideo(part, *part.frameTarget, texture ? *texture : none);
        });
    context.cameraPlaced = true;
    return nullptr;
  }
  std::shared_ptr<Media::ModelBuffer> model;
};

constexpr Effect::BuiltinEffect kEffects[] = {row<PictureInput>(), row<SphereInput>(), row<Effect::VideoOutput>(),
                                              row<Effect::CameraControl>()};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value) {
  for (Effect::EffectItem* item : effect.items)
    if (item->name == name) item->to<Effect::EffectItemNumber>().setValue(value, 0);
}

// A unit sphere of kRings x kRings quads split into triangles.
std::filesystem::path writeSphere(const std::filesystem::path& folder) {
  const auto path = folder / "sphere.obj";
  std::ofstream out(path);
  for (int i = 0; i <= kRings; ++i) {
    const double theta = M_PI * i / kRings;
    for (int j = 0; j < kRings; ++j) {
      const double phi = 2 * M_PI * j / kRings;
      out << "v " << std::sin(theta) * std::cos(phi) << ' ' << std::cos(theta) << ' ' << std::sin(theta) * std::sin(phi)
          << '\n';
    }
  }
  const auto index = [](int i, int j) { return i * kRings + (j % kRings) + 1; };
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kRings; ++j) {
      out << "f " << index(i, j) << ' ' << index(i + 1, j) << ' ' << index(i + 1, j + 1) << '\n';
      out << "f " << index(i, j) << ' ' << index(i + 1, j + 1) << ' ' << index(i, j + 1) << '\n';
    }
  return path;
}

enum class Content { Planes, Sphere, PlanesWithoutCamera };

struct Frame {
  explicit Frame(Content content) {
    worker.emplace();
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.width = kWidth;
    scene.height = kHeight;
    if (content != Content::PlanesWithoutCamera) scene.createObject(Effect::CameraControl::kName, 0, 0, 99);
    if (content == Content::Sphere) {
      auto object = scene.createObject(SphereInput::kName, 1, 0, 99);
      dynamic_cast<SphereInput&>(*object->effects.at(0)).model = Media::loadModel(writeSphere(dir.path()).wstring(), false);
      setNumber(*object->effects.at(1), L"拡大率", 400);
      setNumber(*object->effects.at(1), L"Y軸回転", 30);
      return;
    }
    const float colour[4] = {0.25f, 0.5f, 0.125f, 1};
    auto picture = std::make_shared<Media::ResourceBuffer>(1280, 720);
    picture->clear(colour);
    for (int i = 0; i < 8; ++i) {
      auto object = scene.createObject(PictureInput::kName, i + 1, 0, 99);
      dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = picture;
      setNumber(*object->effects.at(1), L"X", (i % 4) * 200 - 300);
      setNumber(*object->effects.at(1), L"Z", i * 150);
      setNumber(*object->effects.at(1), L"Y軸回転", i * 20 - 70);
    }
  }

  void render(Render::RenderTaskType type) { renderFrame(*worker, 0, type); }

  static const char* orderingPath() {
    switch (Media::Direct3DService::Get()->orderedViewPath) {
      case Platform::Gpu::OrderedViewPath::Interlock: return "ordered by fragment interlock";
      case Platform::Gpu::OrderedViewPath::SerialisedDraws: return "ordered by serialised draws";
      default: return "not ordered";
    }
  }

  // First: the members below need the services.
  EditSetup setup{&effects};
  TestSupport::TempDir dir;
  std::optional<Render::RenderVideoWorker> worker;
};

void run(benchmark::State& state, Frame& frame, Render::RenderTaskType type = Render::RenderTaskType::Other) {
  frame.render(type);  // pipelines made before timing
  for (auto _ : state) frame.render(type);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.SetLabel(Frame::orderingPath());
}

void BM_CameraEightPlanes(benchmark::State& state) {
  static Frame* frame = new Frame(Content::Planes);  // the device lives until the process ends
  run(state, *frame);
}
BENCHMARK(BM_CameraEightPlanes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same frame in the preview, which adds the floor grid's 202 lines.
void BM_CameraEightPlanesPreview(benchmark::State& state) {
  static Frame* frame = new Frame(Content::Planes);
  run(state, *frame, Render::RenderTaskType::Preview);
}
BENCHMARK(BM_CameraEightPlanesPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_EightPlanesWithoutCamera(benchmark::State& state) {
  static Frame* frame = new Frame(Content::PlanesWithoutCamera);
  run(state, *frame);
  state.SetLabel("plain layers");
}
BENCHMARK(BM_EightPlanesWithoutCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CameraSphereModel(benchmark::State& state) {
  static Frame* frame = new Frame(Content::Sphere);
  run(state, *frame);
}
BENCHMARK(BM_CameraSphereModel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
