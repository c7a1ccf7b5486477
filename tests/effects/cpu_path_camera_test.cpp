// Scenes under a camera control on the CPU path beside the device: pictures
// in 3-D in front of one another, intersecting, translucent, with their
// back faces hidden, partly and wholly behind the eye, with a blend mode,
// lit and unlit. Both bodies leave the same frame and the same depth,
// transparency and normal images.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <tuple>

#include "edit/edit_service.h"
#include "effects/builtin_effects.h"
#include "cpu_path.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

constexpr std::int32_t kWidth = 80, kHeight = 60;

// A picture's place in the camera's world.
struct Placement {
  float x = 0, y = 0, z = 0;
  float rotationX = 0, rotationY = 0, rotationZ = 0;
  float alpha = 1;       // percent of opacity: 100 - 透明度
  std::int32_t blend = 0;
};

// What a camera scope leaves: the frame and the images of its merge.
struct Images {
  Picture frame;
  std::vector<float> depth, transparentDepth;
  Picture transparent, normal, normalTransparent;
};

class CpuPathCameraTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    resetScene(kWidth, kHeight);
  }

 public:  // for the cases' builders
  std::shared_ptr<Edit::Object> addPlaced(const Picture& picture, const Placement& at, std::int32_t layer) {
    auto object = addPicture(picture, layer);
    Effect::EffectBase& output = *object->effects.at(1);
    setNumber(output, L"X", at.x);
    setNumber(output, L"Y", at.y);
    setNumber(output, L"Z", at.z);
    setNumber(output, L"X軸回転", at.rotationX);
    setNumber(output, L"Y軸回転", at.rotationY);
    setNumber(output, L"Z軸回転", at.rotationZ);
    setNumber(output, L"透明度", 100 * (1 - at.alpha));
    if (at.blend != 0) setSelect(output, L"合成モード", at.blend);
    return object;
  }
  Effect::EffectBase& addFilter(const std::shared_ptr<Edit::Object>& object, const wchar_t* name) {
    Edit::UpdateSection section = edit().beginUpdate();
    object->effects.push_back(Effect::EffectService::Get()->createEffect(name));
    return *object->effects.back();
  }
  // A filter object holding the one effect.
  Effect::EffectBase& addEffectObject(const wchar_t* name, std::int32_t layer) {
    auto object = addPicture(solidPicture(1, 1, {0, 0, 0, 0}), layer);
    Edit::UpdateSection section = edit().beginUpdate();
    object->effects.clear();
    object->effects.push_back(Effect::EffectService::Get()->createEffect(name));
    return *object->effects.front();
  }

  Images renderImages() {
    auto done = std::make_shared<std::promise<Images>>();
    auto result = done->get_future();
    const std::int32_t w = width_, h = height_;
    worker().requestRenderingFrame(
        Render::RenderTaskType::Other, 0, [done, w, h](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
          Images images;
          images.frame = {w, h, pixels(*target.texture)};
          const auto picture = [&](const std::unique_ptr<Media::ResourceBuffer>& image) {
            return image ? Picture{w, h, pixels(*image->texture)} : Picture{};
          };
          if (target.depthBuffer) images.depth = pixels(*target.depthBuffer->texture);
          if (target.transparentDepthBuffer) images.transparentDepth = pixels(*target.transparentDepthBuffer->texture);
          images.transparent = picture(target.transparentBuffer);
          images.normal = picture(target.normalBuffer);
          images.normalTransparent = picture(target.normalTransparentBuffer);
          done->set_value(std::move(images));
        });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "no frame";
      return {};
    }
    return result.get();
  }
};

// Distances agree to a part in 10^4 (the device interpolates the depth in
// single precision); "nothing yet" (1e10) is the same on both.
void expectDepths(const std::vector<float>& cpu, const std::vector<float>& gpu, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(cpu.size(), gpu.size());
  int misses = 0;
  for (std::size_t i = 0; i < cpu.size(); ++i) {
    if (std::fabs(cpu[i] - gpu[i]) <= 1e-4f * std::fabs(gpu[i])) continue;
    if (++misses <= 8)
      ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << ": " << cpu[i] << " vs " << gpu[i];
  }
  EXPECT_EQ(misses, 0);
}

void expectImages(const Images& cpu, const Images& gpu) {
  {
    SCOPED_TRACE("frame");
    expectBodies(cpu.frame, gpu.frame);
  }
  expectDepths(cpu.depth, gpu.depth, "depth");
  expectDepths(cpu.transparentDepth, gpu.transparentDepth, "transparent depth");
  for (const auto& [name, a, b] : {std::tuple{"transparent", &cpu.transparent, &gpu.transparent},
                                   std::tuple{"normals", &cpu.normal, &gpu.normal},
                                   std::tuple{"transparent normals", &cpu.normalTransparent, &gpu.normalTransparent}}) {
    SCOPED_TRACE(name);
    expectBodies(*a, *b);
  }
}

// A picture with sharp features everywhere: checks of two colours, a
// translucent column and a transparent corner.
Picture pattern(std::int32_t width, std::int32_t height, const Rgba4& one, const Rgba4& other) {
  return makePicture(width, height, [&](std::int32_t x, std::int32_t y) {
    if (x < 3 && y < 3) return Rgba4{0, 0, 0, 0};
    Rgba4 c = (x / 4 + y / 4) % 2 ? one : other;
    if (x == width / 2) {
      for (float& v : c) v *= 0.5f;
    }
    return c;
  });
}

struct Case {
  const char* name;
  std::vector<const char*> shaders;  // each runs on the CPU, then on the device
  std::function<void(CpuPathCameraTest&)> build;
};

TEST_F(CpuPathCameraTest, ScenesUnderACameraGiveTheShadersImages) {
  const Picture red = pattern(40, 30, {0.9f, 0.1f, 0.1f, 1}, {0.6f, 0.3f, 0, 1});
  const Picture blue = pattern(36, 28, {0, 0.2f, 0.8f, 1}, {0.2f, 0.5f, 0.7f, 1});
  const char* kDepth = "object_uv_depth";
  const char* kLit = "object_uv_lighting";
  const char* kComposite = "transparent_composite";
  const auto directional = [](CpuPathCameraTest& t, std::int32_t layer) {
    Effect::EffectBase& light = t.addEffectObject(Effect::CameraLight::kName, layer);
    setNumber(light, L"緯度", 25);
    setNumber(light, L"経度", -30);
    setNumber(light, L"明るさ", 80);
  };
  // The shaders' footprint takes one sample below a footprint of 1.05 texels
  // and a grid above, whose size steps at 1 and 3: a picture at z = 0 faces
  // the default camera at exactly one texel per pixel, where two bodies a
  // rounding apart choose differently. So the pictures stand nearer (a
  // footprint below 0.95) or far off (about 2.5).
  const std::vector<Case> cases = {
      {"a turned picture in front of another", {kDepth, kComposite},
       [&](CpuPathCameraTest& t) {
         t.addPlaced(red, {4, -2, -400, 15, 25, 10}, 1);
         t.addPlaced(blue, {-6, 3, 1500, 0, -10, 0}, 2);
       }},
      {"intersecting planes", {kDepth},
       [&](CpuPathCameraTest& t) {
         t.addPlaced(red, {0, 0, -300, 0, 0, 0}, 1);
         t.addPlaced(blue, {2, 0, -300, 0, 40, 0}, 2);
         t.addPlaced(red, {0, 1, -300, 70, 0, 5}, 3);
       }},
      {"a translucent picture before an opaque one and one hidden", {kDepth, kComposite},
       [&](CpuPathCameraTest& t) {
         t.addPlaced(red, {-8, 0, -100, 0, 0, 0}, 1);
         t.addPlaced(blue, {6, 2, -300, 0, 20, 0, 0.45f}, 2);
         t.addPlaced(blue, {-8, 0, -60, 0, 0, 30}, 3);
         t.addPlaced(red, {10, -4, -350, 0, -25, 0, 0.6f}, 4);
       }},
      {"a picture added over the frame", {kDepth},
       [&](CpuPathCameraTest& t) {
         t.addPlaced(blue, {0, 0, -150, 0, 0, 0}, 1);
         t.addPlaced(red, {5, 3, -400, 0, 30, 20, 0.8f, 1}, 2);
       }},
      {"back faces hidden and shown", {kDepth},
       [&](CpuPathCameraTest& t) {
         auto hidden = t.addPlaced(red, {-10, 0, -300, 0, 180, 0}, 1);
         dynamic_cast<Effect::CameraOption&>(t.addFilter(hidden, Effect::CameraOption::kName)).hideBackFaces.value =
             true;
         t.addPlaced(blue, {10, 0, -300, 0, 160, 0}, 2);
       }},
      {"a picture through the eye's plane and one behind the eye", {kDepth},
       [&](CpuPathCameraTest& t) {
         // 2400 wide, turned almost edge on: its near end passes behind the
         // eye (at z = -1024), its far end shows.
         const Picture wide = pattern(2400, 40, {0.9f, 0.8f, 0.1f, 1}, {0.1f, 0.7f, 0.3f, 1});
         t.addPlaced(wide, {-40, 0, 0, 0, 88, 0}, 1);
         t.addPlaced(red, {0, 0, -1500, 0, 10, 0}, 2);
         t.addPlaced(blue, {0, 0, -300, 0, 0, 0}, 3);
       }},
      {"lit: a directional and an ambient light on turned pictures", {kLit, "lighting_pass", kComposite},
       [&](CpuPathCameraTest& t) {
         directional(t, 1);
         setNumber(t.addEffectObject(Effect::CameraLightAmbient::kName, 2), L"明るさ", 30);
         auto shiny = t.addPlaced(red, {4, -2, -400, 15, 25, 10}, 3);
         setNumber(t.addFilter(shiny, Effect::MaterialSetting::kName), L"光沢度", 90);
         t.addPlaced(blue, {-6, 3, 1500, 0, -10, 0}, 4);
         t.addPlaced(red, {0, 8, -350, 0, 30, 0, 0.5f}, 5);
       }},
      {"lit: a back face and intersecting planes", {kLit, "lighting_pass"},
       [&](CpuPathCameraTest& t) {
         directional(t, 1);
         t.addPlaced(red, {0, 0, -300, 0, 200, 0}, 2);
         t.addPlaced(blue, {2, 0, -300, 0, 40, 0}, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene(kWidth, kHeight);
    addControl(Effect::CameraControl::kName, 0);
    c.build(*this);
    Platform::Gpu::Context& context = *Media::Direct3DService::Get()->context;
    const auto [cpu, gpu] = bothBodies(c.shaders.front(), [&] {
      auto images = renderImages();
      return std::pair{std::move(images), context.passCounts()};
    });
    using Counts = std::map<std::string, Platform::Gpu::Context::PassCount>;
    const auto count = [](const Counts& counts, const char* shader) {
      const auto found = counts.find(shader);
      return found == counts.end() ? Platform::Gpu::Context::PassCount{} : found->second;
    };
    for (const char* shader : c.shaders) {
      EXPECT_GT(count(cpu.second, shader).host, 0u) << shader;
      EXPECT_EQ(count(cpu.second, shader).device, 0u) << shader;
      EXPECT_GT(count(gpu.second, shader).device, 0u) << shader;
    }
    expectImages(cpu.first, gpu.first);
  }
}

}  // namespace
}  // namespace EffectsTesting
