// Object drawing called directly: the group's world matrix and projection,
// the camera's plain placement and the face-the-camera orientation, the
// script draw into an image with the alpha modes, and images of no size.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/builtin_effects.h"
#include "media/gpu_image.h"
#include "media_fixture.h"

namespace {

using Effect::Matrix4;
using Effect::OutputView;

class ObjectDrawingTest : public MediaTesting::MediaGpuTest {
 protected:
  static constexpr std::uint32_t kSize = 64;

  void SetUp() override {
    frame_.format = service().pixelFormat;
    frame_.createTexture2D(kSize, kSize);
    frame_.createRenderTargetView();
    const float clear[4] = {0, 0, 0, 0};
    context().clearRenderTargetView(*frame_.renderTargetView, clear);
    frame_.startCameraScope();  // each draw under the camera starts from an empty depth
    context_.frameTarget = &frame_;
  }

  static std::unique_ptr<Media::ResourceBuffer> white(std::uint32_t w, std::uint32_t h) {
    auto image = std::make_unique<Media::ResourceBuffer>(w, h);
    const float one[4] = {1, 1, 1, 1};
    image->clear(one);
    return image;
  }

  // Covered columns of the row (alpha above one half): first and count.
  std::pair<int, int> span(std::uint32_t row) {
    const auto p = pixels(*frame_.texture);
    int first = -1, count = 0;
    for (std::uint32_t x = 0; x < kSize; ++x) {
      if (p[(row * kSize + x) * 4 + 3] <= 0.5f) continue;
      if (first < 0) first = static_cast<int>(x);
      ++count;
    }
    return {first, count};
  }

  Media::RenderBuffer frame_;
  Render::RenderObject context_;
  Effect::VideoOutput drawing_;
};

TEST_F(ObjectDrawingTest, AGroupMovesAndProjectsItsObjects) {
  auto group = std::make_shared<Effect::GroupControl>();
  OutputView view;
  view.x = 4;
  group->world = Matrix4::translation(10, 0, 0);
  group->viewProjection = OutputView{}.getScreenMatrix(kSize, kSize);
  view.group = group;
  drawing_.drawObject(context_, frame_, *white(8, 8), view);
  // Local x 4, then the group's 10: centre 32 + 14.
  EXPECT_EQ(span(32), std::make_pair(42, 8));
}

TEST_F(ObjectDrawingTest, FacingTheCameraTurnsTheImageToTheLookDirection) {
  auto camera = std::make_shared<Effect::CameraControl>();
  camera->viewProjection = OutputView{}.getScreenMatrix(kSize, kSize);
  const float s = std::sqrt(0.5f);
  camera->look = {s, 0, s};
  OutputView view;
  view.camera = camera;
  struct Case {
    std::int32_t orientation;
    int width;
  };
  // 40 pixels wide; turned 45 degrees about y it shows about 40 cos 45.
  for (const Case& c : {Case{0, 40}, Case{3, 28}}) {
    SCOPED_TRACE(c.orientation);
    SetUp();
    context_.billboard = c.orientation;
    drawing_.drawObject(context_, frame_, *white(40, 8), view);
    EXPECT_NEAR(span(32).second, c.width, 1);
  }
}

TEST_F(ObjectDrawingTest, DrawingIntoAnImageWithAnAlphaModeReplacesItsPixels) {
  // The buffer holds half-transparent red; alpha_max (22) with a
  // half-transparent green source keeps the larger alpha.
  auto target = std::make_unique<Media::ResourceBuffer>(16, 16);
  const float red[4] = {0.5f, 0, 0, 0.5f};
  target->clear(red);
  auto source = std::make_unique<Media::ResourceBuffer>(16, 16);
  const float green[4] = {0, 0.25f, 0, 0.25f};
  source->clear(green);
  OutputView state;
  state.blend = 22;
  drawing_.drawToBuffer(state, *target, *source, nullptr);
  const auto p = pixels(*target->texture);
  // A = max(0.5, 0.25); C = (s + d) / its alpha = (0.5, 0.25, 0) / 0.75.
  const float want[4] = {0.5f / 0.75f * 0.5f, 0.25f / 0.75f * 0.5f, 0, 0.5f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(p[(8 * 16 + 8) * 4 + k], want[k], 2e-3f) << k;
}

TEST_F(ObjectDrawingTest, AnImageOfNoSizeDrawsNothing) {
  Media::ResourceBuffer empty;
  OutputView view;
  view.blend = 1;
  drawing_.drawObject(context_, frame_, empty, view);
  drawing_.drawObjectPlain(context_, frame_, empty, view);
  EXPECT_EQ(span(32).second, 0);
}

}  // namespace
