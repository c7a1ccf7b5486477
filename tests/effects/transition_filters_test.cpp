// The fade and wipe timing over an object's first and last seconds, the
// wipe through the transition masks (inverted while fading in or out as
// chosen), and the deinterlace against a CPU reference of its three modes.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/object_time.h"
#include "effects/transition_filters.h"
#include "effects/transition_services.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

class TransitionFiltersTest : public DrawingFilterTest {
 protected:
  void SetUp() override {
    DrawingFilterTest::SetUp();
    installed_.install(Media::neighbours().transitions, Effect::transitionServices());
    context_.scene = std::make_shared<Effect::SceneTiming>();  // 30 frames per second
    context_.object = std::make_shared<Effect::ObjectTiming>();
  }
  void TearDown() override {
    installed_.remove();
    DrawingFilterTest::TearDown();
  }
  void at(double frame, std::int32_t end) {
    context_.object->end = end;
    context_.frame = static_cast<std::int32_t>(frame);
    context_.framePosition = frame;
  }

 private:
  System::Installer installed_;
};

TEST_F(TransitionFiltersTest, FadeFactorTakesTheLowerOfInAndOut) {
  struct Case {
    double frame;
    std::int32_t end, offset;
    double in, out, t;
    bool fadingOut;
  };
  for (const Case& c :
       {Case{0, 29, 0, 0.5, 0.5, 0, false}, Case{5, 29, 0, 0.5, 0.5, 1.0 / 3, false},
        Case{15, 59, 0, 0.5, 0.5, 1, false}, Case{7.5, 29, 0, 0.5, 0.5, 0.5, false},
        Case{20, 29, 0, 0.5, 0.5, 0.6, true}, Case{29, 29, 0, 0.5, 0.5, 0, true}, Case{3, 10, 0, 0.5, 0.5, 0.2, true},
        Case{6, 10, 0, 0.5, 0.5, 4.0 / 15, true}, Case{0, 10, 0, 0, 0, 1, false}, Case{9, 29, 3, 0.5, 0, 0.4, false}}) {
    SCOPED_TRACE(testing::Message() << c.frame << " of " << c.end << " offset " << c.offset);
    at(c.frame, c.end);
    context_.frameOffset = c.offset;
    const Effect::FadeFactor f = Effect::fadeFactor(context_, c.in, c.out);
    EXPECT_NEAR(f.t, c.t, 1e-9);
    EXPECT_EQ(f.fadingOut, c.fadingOut);
  }
}

TEST_F(TransitionFiltersTest, FadeScalesTheObjectsAlphaOnly) {
  auto fade = make<Effect::FadeFilter>();
  at(6, 29);
  context_.alpha = 0.5f;
  auto image = upload(solidPicture(4, 4, {1, 1, 1, 1}));
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(fade->filterVideo(context_, std::move(image)).get(), original);
  EXPECT_FLOAT_EQ(context_.alpha, 0.5f * 0.4f);
}

TEST_F(TransitionFiltersTest, WipeShowsTheImageThroughTheMask) {
  auto wipe = make<Effect::WipeFilter>();
  const Picture picture = colourEdge(24, 16);
  const Resource::TransitionList& transitions = *drawing().transitions;
  wipe->reverseIn.value = true;
  wipe->blur.setValue(1, 0);
  struct Case {
    double frame;
    std::int32_t end, type;
    float progress;
    bool inverted;
  };
  // Frame 6 fades in (t 0.4; inverted, progress 0.6), frame 20 fades out
  // (t 0.6, not inverted), frame 3 fades in (t 0.2; inverted, 0.8). On an
  // object of 11 frames frame 3 is also within the fade-out, whose choice
  // rules though the fade-in gives the lower t.
  for (const Case& c : {Case{6, 29, 0, 0.6f, true}, Case{20, 29, 5, 0.6f, false}, Case{3, 29, 3, 0.8f, true},
                        Case{3, 10, 0, 0.2f, false}}) {
    SCOPED_TRACE(testing::Message() << c.frame << " of " << c.end << " " << c.type);
    at(c.frame, c.end);
    wipe->type.value = c.type;
    const Picture mask =
        read(*transitions.item(static_cast<std::size_t>(c.type)).createImage(24, 16, c.progress, 1, true));
    const Picture expected = makePicture(24, 16, [&](std::int32_t x, std::int32_t y) {
      Rgba4 p = texelOf(picture, x, y);
      const float a = mask.at(x, y)[3];
      for (float& v : p) v *= c.inverted ? 1 - a : a;
      return p;
    });
    expectPicture(read(*wipe->filterVideo(context_, upload(picture))), expected, 2e-3f);
  }
  // Fully shown, or a wipe the list does not hold: the image as it is.
  for (const auto& [frame, type] : {std::pair{15.0, 0}, std::pair{6.0, 99}}) {
    at(frame, 59);
    wipe->type.value = type;
    auto image = upload(picture);
    const Media::ResourceBuffer* original = image.get();
    auto out = wipe->filterVideo(context_, std::move(image));
    EXPECT_EQ(out.get(), original);
    expectPicture(read(*out), picture, 1e-3f);
  }
}

Picture referenceDeinterlace(const Picture& in, std::int32_t type) {
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 c = texelOf(in, x, y), up = edgeTexel(in, x, y - 1, true), down = edgeTexel(in, x, y + 1, true);
    Rgba4 out = c;
    for (int k = 0; k < 4; ++k) {
      if (type == 2) out[k] = (2 * c[k] + up[k] + down[k]) / 4;
      else if ((type == 0) == (y % 2 == 1)) out[k] = (up[k] + down[k]) / 2;
    }
    return out;
  });
}

TEST_F(TransitionFiltersTest, DeinterlaceRebuildsOneField) {
  auto deinterlace = make<Effect::DeinterlaceFilter>();
  const Picture rows = makePicture(5, 7, [](std::int32_t x, std::int32_t y) {
    return Rgba4{0.1f * static_cast<float>(y), 0.05f * static_cast<float>(x), y % 2 ? 1.0f : 0.0f, 0.5f + 0.05f * y};
  });
  const Picture one = makePicture(6, 1, [](std::int32_t x, std::int32_t) { return Rgba4{0.1f * x, 0.2f, 0.3f, 1}; });
  for (std::int32_t type = 0; type < 3; ++type) {
    SCOPED_TRACE(type);
    deinterlace->method.value = type;
    expectPicture(read(*deinterlace->filterVideo(context_, upload(rows))), referenceDeinterlace(rows, type), 1e-3f);
    expectPicture(read(*deinterlace->filterVideo(context_, upload(one))), one, 1e-3f);
  }
}

}  // namespace
}  // namespace EffectsTesting
