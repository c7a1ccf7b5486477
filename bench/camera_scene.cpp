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
#include <utility>
#include <vector>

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
constexpr double kSphereZoom = 4;  // drawn at 400 %: a model unit is 100 pixels, so 400 pixels

// The model's parts drawn through the object's output, as the model input
// draws them (without the caches).
class SphereInput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"bench sphere";
  SphereInput() : EffectBase(kName, Effect::kInput, Effect::kVideo) { objectType = 1; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<SphereInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    if (!model) return nullptr;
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
// A unit sphere, kRings x kRings quads split into triangles, with its
// normals (the loader requires them).
std::filesystem::path writeSphere(const std::filesystem::path& folder) {
  const auto path = folder / "sphere.obj";
  std::ofstream out(path);
  for (int i = 0; i <= kRings; ++i) {
    const double theta = M_PI * i / kRings;
    for (int j = 0; j < kRings; ++j) {
      const double phi = 2 * M_PI * j / kRings;
      const double n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      out << "v " << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
      out << "vn " << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
    }
  }
  const auto index = [](int i, int j) {
    const int k = i * kRings + (j % kRings) + 1;
    return std::to_string(k) + "//" + std::to_string(k);
  };
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kRings; ++j) {
      out << "f " << index(i, j) << ' ' << index(i + 1, j) << ' ' << index(i + 1, j + 1) << '\n';
      out << "f " << index(i, j) << ' ' << index(i + 1, j + 1) << ' ' << index(i, j + 1) << '\n';
    }
  return path;
}

enum class Content { Planes, Sphere, PlanesWithoutCamera };

// The planes: 1280 x 720 pictures of one opaque colour each, at
// different places, depths and angles about the Y axis.
constexpr int kPlanes = 8;
struct Plane {
  double x, z, angle;
  FrameCheck::Rgba colour;
};
Plane planeOf(int i) {
  const double shade = 0.3 + 0.1 * i;
  return {(i % 4) * 200.0 - 300, i * 150.0, i * 20.0 - 70, {shade, 1 - shade, i % 2 ? 0.8 : 0.2, 1}};
}

// Where the ray from the eye through the centre of a pixel meets a plane:
// its distance along the ray, or a negative one when it misses. The
// camera's eye is at (0, 0, -1024), 1024 pixels from the screen plane; a
// plain layer is seen in the same way from its own X, so that its own
// position is its vanishing point.
double hitPlane(const Plane& plane, double px, double py, bool underCamera) {
  const double eyeX = underCamera ? 0 : plane.x;
  const double a = plane.angle * M_PI / 180;
  const double u[3] = {std::cos(a), 0, -std::sin(a)};  // the plane's x axis; y is the screen's
  const double d[3] = {px + 0.5 - kWidth / 2.0 - eyeX, py + 0.5 - kHeight / 2.0, 1024};
  const double e[3] = {eyeX - plane.x, 0, -1024 - plane.z};  // the eye from the plane's centre
  // e + t d = s u + v (0, 1, 0): from x and z, then y.
  const double det = d[0] * u[2] - d[2] * u[0];
  if (std::fabs(det) < 1e-12) return -1;
  const double t = (e[2] * u[0] - e[0] * u[2]) / det;
  const double s = std::fabs(u[0]) > std::fabs(u[2]) ? (e[0] + t * d[0]) / u[0] : (e[2] + t * d[2]) / u[2];
  const double v = e[1] + t * d[1];
  return t > 0 && std::fabs(s) < 640 && std::fabs(v) < 360 ? t : -1;
}

// The colour a pixel shows: the nearest plane's under the camera, the
// highest layer's without it.
FrameCheck::Rgba planesAt(double px, double py, bool underCamera) {
  FrameCheck::Rgba shown;
  double nearest = 1e300;
  for (int i = 0; i < kPlanes; ++i) {
    const double t = hitPlane(planeOf(i), px, py, underCamera);
    if (t < 0 || (underCamera && t > nearest)) continue;
    nearest = t;
    shown = planeOf(i).colour;
  }
  return shown;
}

struct Frame {
  explicit Frame(Content content) : content(content) {
    worker.emplace();
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    // The benchmarks share the edit service: each starts from an empty scene.
    scene.clearAll();
    scene.width = kWidth;
    scene.height = kHeight;
    if (content != Content::PlanesWithoutCamera) scene.createObject(Effect::CameraControl::kName, 0, 0, 99);
    if (content == Content::Sphere) {
      auto object = scene.createObject(SphereInput::kName, 1, 0, 99);
      model = Media::loadModel(writeSphere(dir.path()).wstring(), false);
      dynamic_cast<SphereInput&>(*object->effects.at(0)).model = model;
      setNumber(*object->effects.at(1), L"拡大率", kSphereZoom * 100);
      setNumber(*object->effects.at(1), L"Y軸回転", 30);
      return;
    }
    for (int i = 0; i < kPlanes; ++i) {
      const Plane plane = planeOf(i);
      const float colour[4] = {static_cast<float>(plane.colour.r), static_cast<float>(plane.colour.g),
                               static_cast<float>(plane.colour.b), 1};
      auto object = scene.createObject(PictureInput::kName, i + 1, 0, 99);
      dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = solidPicture(1280, 720, colour);
      setNumber(*object->effects.at(1), L"X", plane.x);
      setNumber(*object->effects.at(1), L"Z", plane.z);
      setNumber(*object->effects.at(1), L"Y軸回転", plane.angle);
    }
  }

  void render(Render::RenderTaskType type) { renderFrame(*worker, 0, type); }

  // The frame against the CPU reference; also makes the pipelines.
  bool check(benchmark::State& state, Render::RenderTaskType type) {
    const FrameCheck::FramePixels frame(*renderFrameImage(*worker, 0, type));
    if (content == Content::Sphere && !model) {
      state.SkipWithError("the sphere's model did not load");
      return false;
    }
    return FrameCheck::check(state, frame, content == Content::Sphere ? sphereSamples() : planeSamples(),
                             FrameCheck::kHalfFrameTolerance);
  }

  // Pixels of a grid over the frame where the reference is the same 2
  // pixels around, so that no edge of a plane passes near them.
  std::vector<FrameCheck::Sample> planeSamples() const {
    const bool underCamera = content == Content::Planes;
    std::vector<FrameCheck::Sample> samples;
    for (std::int32_t y = 29; y < static_cast<std::int32_t>(kHeight); y += 90)
      for (std::int32_t x = 37; x < static_cast<std::int32_t>(kWidth); x += 120) {
        const FrameCheck::Rgba c = planesAt(x, y, underCamera);
        bool clear = true;
        for (const auto& [dx, dy] : {std::pair{-2, 0}, std::pair{2, 0}, std::pair{0, -2}, std::pair{0, 2}}) {
          const FrameCheck::Rgba n = planesAt(x + dx, y + dy, underCamera);
          clear = clear && n.r == c.r && n.g == c.g && n.b == c.b && n.a == c.a;
        }
        if (clear) samples.push_back({x, y, c});
      }
    return samples;
  }

  // The sphere's outline seen from the camera 1024 pixels away: a circle
  // of radius f R / sqrt(D^2 - R^2); inside it the part's colour (grey at
  // half without a material, drawn flat without lights).
  static std::vector<FrameCheck::Sample> sphereSamples() {
    const double radius = 100 * kSphereZoom;
    const double outline = 1024 * radius / std::sqrt(1024.0 * 1024 - radius * radius);
    const FrameCheck::Rgba grey{0.5, 0.5, 0.5, 1};
    std::vector<FrameCheck::Sample> samples;
    for (const double r : {0.0, 200.0, outline - 10, outline + 10, 700.0})
      for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4 + 0.3;
        const auto x = static_cast<std::int32_t>(std::lround(kWidth / 2.0 + r * std::cos(a)));
        const auto y = static_cast<std::int32_t>(std::lround(kHeight / 2.0 + r * std::sin(a)));
        if (x >= 0 && y >= 0 && x < static_cast<std::int32_t>(kWidth) && y < static_cast<std::int32_t>(kHeight))
          samples.push_back({x, y, r < outline ? grey : FrameCheck::Rgba{}});
      }
    return samples;
  }

  Content content;
  std::shared_ptr<Media::ModelBuffer> model;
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
  if (!frame.check(state, type)) return;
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
