// The crop, the line and fan clips and the mask on the software device
// against CPU references of their alpha formulas, and the straight and
// clock wipes of the transition masks drawn through the clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effect/neighbours.h"
#include "effect/temp_buffer_map.h"
#include "effects/blur_filter.h"
#include "effects/clip_filters.h"
#include "effects/transition_services.h"
#include "filter_fixture.h"
#include "media/media_services.h"

namespace EffectsTesting {
namespace {

constexpr float kDegree = 0.017453292f;

Picture referenceFan(const Picture& in, float a, float r, float cx, float cy, std::int32_t blur, bool centred) {
  if (centred) {
    if (r < 0) a += 180;
    a -= r / 2;
  }
  if (r < 0) a += r, r = -r;
  if (r <= 0) return in;
  if (r >= 360) return multiplied(in, 0, 0, [](float, float) { return 0.0f; });
  const auto dot = [](float px, float py, float degrees) {
    return -std::sin(degrees * kDegree) * px + std::cos(degrees * kDegree) * py;
  };
  const float range = static_cast<float>(blur + 1) * 0.5f;
  const float limit = (std::max(0.0f, 90 - std::fabs(r - 180)) / 45 + std::sin(r / 2 * kDegree) * 0.5f + 1) * range;
  return multiplied(in, cx, cy, [&](float px, float py) {
    const float dS = dot(px, py, a), dE = dot(px, py, a + r + 180), dL = dot(px, py, a + r / 2 - 90);
    if (r < 180) return 1 - smooth((range - std::max(dS, dE)) / (2 * range)) * smooth((limit - dL) / limit);
    return smooth((std::min(dS, dE) + range) / (2 * range)) * smooth((dL + limit) / limit);
  });
}

Picture opaque(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [](std::int32_t x, std::int32_t y) {
    return Rgba4{0.1f + 0.02f * x, 0.5f, 0.9f - 0.03f * y, 1};
  });
}

class ClipFiltersTest : public DrawingFilterTest {};

TEST_F(ClipFiltersTest, CropCutsTheEdgesAndKeepsWhatStaysInPlace) {
  auto clip = make<Effect::ClipFilter>();
  const Picture picture = opaque(20, 12);
  auto image = upload(picture);
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(clip->filterVideo(context_, std::move(image)).get(), original);
  struct Case {
    double top, bottom, left, right;
    bool recenter;
    float cx, cy;
  };
  for (const Case& c : {Case{0, 0, 10, 0, false, -5, 0}, Case{0, 0, 10, 0, true, 0, 0},
                        Case{3, 1, 2, 5, false, 1.5f, -1}, Case{5.5, 0, 0, 0, false, 0, -3}}) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.left << " " << c.right);
    clip->top.setValue(c.top, 0), clip->bottom.setValue(c.bottom, 0);
    clip->left.setValue(c.left, 0), clip->right.setValue(c.right, 0);
    clip->recenter.value = c.recenter;
    Render::RenderObject context;
    const Picture out = read(*clip->filterVideo(context, upload(picture)));
    const auto t = static_cast<std::int32_t>(std::lround(c.top)), l = static_cast<std::int32_t>(c.left);
    expectPicture(out, makePicture(20 - l - static_cast<std::int32_t>(c.right), 12 - t - static_cast<std::int32_t>(c.bottom),
                                   [&](std::int32_t x, std::int32_t y) { return texelOf(picture, x + l, y + t); }),
                  1e-3f);
    EXPECT_EQ(context.cx, c.cx);
    EXPECT_EQ(context.cy, c.cy);
  }
  // Nothing left: no image, and the object is not drawn.
  clip->top.setValue(0, 0), clip->bottom.setValue(0, 0), clip->left.setValue(8, 0), clip->right.setValue(12, 0);
  EXPECT_EQ(clip->filterVideo(context_, upload(picture)), nullptr);
  clip->left.setValue(0, 0), clip->right.setValue(0, 0), clip->top.setValue(12, 0);
  EXPECT_EQ(clip->filterVideo(context_, upload(picture)), nullptr);
}

TEST_F(ClipFiltersTest, LineClipKeepsTheSideTheAngleTurnsTo) {
  auto clip = make<Effect::LineClipFilter>();
  const Picture picture = opaque(24, 16);
  struct Case {
    double angle, width, cx, cy, blur;
  };
  for (const Case& c : {Case{0, 0, 0, 0, 1}, Case{90, 0, 0, 0, 0}, Case{-90, 0, 3, 0, 2}, Case{30, 0, 2.5, -1, 4},
                        Case{0, 8, 0, 2, 1}, Case{45, -20, 0, 0, 0}, Case{-10, -6, 1, 1, 3}}) {
    SCOPED_TRACE(testing::Message() << c.angle << " " << c.width << " " << c.blur);
    clip->angle.setValue(c.angle, 0), clip->width.setValue(c.width, 0), clip->blur.setValue(c.blur, 0);
    clip->centerX.setValue(c.cx, 0), clip->centerY.setValue(c.cy, 0);
    const Picture out = read(*clip->filterVideo(context_, upload(picture)));
    expectPicture(out, referenceLine(picture, static_cast<float>(c.angle), static_cast<std::int32_t>(c.width),
                                     static_cast<float>(c.cx), static_cast<float>(c.cy),
                                     static_cast<std::int32_t>(c.blur)),
                  2e-3f);
  }
  // At 90 degrees the right half stays; a band of -20 cuts a gap.
  clip->angle.setValue(90, 0), clip->width.setValue(0, 0), clip->blur.setValue(0, 0);
  clip->centerX.setValue(0, 0), clip->centerY.setValue(0, 0);
  const Picture right = read(*clip->filterVideo(context_, upload(picture)));
  EXPECT_EQ(right.at(2, 8)[3], 0);
  EXPECT_EQ(right.at(21, 8)[3], 1);
  clip->angle.setValue(0, 0), clip->width.setValue(-20, 0);
  const Picture gap = read(*clip->filterVideo(context_, upload(opaque(8, 40))));
  EXPECT_EQ(gap.at(4, 20)[3], 0);
  EXPECT_EQ(gap.at(4, 29)[3], 0);
  EXPECT_EQ(gap.at(4, 31)[3], 1);
}

TEST_F(ClipFiltersTest, FanClipRemovesTheSectorFromTheBaseAngle) {
  auto clip = make<Effect::AngleClipFilter>();
  const Picture picture = opaque(20, 20);
  struct Case {
    double base, range, cx, cy, blur;
    bool centred;
  };
  for (const Case& c : {Case{0, 90, 0, 0, 1, false}, Case{30, 120, 2, -3, 4, false}, Case{0, 180, 0, 0, 1, false},
                        Case{45, 270, 0, 0, 0, false}, Case{90, -60, 1, 1, 2, false}, Case{0, 90, 0, 0, 1, true},
                        Case{0, -90, 0, 0, 1, true}, Case{10, 0, 0, 0, 1, false}, Case{0, 360, 0, 0, 1, false},
                        Case{0, -360, 0, 0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.range << " " << c.centred);
    clip->baseAngle.setValue(c.base, 0), clip->rangeAngle.setValue(c.range, 0), clip->blur.setValue(c.blur, 0);
    clip->centerX.setValue(c.cx, 0), clip->centerY.setValue(c.cy, 0);
    clip->centerOnBase.value = c.centred;
    const Picture out = read(*clip->filterVideo(context_, upload(picture)));
    expectPicture(out, referenceFan(picture, static_cast<float>(c.base), static_cast<float>(c.range),
                                    static_cast<float>(c.cx), static_cast<float>(c.cy),
                                    static_cast<std::int32_t>(c.blur), c.centred),
                  2e-3f);
  }
  // Base 0 and range 90 take away the upper-left quarter.
  clip->baseAngle.setValue(0, 0), clip->rangeAngle.setValue(90, 0), clip->blur.setValue(0, 0);
  clip->centerX.setValue(0, 0), clip->centerY.setValue(0, 0), clip->centerOnBase.value = false;
  const Picture quarter = read(*clip->filterVideo(context_, upload(picture)));
  EXPECT_EQ(quarter.at(3, 3)[3], 0);
  EXPECT_EQ(quarter.at(16, 3)[3], 1);
  EXPECT_EQ(quarter.at(3, 16)[3], 1);
  EXPECT_EQ(quarter.at(16, 16)[3], 1);
}

class MaskFilterTest : public ClipFiltersTest {
 protected:
  void SetUp() override {
    ClipFiltersTest::SetUp();
    masks_.emplace(context_);
  }
  void TearDown() override {
    masks_.reset();
    ClipFiltersTest::TearDown();
  }
  // The mask "*m": a picture with the given luminance steps.
  void useMask(const Picture& mask) { masks_->use("m", upload(mask)); }
  std::optional<BufferMasks> masks_;
};

// The image times the mask's luminance at the turned and scaled place.
Picture referenceMask(const Picture& in, const Picture& mask, float x, float y, float degrees, float b, float c,
                      bool invert) {
  const float s = std::sin(degrees * 3.14159265f / 180), k = std::cos(degrees * 3.14159265f / 180);
  return multiplied(in, x, y, [&](float px, float py) {
    const Rgba4 m = bilinear(mask, (k * px + s * py) / b + 0.5f, (-s * px + k * py) / c + 0.5f, false);
    const float l = 0.299f * m[0] + 0.587f * m[1] + 0.114f * m[2];
    return invert ? 1 - l : l;
  });
}

TEST_F(MaskFilterTest, MaskMultipliesByTheLuminanceOfTheTurnedMask) {
  auto filter = make<Effect::MaskFilter>();
  const Picture picture = opaque(24, 18);
  const Picture mask = makePicture(4, 2, [](std::int32_t x, std::int32_t y) {
    const float l = 0.25f * static_cast<float>(x + 1) * (y ? 0.5f : 1.0f);
    return Rgba4{l, l, l, 1};
  });
  useMask(mask);
  filter->mask.setFilePath(L"*m");
  struct Case {
    double size, aspect, rotation, x, y;
    bool invert, fit;
    float b, c;
  };
  for (const Case& c : {Case{16, 0, 0, 0, 0, false, false, 16, 8}, Case{12, 50, 30, 2, -1, true, false, 6, 6},
                        Case{20, -25, -90, 0, 3, false, false, 20, 7.5f}, Case{8, 100, 0, 0, 0, false, true, 24, 18}}) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.aspect << " " << c.rotation << " " << c.invert);
    filter->size.setValue(c.size, 0), filter->aspect.setValue(c.aspect, 0), filter->rotation.setValue(c.rotation, 0);
    filter->x.setValue(c.x, 0), filter->y.setValue(c.y, 0);
    filter->invert.value = c.invert, filter->fitToImage.value = c.fit;
    const Picture out = read(*filter->filterVideo(context_, upload(picture)));
    expectPicture(out, referenceMask(picture, mask, static_cast<float>(c.x), static_cast<float>(c.y),
                                     static_cast<float>(c.rotation), c.b, c.c, c.invert),
                  3e-3f);
  }
  // A blurred mask grows by the blur and keeps its scale.
  filter->size.setValue(16, 0), filter->aspect.setValue(0, 0), filter->rotation.setValue(0, 0);
  filter->x.setValue(0, 0), filter->y.setValue(0, 0), filter->invert.value = false, filter->fitToImage.value = false;
  filter->blur.setValue(2, 0);
  const Picture blurred = read(*Effect::blurPrototype().blur(upload(mask), 2, 0, Effect::BokashiFilter::BlurMode::Expand));
  expectPicture(read(*filter->filterVideo(context_, upload(picture))),
                referenceMask(picture, blurred, 0, 0, 0, 32, 24, false), 3e-3f);
}

TEST_F(MaskFilterTest, EmptyOrMissingMasks) {
  auto filter = make<Effect::MaskFilter>();
  const Picture picture = opaque(10, 8);
  const Picture none = multiplied(picture, 0, 0, [](float, float) { return 0.0f; });
  useMask(solidPicture(2, 2, {1, 1, 1, 1}));
  filter->mask.setFilePath(L"*m");
  struct Case {
    double size, aspect;
    bool invert;
    bool empty;
  };
  // An empty mask clears the image, or leaves it when inverted.
  for (const Case& c : {Case{0, 0, false, true}, Case{0, 0, true, false}, Case{10, 100, false, true},
                        Case{10, -100, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.aspect << " " << c.invert);
    filter->size.setValue(c.size, 0), filter->aspect.setValue(c.aspect, 0), filter->invert.value = c.invert;
    expectPicture(read(*filter->filterVideo(context_, upload(picture))), c.empty ? none : picture, 1e-3f);
  }
  // A buffer or file that is not there leaves the image as it is.
  filter->size.setValue(10, 0), filter->aspect.setValue(0, 0), filter->invert.value = false;
  for (const wchar_t* path : {L"*nothing", L"/nowhere/mask.png"}) {
    filter->mask.setFilePath(path);
    expectPicture(read(*filter->filterVideo(context_, upload(picture))), picture, 1e-3f);
  }
}

TEST_F(ClipFiltersTest, StraightAndClockWipesDrawThroughTheClips) {
  System::Installer installed(Media::neighbours().transitions, Effect::transitionServices());
  const Resource::TransitionList& transitions = *drawing().transitions;
  const auto alphaAt = [](const Picture& p, std::int32_t x, std::int32_t y) { return p.at(x, y)[3]; };
  // The clock: nothing at 0, everything at 1, the right half at 0.5.
  const Picture clock0 = read(*transitions.item(2).createImage(16, 16, 0, 0, false));
  const Picture clock1 = read(*transitions.item(2).createImage(16, 16, 1, 0, false));
  const Picture clockHalf = read(*transitions.item(2).createImage(16, 16, 0.5f, 0, false));
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(alphaAt(clock0, x, y), 0);
      ASSERT_EQ(alphaAt(clock1, x, y), 1);
    }
  EXPECT_EQ(alphaAt(clockHalf, 12, 4), 1);
  EXPECT_EQ(alphaAt(clockHalf, 3, 4), 0);
  // The horizontal wipe at 0.5 is opaque on its left half.
  const Picture horizontal = read(*transitions.item(3).createImage(20, 10, 0.5f, 0, false));
  EXPECT_EQ(alphaAt(horizontal, 3, 5), 1);
  EXPECT_EQ(alphaAt(horizontal, 16, 5), 0);
  // The vertical one at 0.25 on its top quarter.
  const Picture vertical = read(*transitions.item(4).createImage(10, 20, 0.25f, 0, false));
  EXPECT_EQ(alphaAt(vertical, 5, 2), 1);
  EXPECT_EQ(alphaAt(vertical, 5, 8), 0);
}

}  // namespace
}  // namespace EffectsTesting
