// The CPU bodies of the grid passes beside their shaders: the resize
// filter shrinking, growing and without interpolation, the mosaic's
// averaging shrinks, and the light bloom's box sums along both axes, on
// images with sharp features.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/builtin_effects.h"
#include "effects/builtin_list.h"
#include "effects/distortion_filters.h"
#include "effects/filter_passes.h"
#include "effects/mosaic_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

constexpr float kTolerance = kBodiesTolerance;

class CpuPathResamplingTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    useRegistry(&Effect::builtinEffects);
  }
};

TEST_F(CpuPathResamplingTest, GridPassesGiveTheirShadersImages) {
  const std::pair<const char*, Picture> pictures[] = {
      {"one pixel", onePixel(37, 23)}, {"edge", colourEdge(19, 30)}, {"margins", marginRectangle(41, 17)}};
  struct Case {
    const char* name;
    const char* shader;
    std::function<std::unique_ptr<Media::ResourceBuffer>(std::unique_ptr<Media::ResourceBuffer>)> pass;
  };
  std::vector<Case> cases;
  struct Resize {
    double zoom, x, y;
    bool nearest;
  };
  for (const Resize r : {Resize{37, 100, 100, false}, Resize{250, 100, 100, false}, Resize{100, 160, 30, false},
                         Resize{100, 15, 300, false}, Resize{170, 100, 60, true}}) {
    cases.push_back({"resize", r.nearest ? "sample_uv" : "resize", [this, r](auto image) {
                       auto resize = make<Effect::ResizeFilter>();
                       setNumber(*resize, L"拡大率", r.zoom), setNumber(*resize, L"X", r.x);
                       setNumber(*resize, L"Y", r.y);
                       resize->nearest.value = r.nearest;
                       return resize->filterVideo(context_, std::move(image));
                     }});
  }
  for (double size : {4.0, 9.0}) {
    cases.push_back({"mosaic", "shrink_horizontal", [this, size](auto image) {
                       auto mosaic = make<Effect::MosaicFilter>();
                       setNumber(*mosaic, L"サイズ", size);
                       return mosaic->filterVideo(context_, std::move(image));
                     }});
  }
  // The test's own: a shader must not outlive the device service.
  Media::PixelShader pass;
  for (const char* shader : {"box_sum_horizontal", "box_sum_vertical"}) {
    for (std::int32_t range : {0, 2, 9, 50}) {
      cases.push_back({"box sum", shader, [&pass, shader, range](auto image) {
                         Effect::Passes::load(pass, shader);
                         const struct {
                           std::int32_t range;
                           float divive;
                         } constant{range, 1.0f / static_cast<float>(2 * range + 1)};
                         return Effect::Passes::drawNew(pass, *image, image->width, image->height,
                                                        &Effect::Passes::constant16(constant));
                       }});
    }
  }
  for (const auto& [name, picture] : pictures) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name << " " << c.name << " " << c.shader << " case " << (&c - cases.data()));
      const auto [cpu, gpu] = bothBodies(c.shader, [&] { return read(*c.pass(upload(picture))); });
      expectPicture(cpu, gpu, kTolerance);
    }
  }
}

}  // namespace
}  // namespace EffectsTesting
