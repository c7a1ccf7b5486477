// The blur and its shared routine on the software device against box
// passes computed here: output sizes and pixels in each edge mode, the
// radii an aspect leaves, the pixel and compute paths, the light blur's
// exponential round trip, and images that grow past the largest side.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/blur_filter.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

using Mode = Effect::BokashiFilter::BlurMode;
using Path = Effect::BokashiFilter::BlurPath;

Picture referenceLight(const Picture& p, std::int32_t rx, std::int32_t ry, Mode mode, float base) {
  return logDecoded(referenceBlur(expEncoded(p, base), rx, ry, mode), base);
}

class BlurTest : public FilterTest {
 protected:
  Effect::BokashiFilter& prototype() { return Effect::blurPrototype(); }
};

TEST_F(BlurTest, TheRoutineFollowsTheBoxPassesInEveryMode) {
  struct Case {
    Picture picture;
    std::int32_t range;
    float aspect;
    Mode mode;
    std::int32_t rx, ry;  // the radii the aspect leaves
  };
  const Case cases[] = {
      {onePixel(10, 10), 1, 0, Mode::Expand, 1, 1},           {onePixel(9, 7), 5, 0.5f, Mode::KeepTransparent, 5, 2},
      {checkerboard(8, 6), 5, -1, Mode::KeepClamp, 0, 5},      {colourEdge(8, 5), 3, 1, Mode::Expand, 3, 0},
      {marginRectangle(11, 9), 4, 0, Mode::KeepClamp, 4, 4},   {marginRectangle(11, 9), 7, -0.3f, Mode::Expand, 4, 7},
      {checkerboard(12, 10), 6, 0.84f, Mode::KeepTransparent, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.aspect << " mode " << static_cast<int>(c.mode));
    const Effect::BlurRadii radii = Effect::blurRadii(c.range, c.aspect);
    EXPECT_EQ(radii.x, c.rx);
    EXPECT_EQ(radii.y, c.ry);
    for (Path path : {Path::Pixel, Path::Compute}) {
      SCOPED_TRACE(path == Path::Pixel ? "pixel path" : "compute path");
      prototype().common->path = path;
      auto out = prototype().blur(upload(c.picture), c.range, c.aspect, c.mode);
      const std::int32_t grow = c.mode == Mode::Expand ? 2 : 0;
      EXPECT_EQ(out->width, static_cast<std::uint32_t>(c.picture.width + grow * c.rx));
      EXPECT_EQ(out->height, static_cast<std::uint32_t>(c.picture.height + grow * c.ry));
      expectPicture(read(*out), referenceBlur(c.picture, c.rx, c.ry, c.mode), 2e-3f);
    }
  }
}

TEST_F(BlurTest, ThePathFollowsTheRadiiAndBothPathsAgree) {
  EXPECT_FALSE(Effect::BokashiFilter::usesCompute(99 + 99, false));
  EXPECT_TRUE(Effect::BokashiFilter::usesCompute(100 + 100, false));
  EXPECT_FALSE(Effect::BokashiFilter::usesCompute(11 + 11, true));
  EXPECT_TRUE(Effect::BokashiFilter::usesCompute(12 + 12, true));
  const Picture picture = marginRectangle(24, 18);
  for (Mode mode : {Mode::Expand, Mode::KeepTransparent, Mode::KeepClamp}) {
    SCOPED_TRACE(static_cast<int>(mode));
    prototype().common->path = Path::Automatic;
    const Picture automatic = read(*prototype().blur(upload(picture), 100, 0, mode));
    prototype().common->path = Path::Pixel;
    const Picture pixel = read(*prototype().blur(upload(picture), 100, 0, mode));
    expectPicture(automatic, pixel, 1e-3f);
    expectPicture(pixel, referenceBlur(picture, 100, 100, mode), 1e-3f);
  }
}

TEST_F(BlurTest, ExpandOnceGrowsByTheRadiusOnEverySide) {
  auto& blur = prototype();
  const Picture picture = onePixel(7, 5);
  auto same = upload(picture);
  const Media::ResourceBuffer* original = same.get();
  EXPECT_EQ(blur.blurExpandOnce(std::move(same), 0).get(), original);
  for (Path path : {Path::Pixel, Path::Compute}) {
    blur.common->path = path;
    const Picture expected = boxPass(boxPass(picture, true, 3, -6, 6, 0), false, 3, -6, 6, 0);
    expectPicture(read(*blur.blurExpandOnce(upload(picture), 3)), expected, 1e-3f);
  }
}

TEST_F(BlurTest, KeptEdgesRepeatOrFade) {
  auto& blur = prototype();
  // A one-pixel-wide column is left alone by clamped horizontal passes.
  const Picture column = makePicture(1, 6, [](std::int32_t, std::int32_t y) {
    return Rgba4{0.1f * y, 0.2f, 0.3f, 1};
  });
  expectPicture(read(*blur.blur(upload(column), 4, 1, Mode::KeepClamp)), column, 1e-3f);
  // An opaque image fades towards its borders when the outside is
  // transparent, and stays opaque when the edges repeat.
  const Picture solid = solidPicture(9, 9, {0.5f, 0.5f, 0.5f, 1});
  const Picture faded = read(*blur.blur(upload(solid), 2, 0, Mode::KeepTransparent));
  EXPECT_LT(faded.at(0, 0)[3], 0.6f);
  EXPECT_NEAR(faded.at(4, 4)[3], 1, 1e-3);
  expectPicture(read(*blur.blur(upload(solid), 2, 0, Mode::KeepClamp)), solid, 1e-3f);
}

TEST_F(BlurTest, AnImageGrownPastTheLargestSideIsCutAndStaysInside) {
  // 16380 + 2 x 5 would be 16390 wide: the image is cut to 16384 about its
  // middle, 3 columns left out on the left, and both paths keep to it. (No
  // dot lies within the blur's reach of an edge, where a pass reads what
  // the cut of the one before left out.)
  const Picture wide = makePicture(16380, 2, [](std::int32_t x, std::int32_t) {
    return x % 97 == 50 ? Rgba4{1, 1, 1, 1} : Rgba4{0, 0, 0, 0};
  });
  Picture expected = referenceBlur(wide, 5, 0, Mode::Expand);
  Picture cut = makePicture(16384, 2, [&](std::int32_t x, std::int32_t y) { return texelOf(expected, x + 3, y); });
  for (Path path : {Path::Pixel, Path::Compute}) {
    prototype().common->path = path;
    auto out = prototype().blur(upload(wide), 5, 1, Mode::Expand);
    EXPECT_EQ(out->width, 16384u);
    expectPicture(read(*out), cut, 1e-3f);
  }
}

TEST_F(BlurTest, TheFilterReadsItsItems) {
  auto blur = make<Effect::BokashiFilter>();
  const Picture picture = marginRectangle(10, 8);
  // Range 0: the very same image, whatever the other items say.
  blur->range.setValue(0, 0);
  blur->aspect.setValue(50, 0);
  blur->light.setValue(0.4, 0);
  auto image = upload(picture);
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(blur->filterVideo(context_, std::move(image)).get(), original);

  struct Case {
    double range, aspect, light;
    bool fixed;
    std::int32_t rx, ry;
    Mode mode;
  };
  for (const Case& c : {Case{3, 0, 0.4, false, 3, 3, Mode::Expand}, Case{4, 50, 0, true, 4, 2, Mode::KeepClamp},
                        Case{3, -40, 0.5, false, 1, 3, Mode::Expand}, Case{0, 0, 12, true, 0, 0, Mode::KeepClamp},
                        Case{2, 0, 60, true, 2, 2, Mode::KeepClamp}}) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.aspect << " " << c.light << " " << c.fixed);
    blur->range.setValue(c.range, 0);
    blur->aspect.setValue(c.aspect, 0);
    blur->light.setValue(c.light, 0);
    blur->fixedSize.value = c.fixed;
    const Picture out = read(*blur->filterVideo(context_, upload(picture)));
    const std::int32_t strength = static_cast<std::int32_t>(std::lround(c.light));
    if (strength == 0) {
      expectPicture(out, referenceBlur(picture, c.rx, c.ry, c.mode), 2e-3f);
    } else {
      // Bright values are stored at half precision: compare in the
      // exponential space's own resolution.
      expectPicture(out, referenceLight(picture, c.rx, c.ry, c.mode, static_cast<float>(strength) * 0.15f + 1),
                    1e-2f);
    }
  }
}

// Each pass stores its image in the working format; a long chain of them
// must not drift from the box passes computed in full precision. A white
// square is separable: the reference is one blurred line times another.
TEST_F(BlurTest, ALongChainDoesNotDrift) {
  constexpr std::int32_t kSide = 48;
  constexpr int kBlurs = 40;
  auto blur = make<Effect::BokashiFilter>();
  auto image = upload(solidPicture(kSide, kSide, {1, 1, 1, 1}));
  Picture line = solidPicture(kSide, 1, {1, 1, 1, 1});
  for (int i = 0; i < kBlurs; ++i) {
    image = blur->filterVideo(context_, std::move(image));
    line = referenceBlur(line, 5, 0, Mode::Expand);
  }
  const Picture expected = makePicture(line.width, line.width, [&](std::int32_t x, std::int32_t y) {
    const float a = line.at(x, 0)[3] * line.at(y, 0)[3];
    return Rgba4{a, a, a, a};
  });
  expectPicture(read(*image), expected, 2e-3f);
}

}  // namespace
}  // namespace EffectsTesting
