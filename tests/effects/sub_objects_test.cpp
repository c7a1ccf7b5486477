// The filters that change what the rest of the chain works on: the image
// loop (one grid image, or separate tiles), object division and off-screen
// drawing, rendered as whole frames and compared with the pictures placed
// on the CPU; a recording filter after them sees each tile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/builtin_effects.h"
#include "filter_fixture.h"
#include "frame_fixture.h"

namespace EffectsTesting {
namespace {

// Passes its image on and notes what it saw.
class Recorder : public Effect::EffectBase {
 public:
  struct Call {
    std::int32_t index, num;
    float ox, oy;
    std::uint32_t width, height;
    bool placed, cameraPlaced;
  };
  Recorder() : EffectBase(L"recorder", Effect::kFilter, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Recorder>(); }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& c,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    calls.push_back({c.index, c.num, c.ox, c.oy, image->width, image->height, c.imagePlaced, c.cameraPlaced});
    return image;
  }
  std::vector<Call> calls;
};

// Opaque, every pixel its own colour.
Picture distinct(std::int32_t w, std::int32_t h) {
  return makePicture(w, h, [&](std::int32_t x, std::int32_t y) {
    return Rgba4{static_cast<float>(x + 1) / static_cast<float>(w), static_cast<float>(y + 1) / static_cast<float>(h),
                 0.5f, 1};
  });
}

// The frame with f(x, y) of the grid of size w x h centred on it.
Picture centred(std::int32_t frameW, std::int32_t frameH, std::int32_t w, std::int32_t h,
                const std::function<Rgba4(std::int32_t, std::int32_t)>& f) {
  const std::int32_t left = (frameW - w) / 2, top = (frameH - h) / 2;
  return makePicture(frameW, frameH, [&](std::int32_t x, std::int32_t y) {
    if (x < left || y < top || x >= left + w || y >= top + h) return Rgba4{0, 0, 0, 0};
    return f(x - left, y - top);
  });
}

void expectFrame(const Picture& actual, const Picture& expected, float tolerance) {
  ASSERT_EQ(actual.rgba.size(), expected.rgba.size());
  int misses = 0;
  for (std::size_t i = 0; i < actual.rgba.size() && misses < 5; ++i) {
    if (std::abs(actual.rgba[i] - expected.rgba[i]) <= tolerance) continue;
    ++misses;
    ADD_FAILURE() << "pixel " << (i / 4) % actual.width << ", " << i / 4 / actual.width << " channel " << i % 4
                  << ": " << actual.rgba[i] << " expected " << expected.rgba[i];
  }
}

std::int32_t wrap(std::int32_t v, std::int32_t n) { return ((v % n) + n) % n; }

class SubObjectFrames : public FrameTest {
 protected:
  // The picture's object with the named filter, then a recorder (the
  // output is the chain's second effect, the filters follow it).
  Effect::EffectBase& withFilter(const Picture& picture, const wchar_t* name) {
    object_ = addPicture(picture, 0);
    auto filter = Effect::EffectService::Get()->createEffect(name);
    recorder_ = std::make_shared<Recorder>();
    object_->effects.push_back(filter);
    object_->effects.push_back(recorder_);
    return *filter;
  }

  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<Recorder> recorder_;
};

TEST_F(SubObjectFrames, TheImageLoopRepeatsThePictureInAGrid) {
  const Picture picture = distinct(4, 2);
  struct Case {
    std::int32_t across, down;
    double ox, oy;
    bool separate;
  };
  for (const Case c : {Case{1, 1, 0, 0, false}, Case{3, 2, 0, 0, false}, Case{3, 2, 0.5, 0, false},
                       Case{2, 3, 0, -0.5, false}, Case{3, 2, 0.5, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.across << " x " << c.down << " offset " << c.ox << ", " << c.oy
                                    << (c.separate ? " separate" : ""));
    resetScene(40, 20);
    Effect::EffectBase& loop = withFilter(picture, Effect::ImageLoop::kName);
    setNumber(loop, L"横回数", c.across);
    setNumber(loop, L"縦回数", c.down);
    setNumber(loop, L"オフセットX", c.ox);
    setNumber(loop, L"オフセットY", c.oy);
    dynamic_cast<Effect::ImageLoop&>(loop).separate.value = c.separate;
    const Picture expected = centred(40, 20, 4 * c.across, 2 * c.down, [&](std::int32_t x, std::int32_t y) {
      const float* p = picture.at(wrap(x + static_cast<std::int32_t>(c.ox * 4), 4),
                                  wrap(y + static_cast<std::int32_t>(c.oy * 2), 2));
      return Rgba4{p[0], p[1], p[2], p[3]};
    });
    expectFrame(render(), expected, 1e-3f);
    const auto& calls = recorder_->calls;
    if (!c.separate) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].width, 4u * c.across);
      continue;
    }
    // Row by row, left to right, centred on the object's position.
    ASSERT_EQ(calls.size(), 6u);
    for (std::int32_t k = 0; k < 6; ++k) {
      EXPECT_EQ(calls[k].index, k);
      EXPECT_EQ(calls[k].num, 6);
      EXPECT_EQ(calls[k].ox, static_cast<float>((k % 3 - 1) * 4));
      EXPECT_EQ(calls[k].oy, static_cast<float>((k / 3) * 2 - 1));
      EXPECT_EQ(calls[k].width, 4u);
    }
  }
}

TEST_F(SubObjectFrames, AnImageLoopWiderThanAnImageCanBeKeepsItsMiddleAtThePatternsScale) {
  // 100 pictures of 200 pixels make 20000: the middle 16384 are kept, the
  // frame shows the grid's centre as it would be uncut, and the object is
  // named as every cut image is, once in a warning box and as drawn cut in
  // the log.
  const Picture picture = distinct(200, 2);
  resetScene(40, 4);
  Effect::EffectBase& loop = withFilter(picture, Effect::ImageLoop::kName);
  setNumber(loop, L"横回数", 100);
  const Picture expected = centred(40, 4, 20000, 2, [&](std::int32_t x, std::int32_t y) {
    const float* p = picture.at(x % 200, y);
    return Rgba4{p[0], p[1], p[2], p[3]};
  });
  expectFrame(render(), expected, 1e-3f);
  ASSERT_EQ(recorder_->calls.size(), 1u);
  EXPECT_EQ(recorder_->calls[0].width, 16384u);
  std::vector<std::string> warnings, boxes;
  for (const auto& entry : log_.ofType("WARN"))
    (entry.tag == "System::Notice::showWarning" ? boxes : warnings).push_back(entry.message);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "a loop of 20000 x 2 pixels is cut to 16384 x 2 about its centre");
  const char kCut[] = "画像が最大サイズ(16384x16384)を超えたため切り取られました";
  EXPECT_EQ(warnings[1], "drawn cut: Layer1 : picture : " + std::string(kCut));
  // The box is a warning: the object is drawn.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(std::string(kCut) + "\nLayer1 : picture [1 - 100]"), std::string::npos) << boxes[0];
  EXPECT_TRUE(log_.ofType("ERROR").empty());
  log_.clear();
}

TEST_F(SubObjectFrames, ObjectDivisionSendsEveryTileOnWhereItLay) {
  const Picture picture = distinct(10, 4);
  for (const auto& [across, down] : {std::pair{3, 2}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << across << " x " << down);
    resetScene(40, 20);
    Effect::EffectBase& divide = withFilter(picture, Effect::ObjectDivide::kName);
    setNumber(divide, L"横分割数", across);
    setNumber(divide, L"縦分割数", down);
    const Picture expected = centred(40, 20, 10, 4, [&](std::int32_t x, std::int32_t y) {
      const float* p = picture.at(x, y);
      return Rgba4{p[0], p[1], p[2], p[3]};
    });
    expectFrame(render(), expected, 1e-3f);
    const auto& calls = recorder_->calls;
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(across * down));
    if (across == 1) {
      EXPECT_EQ(calls[0].width, 10u);
      EXPECT_EQ(calls[0].num, 1);
      continue;
    }
    // Columns of 3, 3 and 4 pixels, rows of 2; each tile's centre moved to
    // where it lay.
    const std::uint32_t widths[3] = {3, 3, 4};
    const float centres[3] = {-3.5f, -0.5f, 3};
    for (std::int32_t k = 0; k < 6; ++k) {
      EXPECT_EQ(calls[k].index, k);
      EXPECT_EQ(calls[k].num, 6);
      EXPECT_EQ(calls[k].width, widths[k % 3]);
      EXPECT_EQ(calls[k].height, 2u);
      EXPECT_EQ(calls[k].ox, centres[k % 3]);
      EXPECT_EQ(calls[k].oy, k < 3 ? -1.0f : 1.0f);
    }
  }
}

TEST_F(SubObjectFrames, ObjectDivisionOfAnImageSmallerThanItsGridDrawsTheCellsThatHoldPixels) {
  // The default grid of 10 x 10 over 6 x 4 pixels: columns 1, 3, 4, 6, 8
  // and 9 hold one pixel each (0 ... 5), rows 2, 4, 7 and 9 one pixel row
  // each (0 ... 3); the other cells are empty and only counted.
  const Picture picture = distinct(6, 4);
  resetScene(40, 20);
  withFilter(picture, Effect::ObjectDivide::kName);
  const Picture expected = centred(40, 20, 6, 4, [&](std::int32_t x, std::int32_t y) {
    const float* p = picture.at(x, y);
    return Rgba4{p[0], p[1], p[2], p[3]};
  });
  expectFrame(render(), expected, 1e-3f);
  const std::int32_t columns[6] = {1, 3, 4, 6, 8, 9}, rows[4] = {2, 4, 7, 9};
  const auto& calls = recorder_->calls;
  ASSERT_EQ(calls.size(), 24u);
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(k);
    const std::int32_t x = static_cast<std::int32_t>(k % 6), y = static_cast<std::int32_t>(k / 6);
    EXPECT_EQ(calls[k].index, rows[y] * 10 + columns[x]);
    EXPECT_EQ(calls[k].num, 100);
    EXPECT_EQ(calls[k].width, 1u);
    EXPECT_EQ(calls[k].height, 1u);
    EXPECT_EQ(calls[k].ox, static_cast<float>(x) - 2.5f);
    EXPECT_EQ(calls[k].oy, static_cast<float>(y) - 1.5f);
  }
}

TEST_F(SubObjectFrames, OffscreenDrawingHandsOnThePlacedObject) {
  const Picture picture = distinct(4, 2);
  resetScene(40, 20);
  auto plain = addPicture(picture, 0);
  setNumber(*plain->effects.at(1), L"X", 6);
  setNumber(*plain->effects.at(1), L"Z軸回転", 90);
  const Picture direct = render();

  for (const int count : {1, 2}) {
    SCOPED_TRACE(count);
    resetScene(40, 20);
    withFilter(picture, Effect::TempDraw::kName);
    if (count == 2)
      object_->effects.insert(object_->effects.begin() + 2,
                              Effect::EffectService::Get()->createEffect(Effect::TempDraw::kName));
    setNumber(*object_->effects.at(1), L"X", 6);
    setNumber(*object_->effects.at(1), L"Z軸回転", 90);
    expectFrame(render(), direct, 1e-3f);
    ASSERT_EQ(recorder_->calls.size(), 1u);
    const Recorder::Call& call = recorder_->calls[0];
    EXPECT_EQ(call.width, 40u);
    EXPECT_EQ(call.height, 20u);
    EXPECT_TRUE(call.placed);
    EXPECT_TRUE(call.cameraPlaced);
    EXPECT_EQ(call.ox, 0);
  }
}

}  // namespace
}  // namespace EffectsTesting
