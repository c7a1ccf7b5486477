// The scene change: every built-in transition at the progress of its first
// frame, its middle and its last, between two known pictures, against
// pictures composed on the CPU (planes drawn in perspective are traced ray
// by ray, the random lines read the shuffled table, the blurs are box
// passes and radial averages), the mask wipes with hard and soft edges;
// the warnings of a missing before picture and mask.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "effects/builtin_effects.h"
#include "effects/directional_blurs.h"
#include "effects/transition_services.h"
#include "filter_fixture.h"
#include "frame_fixture.h"
#include "media/neighbours.h"
#include "media/transition_list.h"

namespace EffectsTesting {
namespace {

constexpr std::int32_t kW = 32, kH = 16, kLength = 4;

// Opaque linear ramps, so bilinear samples inside them are exact.
Rgba4 beforeAt(float x, float y) { return {x / kW, 0.2f, y / kH, 1}; }
Rgba4 currentAt(float x, float y) { return {0.9f, 0.25f + 0.5f * y / kH, 1 - x / kW, 1}; }
Picture picture(Rgba4 (*f)(float, float)) {
  return makePicture(kW, kH, [&](std::int32_t x, std::int32_t y) { return f(x + 0.5f, y + 0.5f); });
}

// A reference pixel, or none where an edge makes it uncertain.
using Pixel = std::optional<Rgba4>;
using Reference = std::function<Pixel(std::int32_t, std::int32_t)>;

Rgba4 mix(const Rgba4& a, const Rgba4& b, float t) {
  return {a[0] * (1 - t) + b[0] * t, a[1] * (1 - t) + b[1] * t, a[2] * (1 - t) + b[2] * t, a[3] * (1 - t) + b[3] * t};
}
Rgba4 before(std::int32_t x, std::int32_t y) { return beforeAt(x + 0.5f, y + 0.5f); }
Rgba4 current(std::int32_t x, std::int32_t y) { return currentAt(x + 0.5f, y + 0.5f); }
bool inside(std::int32_t x, std::int32_t y) { return x >= 0 && y >= 0 && x < kW && y < kH; }

// One picture drawn as a plane at a placement, as the frame's screen
// projection shows it: the pixel's ray meets the plane at (u, v) of the
// picture (pixels from its centre).
struct Plane {
  Rgba4 (*picture)(float, float);
  Effect::OutputView view;
};
// The plane's colour at the pixel; transparent outside it, none on its edge.
Pixel trace(const Plane& plane, std::int32_t px, std::int32_t py) {
  const Effect::Matrix4 m = plane.view.getLocalMatrix();
  const float sx = px + 0.5f - kW / 2.0f, sy = py + 0.5f - kH / 2.0f;
  const float pos[2] = {plane.view.x, plane.view.y}, s[2] = {sx, sy};
  // (s - pos)(w.z + 1024) = 1024 (w.xy - pos) with w = O + u U + v V.
  double a[2][3];
  for (int i = 0; i < 2; ++i) {
    const double k = s[i] - pos[i];
    a[i][0] = k * m.m[0][2] - 1024.0 * m.m[0][i];
    a[i][1] = k * m.m[1][2] - 1024.0 * m.m[1][i];
    a[i][2] = -(k * (m.m[3][2] + 1024.0) - 1024.0 * (m.m[3][i] - pos[i]));
  }
  const double det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  if (std::fabs(det) < 1e-6) return Rgba4{0, 0, 0, 0};
  const double u = (a[0][2] * a[1][1] - a[0][1] * a[1][2]) / det + kW / 2.0;
  const double v = (a[0][0] * a[1][2] - a[0][2] * a[1][0]) / det + kH / 2.0;
  const double margin = 1.5;
  if (u < -margin || v < -margin || u > kW + margin || v > kH + margin) return Rgba4{0, 0, 0, 0};
  if (u < margin || v < margin || u > kW - margin || v > kH - margin) return std::nullopt;
  Rgba4 c = plane.picture(static_cast<float>(u), static_cast<float>(v));
  for (float& k : c) k *= plane.view.alpha;
  return c;
}
// Planes drawn in order over a start picture: over (keep) or replacing.
Reference planes(std::function<Rgba4(std::int32_t, std::int32_t)> start, std::vector<Plane> list, bool keep) {
  return [=](std::int32_t x, std::int32_t y) -> Pixel {
    Rgba4 d = start(x, y);
    for (const Plane& plane : list) {
      const Pixel c = trace(plane, x, y);
      if (!c) return std::nullopt;
      if ((*c)[3] == 0) continue;
      d = keep ? Rgba4{(*c)[0] + d[0] * (1 - (*c)[3]), (*c)[1] + d[1] * (1 - (*c)[3]), (*c)[2] + d[2] * (1 - (*c)[3]),
                       (*c)[3] + d[3] * (1 - (*c)[3])}
               : *c;
    }
    return d;
  };
}
Rgba4 transparent(std::int32_t, std::int32_t) { return {0, 0, 0, 0}; }

Effect::OutputView at(float x, float y, float z) {
  Effect::OutputView view;
  view.x = x, view.y = y, view.z = z;
  return view;
}

class SceneChangeFrames : public DrawingFrameTest {
 protected:
  // The lookup tables and the masks' clips, as start-up installs them.
  void SetUp() override {
    DrawingFrameTest::SetUp();
    tables_.emplace();
    masks_.install(Media::neighbours().transitions, Effect::transitionServices());
  }
  void TearDown() override {
    masks_.remove();
    tables_.reset();
    DrawingFrameTest::TearDown();
  }
  // The before picture on frames 0 ... 9 of layer 0, the current one from
  // 10 on, the scene change over frames 10 ... 13 on layer 1.
  Effect::SceneChange& setUpChange(std::int32_t layer = 1) {
    resetScene(kW, kH);
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    auto first = section.getScene().createObject(PictureInput::kName, 0, 0, 9);
    dynamic_cast<PictureInput&>(*first->effects.at(0)).picture = picture(beforeAt);
    auto second = section.getScene().createObject(PictureInput::kName, 0, 10, 99);
    dynamic_cast<PictureInput&>(*second->effects.at(0)).picture = picture(currentAt);
    auto change = section.getScene().createObject(Effect::SceneChange::kName, layer, 10, 9 + kLength);
    return dynamic_cast<Effect::SceneChange&>(*change->effects.at(0));
  }
  // The frame at progress k / kLength against the reference.
  void expectAt(std::int32_t k, const Reference& reference, float tolerance = 2e-3f) {
    SCOPED_TRACE(testing::Message() << "progress " << k << "/" << kLength);
    const Picture frame = render(Render::RenderTaskType::Other, 9 + k);
    ASSERT_EQ(frame.width, kW);
    int checked = 0, misses = 0;
    for (std::int32_t y = 0; y < kH; ++y)
      for (std::int32_t x = 0; x < kW; ++x) {
        const Pixel want = reference(x, y);
        if (!want) continue;
        ++checked;
        for (int c = 0; c < 4; ++c)
          if (std::fabs(frame.at(x, y)[c] - (*want)[c]) > tolerance && ++misses <= 4)
            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << frame.at(x, y)[c]
                          << " expected " << (*want)[c];
      }
    EXPECT_GT(checked, kW * kH / 3);
  }
  void expectAt(std::int32_t k, const Picture& reference, float tolerance = 2e-3f) {
    expectAt(k, [&](std::int32_t x, std::int32_t y) -> Pixel {
      const float* c = reference.at(x, y);
      return Rgba4{c[0], c[1], c[2], c[3]};
    }, tolerance);
  }

  std::optional<LookupTablesInstalled> tables_;
  System::Installer masks_;
};

TEST_F(SceneChangeFrames, FadesThroughAColourOrEachOther) {
  for (const std::int32_t type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    setSelect(setUpChange(), L"種類", type);
    const float level = type == 2 ? 1.0f : 0.0f;
    for (const std::int32_t k : {1, 2, kLength}) {
      const float p = static_cast<float>(k) / kLength;
      expectAt(k, [&](std::int32_t x, std::int32_t y) -> Pixel {
        if (type == 0) return mix(before(x, y), current(x, y), p);
        const Rgba4 plain{level, level, level, 1};
        const float q = 2 * p;
        return q < 1 ? mix(before(x, y), plain, q) : mix(plain, current(x, y), q - 1);
      });
    }
  }
}

TEST_F(SceneChangeFrames, SlicesSlidesAndPushes) {
  struct Case {
    std::int32_t type;
    bool vertical, reverse;
    std::int32_t angle, divide;
  };
  for (const Case c : {Case{3, false, false, 0, 12}, Case{3, true, false, 0, 12}, Case{3, true, true, 0, 5},
                       Case{5, false, false, 0, 5}, Case{5, false, true, 90, 5}, Case{5, false, false, 30, 5},
                       Case{6, false, false, 0, 5}, Case{6, true, true, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.vertical ? " vertical" : "")
                                    << (c.reverse ? " reverse" : "") << " angle " << c.angle);
    Effect::SceneChange& change = setUpChange();
    setSelect(change, L"種類", c.type);
    setNumber(change, L"角度", c.angle);
    setNumber(change, L"分割数", c.divide);
    change.vertical.value = c.vertical;
    change.reverse.value = c.reverse;
    for (const std::int32_t k : {1, 2, kLength}) {
      const float p = static_cast<float>(k) / kLength, pr = c.reverse ? 1 - p : p;
      const auto moving = c.reverse ? current : before;
      const auto still = c.reverse ? before : current;
      expectAt(k, [&](std::int32_t x, std::int32_t y) -> Pixel {
        if (c.type == 3) {
          // Vertical slices too move by the width, their count limited by
          // half the height.
          const std::int32_t shift = static_cast<std::int32_t>(kW * pr);
          const std::int32_t n = kH / 2 < c.divide ? kH / 2 : c.divide;
          const std::int32_t ox = c.vertical ? 0 : shift, oy = c.vertical ? shift : 0;
          const std::int32_t sx = (y * n / kH) % 2 == 0 ? x - ox : x + ox;
          const std::int32_t sy = (sx * n / kW) % 2 == 0 ? y - oy : y + oy;
          return inside(sx, sy) ? moving(sx, sy) : still(x, y);
        }
        if (c.type == 5) {
          const float a = c.angle * 0.017453292f, co = std::cos(a), si = std::sin(a);
          float mx, my;
          if (std::fabs(kH * co) > std::fabs(kW * si)) {
            mx = co > 0 ? kW : -kW, my = kW * si / std::fabs(co);
          } else {
            mx = kH * co / std::fabs(si), my = si > 0 ? kH : -kH;
          }
          const std::int32_t sx = x + static_cast<std::int32_t>(std::round(mx * pr));
          const std::int32_t sy = y + static_cast<std::int32_t>(std::round(my * pr));
          return inside(sx, sy) ? moving(sx, sy) : still(x, y);
        }
        float dx = c.vertical ? 0 : kW, dy = c.vertical ? -kH : 0;
        if (c.reverse) dx = -dx, dy = -dy;
        const std::int32_t cx = x + static_cast<std::int32_t>(std::round((p - 1) * dx));
        const std::int32_t cy = y + static_cast<std::int32_t>(std::round((p - 1) * dy));
        if (inside(cx, cy)) return current(cx, cy);
        const std::int32_t bx = x + static_cast<std::int32_t>(std::round(dx * p));
        const std::int32_t by = y + static_cast<std::int32_t>(std::round(dy * p));
        return inside(bx, by) ? before(bx, by) : Rgba4{0, 0, 0, 0};
      });
    }
  }
}

TEST_F(SceneChangeFrames, RandomLinesGoInTheOrderOfTheShuffledTable) {
  const std::vector<float> table = tableValues(tables_->ramp.get());
  struct Case {
    bool vertical;
    std::int32_t divide, lines;
  };
  // At most half the height in lines, also in columns.
  for (const Case c : {Case{false, 6, 6}, Case{true, 6, 6}, Case{false, 1000, kH / 2}, Case{true, 1000, kH / 2}}) {
    SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "") << c.divide);
    Effect::SceneChange& change = setUpChange();
    setSelect(change, L"種類", 4);
    setNumber(change, L"分割数", c.divide);
    change.vertical.value = c.vertical;
    for (const std::int32_t k : {1, 2, kLength}) {
      const float p = static_cast<float>(k) / kLength;
      // Line i is gone (the current picture shows) once its table value
      // is below the progress.
      expectAt(k, [&](std::int32_t x, std::int32_t y) -> Pixel {
        const std::int32_t line = c.vertical ? x * c.lines / kW : y * c.lines / kH;
        return table[static_cast<std::size_t>(line)] < p ? current(x, y) : before(x, y);
      });
    }
  }
}

TEST_F(SceneChangeFrames, PlanesTurnAndShrinkInPerspective) {
  struct Case {
    std::int32_t type;
    bool vertical, reverse;
  };
  for (const Case c : {Case{7, false, false}, Case{7, true, true}, Case{8, false, false}, Case{8, false, true},
                       Case{9, false, false}, Case{9, true, true}, Case{10, false, false}, Case{10, true, true}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.vertical ? " vertical" : "")
                                    << (c.reverse ? " reverse" : ""));
    Effect::SceneChange& change = setUpChange();
    setSelect(change, L"種類", c.type);
    change.vertical.value = c.vertical;
    change.reverse.value = c.reverse;
    for (const std::int32_t k : {1, 2, kLength}) {
      const float p = static_cast<float>(k) / kLength;
      Reference reference;
      if (c.type == 7) {
        const float a = p * 180 * 0.017453292f;
        const float s = c.reverse ? std::sin(a) : -std::sin(a);
        const float e = c.vertical ? 0 : s, f = c.vertical ? -s : 0, g = c.vertical ? kH : kW;
        const Plane back{currentAt, at(-0.33f * g * e, -0.33f * g * f, (std::cos(a) + 1) * 512)};
        const Plane front{beforeAt, at(0.33f * g * e, 0.33f * g * f, (1 - std::cos(a)) * 512)};
        reference = planes(transparent, p < 0.5f ? std::vector{back, front} : std::vector{front, back}, false);
      } else if (c.type == 8) {
        const float x = c.reverse ? 1 - p : p;
        Effect::OutputView view = at(0, 0, x * x * 8192);
        view.rotationZ = x * 360;
        view.alpha = 1 - x * x;
        reference = c.reverse ? planes(before, {{currentAt, view}}, true) : planes(current, {{beforeAt, view}}, true);
      } else if (c.type == 9) {
        const float angle = p * 180 * (c.reverse ? -1.0f : 1.0f);
        Effect::OutputView view = at(0, 0, 0);
        (c.vertical ? view.rotationX : view.rotationY) = p < 0.5f ? angle : angle + 180;
        reference = planes(transparent, {{p < 0.5f ? beforeAt : currentAt, view}}, true);
      } else {
        const float a = c.vertical ? kH : kW, d = c.reverse ? -90.0f : 90.0f;
        const auto face = [&](Rgba4 (*picture)(float, float), float degrees) {
          Effect::OutputView view = at(0, 0, a / 2);
          view.centerZ = a / 2;
          (c.vertical ? view.rotationX : view.rotationY) = degrees;
          return Plane{picture, view};
        };
        const Plane old = face(currentAt, (p - 1) * d), next = face(beforeAt, p * d);
        reference = planes(transparent, p < 0.5f ? std::vector{old, next} : std::vector{next, old}, true);
      }
      expectAt(k, reference, 2e-2f);
    }
  }
}

TEST_F(SceneChangeFrames, BlursTheNearerPicture) {
  const Picture first = picture(beforeAt), last = picture(currentAt);
  for (const std::int32_t type : {11, 12}) {
    SCOPED_TRACE(type);
    setSelect(setUpChange(), L"種類", type);
    for (const std::int32_t k : {1, 2, kLength}) {
      // Most blurred in the middle, nothing at the end.
      const float p = static_cast<float>(k) / kLength, rise = 1 - std::fabs(2 * p - 1);
      const Picture& nearer = p < 0.5f ? first : last;
      if (type == 11) {
        const float range = rise * 80;
        const auto bounds = Effect::BlurFilter::radialBounds(kW, kH, range, 0, 0);
        expectAt(k, referenceRadial(nearer, kW, kH, 0, 0, kW / 2.0f, kH / 2.0f, bounds.sampleNum,
                                    range * 0.01f / static_cast<float>(bounds.sampleNum)));
      } else {
        const auto range = static_cast<std::int32_t>(std::lround(rise * 400));
        expectAt(k, referenceBlur(nearer, range, range, Effect::BokashiFilter::BlurMode::KeepClamp));
      }
    }
  }
}

TEST_F(SceneChangeFrames, MaskWipesShowTheCurrentPictureWhereTheMaskIsSet) {
  const Resource::TransitionList& masks = *Media::neighbours().drawing.transitions;
  ASSERT_GT(masks.size(), 0u);
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    Effect::SceneChange& change = setUpChange();
    setSelect(change, L"種類", Effect::SceneChange::kBuiltinCount);
    setNumber(change, L"ぼかし", 0);
    change.reverse.value = reverse;
    for (const std::int32_t k : {1, 2, kLength}) {
      const float p = static_cast<float>(k) / kLength;
      // The first mask with a hard edge and a kept aspect.
      const auto mask = masks.item(0).createImage(kW, kH, reverse ? 1 - p : p, 0, true);
      ASSERT_TRUE(mask);
      const std::vector<float> m = pixels(*mask->texture);
      expectAt(k, [&](std::int32_t x, std::int32_t y) -> Pixel {
        const float weight = m[(static_cast<std::size_t>(y) * kW + x) * 4 + 3];
        return reverse ? mix(current(x, y), before(x, y), weight) : mix(before(x, y), current(x, y), weight);
      });
    }
  }
}

TEST_F(SceneChangeFrames, SoftWipesFollowTheLineClip) {
  const Resource::TransitionList& masks = *Media::neighbours().drawing.transitions;
  std::int32_t horizontal = 0;
  while (static_cast<std::size_t>(horizontal) < masks.size() && masks.item(horizontal).name != L"ワイプ(横)") ++horizontal;
  ASSERT_LT(static_cast<std::size_t>(horizontal), masks.size());
  const Picture black = solidPicture(kW, kH, {0, 0, 0, 1});
  struct Case {
    std::int32_t blur;
    bool reverse;
  };
  for (const Case c : {Case{3, false}, Case{8, false}, Case{8, true}}) {
    SCOPED_TRACE(testing::Message() << "blur " << c.blur << (c.reverse ? " reverse" : ""));
    Effect::SceneChange& change = setUpChange();
    setSelect(change, L"種類", Effect::SceneChange::kBuiltinCount + horizontal);
    setNumber(change, L"ぼかし", c.blur);
    change.reverse.value = c.reverse;
    for (const std::int32_t k : {1, 2, kLength}) {
      const float p = static_cast<float>(k) / kLength, q = c.reverse ? 1 - p : p;
      // The current picture from the left up to q W, its edge softened
      // over "ぼかし" + 1 pixels.
      const Picture mask = referenceLine(black, -90, 0, (q - 0.5f) * kW, 0, c.blur);
      expectAt(k, [&](std::int32_t x, std::int32_t y) -> Pixel {
        const float weight = mask.at(x, y)[3];
        return c.reverse ? mix(current(x, y), before(x, y), weight) : mix(before(x, y), current(x, y), weight);
      });
    }
  }
}

TEST_F(SceneChangeFrames, OnlyTheItemsOfTheChosenTransitionHaveRows) {
  Effect::SceneChange& change = setUpChange();
  // Rows of 反転, 角度, 分割数, ぼかし, 縦横比固定 and 縦方向.
  const struct {
    std::int32_t type;
    const char* rows;
  } cases[] = {{0, "000000"},  {3, "101001"},  {4, "001001"},  {5, "110000"}, {6, "100001"},
               {8, "100000"},  {10, "100001"}, {12, "000000"}, {13, "100010"}, {13 + 500, "100010"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    change.type.value = c.type;
    change.updateItemState();
    const bool rows[6] = {change.reverse.hasRow, change.angle.hasRow,      change.divide.hasRow,
                          change.blur.hasRow,    change.keepAspect.hasRow, change.vertical.hasRow};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(rows[k], c.rows[k] == '1') << "item " << k;
  }
  // A new "種類" rebuilds the rows and redraws; other items are not its.
  Edit::UpdateSection section = edit().beginUpdate();
  Effect::NotifyEvent event;
  event.code = Effect::kNotifyItemChanged, event.section = &section, event.item = &change.angle;
  EXPECT_FALSE(change.notifyEvent(event));
  change.type.value = 5;
  event.item = &change.type;
  EXPECT_TRUE(change.notifyEvent(event));
  EXPECT_TRUE(change.angle.hasRow);
  EXPECT_TRUE(section.settingsRebuild && section.rowsRefresh && section.frameListeners);
}

TEST_F(SceneChangeFrames, WithoutABeforePictureTheFrameStays) {
  setUpChange(0 + 2);
  {
    // The change on the first layer: nothing above it.
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().clearAll();
    section.getScene().createObject(Effect::SceneChange::kName, 0, 10, 13);
  }
  render(Render::RenderTaskType::Other, 11);
  const auto warnings = log_.ofType("WARN");
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.back().tag, "Effect::SceneChange::controlVideo");
  EXPECT_EQ(warnings.back().message, "no before frame buffer");
  // A mask that is not in the list.
  setSelect(setUpChange(), L"種類", 13 + 500);
  expectAt(1, [](std::int32_t x, std::int32_t y) -> Pixel { return current(x, y); });
  EXPECT_EQ(log_.ofType("WARN").back().message, "no scene change mask");
}

}  // namespace
}  // namespace EffectsTesting
