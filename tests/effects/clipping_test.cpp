// Clipping by the upper object: what is drawn after clipping objects stays
// visible only inside their shapes, until the first ordinary object's layer
// has been drawn; a preview shows the clipping area in the mask colour.
#include <gtest/gtest.h>

#include "effects/builtin_effects.h"
#include "frame_fixture.h"

namespace EffectsTesting {
namespace {

using Colour = std::array<float, 4>;
constexpr Colour kBlue{0, 0, 1, 1};
constexpr Colour kRed{1, 0, 0, 1};
constexpr Colour kGreen{0, 1, 0, 1};
constexpr Colour kWhite{1, 1, 1, 1};

class ClippingTest : public FrameTest {
 protected:
  std::shared_ptr<Edit::Object> square(const Colour& colour, std::int32_t layer, double x, bool clipping) {
    auto object = addPicture(solidPicture(8, 8, colour), layer);
    setNumber(*object->effects.at(1), L"X", x);
    Edit::UpdateSection section = edit().beginUpdate();
    object->clipping = clipping;
    return object;
  }
  static Colour at(const Picture& frame, std::int32_t x, std::int32_t y) {
    const float* p = frame.at(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
};

// A 40 x 16 frame: squares at x = -12, 0 and 12 cover columns 4-11, 16-23
// and 28-35.
TEST_F(ClippingTest, TheFollowingObjectShowsOnlyInsideTheClippingShape) {
  resetScene(40, 16);
  addPicture(solidPicture(40, 16, kBlue), 0);
  square(kWhite, 1, -12, true);
  addPicture(solidPicture(40, 16, kRed), 2);
  square(kGreen, 3, 12, false);  // after the clipping scope
  const Picture frame = render();
  EXPECT_EQ(at(frame, 6, 8), kRed);
  EXPECT_EQ(at(frame, 18, 8), kBlue);
  EXPECT_EQ(at(frame, 30, 8), kGreen);
  EXPECT_EQ(at(frame, 38, 1), kBlue);
}

TEST_F(ClippingTest, ClippingObjectsInARowShareOneMask) {
  resetScene(40, 16);
  square(kWhite, 0, -12, true);
  square(kWhite, 1, 12, true);
  addPicture(solidPicture(40, 16, kRed), 2);
  const Picture frame = render();
  EXPECT_EQ(at(frame, 6, 8), kRed);
  EXPECT_EQ(at(frame, 30, 8), kRed);
  EXPECT_EQ(at(frame, 18, 8), (Colour{0, 0, 0, 0}));
}

TEST_F(ClippingTest, AClippingObjectWithABlendModeDrawsIntoTheMask) {
  // The mask holds alpha only: the copy that the blend mode reads is made
  // in the mask's own format.
  resetScene(40, 16);
  addPicture(solidPicture(40, 16, kBlue), 0);
  auto clip = square(kWhite, 1, -12, true);
  setSelect(*clip->effects.at(1), L"合成モード", 1);
  addPicture(solidPicture(40, 16, kRed), 2);
  const Picture frame = render();
  EXPECT_EQ(at(frame, 6, 8), kRed);
  EXPECT_EQ(at(frame, 18, 8), kBlue);
}

TEST_F(ClippingTest, APreviewShowsTheMaskColourAndFileOutputDoesNot) {
  resetScene(40, 16);
  addPicture(solidPicture(40, 16, kBlue), 0);
  square(kWhite, 1, -12, true);
  addPicture(solidPicture(40, 16, kRed), 2);
  worker().visibleClippingObject = 1;
  const float mask[4] = {0, 0.5f, 0, 0.5f};
  std::copy(mask, mask + 4, worker().clippingMaskColor);
  EXPECT_EQ(at(render(Render::RenderTaskType::Preview), 6, 8), (Colour{0.5f, 0.5f, 0, 1}));
  EXPECT_EQ(at(render(Render::RenderTaskType::Other), 6, 8), kRed);
  worker().visibleClippingObject = 0;
  EXPECT_EQ(at(render(Render::RenderTaskType::Preview), 6, 8), kRed);
}

}  // namespace
}  // namespace EffectsTesting
