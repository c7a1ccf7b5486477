// The particle output: particles as a closed form of their index and age
// (positions, seeds, lifetime, transparency, the cap), the leftover of an
// unfinished custom shape, and whole frames that are the same however they
// are reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effect/movement.h"
#include "effects/particle_output.h"
#include "frame_fixture.h"
#include "media/vertex_list.h"
#include "system/hash_random.h"

namespace EffectsTesting {
namespace {

using System::HashRandom;

struct Centre {
  float x, y, z, alpha;
};

// A particle output on its own: an object on a layer from a start frame,
// rendered at a frame of a 30 fps scene, each particle a 2 x 2 quad.
class Particles : public ::testing::Test {
 protected:
  Particles() {
    context_.scene = std::make_shared<Effect::SceneTiming>();
    context_.object = std::make_shared<Effect::ObjectTiming>();
    at(2, 5, 50);
  }
  void at(std::int32_t layer, std::int32_t start, double frame) {
    context_.layer = layer;
    context_.object->start = start;
    context_.object->end = start + 10000;
    context_.frame = static_cast<std::int32_t>(frame);
    context_.framePosition = frame;
  }
  void set(Effect::EffectItemNumber& item, double value) { item.setValue(value, 0); }

  Media::VertexListQuadPosUv gather() {
    Media::VertexListQuadPosUv shape, out;
    shape.vertices = {{-1, -1, 0, 0, 0, 1, 0}, {1, -1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 1, 1, 0}};
    count_ = effect_.gatherParticles(context_, shape, out);
    EXPECT_EQ(out.vertices.size(), static_cast<std::size_t>(count_) * 4);
    return out;
  }
  // The centres of the quads, the newest first.
  std::vector<Centre> centres() {
    const auto list = gather();
    std::vector<Centre> result;
    for (std::size_t q = 0; q + 4 <= list.vertices.size(); q += 4) {
      Centre c{0, 0, 0, list.vertices[q].alpha};
      for (std::size_t k = q; k < q + 4; ++k)
        c.x += list.vertices[k].x / 4, c.y += list.vertices[k].y / 4, c.z += list.vertices[k].z / 4;
      result.push_back(c);
    }
    return result;
  }

  Effect::ParticleOutput effect_;
  Render::RenderObject context_;
  std::int32_t count_ = 0;
};

TEST_F(Particles, PositionsFollowTheClosedFormOfIndexAndAge) {
  set(effect_.x, 10), set(effect_.y, -20), set(effect_.z, 7);
  set(effect_.speed, 400), set(effect_.acceleration, 100), set(effect_.gravity, 200);
  set(effect_.direction, 30), set(effect_.spread, 60), set(effect_.angle, 45), set(effect_.spin, 0.5);
  for (const double frame : {50.0, 50.5}) {
    SCOPED_TRACE(frame);
    at(2, 5, frame);
    // 20 per second for (frame - 5) / 30 seconds.
    const double emitted = (frame - 5) / 30 * 20;
    const auto newest = static_cast<std::int32_t>(std::floor(emitted));
    const double fraction = emitted - newest;
    const auto list = centres();
    ASSERT_EQ(count_, newest + 1);
    for (const std::int32_t n : {newest, 17, 0}) {
      SCOPED_TRACE(n);
      const std::int32_t i = newest - n;
      const double t = i / 20.0 + fraction / 20;
      const std::uint64_t h = HashRandom::next(HashRandom::hash(2 * 65536 ^ 5, n));
      const double theta = (30 + (HashRandom::uniform(h) - 0.5) * 60) * std::numbers::pi / 180;
      const double d = 400 * t + 50 * t * t, g = 100 * t * t;
      EXPECT_NEAR(list[i].x, 10 - std::sin(theta) * d, 1e-3);
      EXPECT_NEAR(list[i].y, -20 + g + std::cos(theta) * d, 1e-3);
      EXPECT_NEAR(list[i].z, 7, 1e-4);
    }
  }
}

TEST_F(Particles, TheSamePatternForTheSameLayerAndStartOnly) {
  const auto first = gather();
  const auto again = gather();
  ASSERT_EQ(first.vertices.size(), again.vertices.size());
  EXPECT_EQ(std::memcmp(first.vertices.data(), again.vertices.data(), first.vertices.size() * sizeof(Media::XYZ_UV)), 0);
  const auto differs = [&](std::int32_t layer, std::int32_t start) {
    at(layer, start, 50 - 5 + start);
    const auto other = gather();
    return other.vertices.size() != first.vertices.size() ||
           std::memcmp(first.vertices.data(), other.vertices.data(), first.vertices.size() * sizeof(Media::XYZ_UV)) != 0;
  };
  EXPECT_TRUE(differs(3, 5));
  EXPECT_TRUE(differs(2, 6));
  EXPECT_FALSE(differs(2, 5));
}

TEST_F(Particles, AtMostTenThousandTheNewestFirst) {
  set(effect_.rate, 500);
  set(effect_.y, 3);
  at(0, 0, 900);  // 15000 emitted
  const auto list = centres();
  ASSERT_EQ(count_, Effect::ParticleOutput::kMaxParticles);
  // The newest has age 0: still at the emitter.
  EXPECT_NEAR(list.front().x, 0, 1e-4);
  EXPECT_NEAR(list.front().y, 3, 1e-4);
  EXPECT_GT(std::hypot(list.back().x, list.back().y - 3), 400 * 19.99);
  // Before the start nothing is emitted; a rate of 0 emits nothing.
  at(0, 10, 5);
  EXPECT_EQ(gather().vertices.size(), 0u);
  set(effect_.rate, 0);
  at(0, 0, 900);
  EXPECT_EQ(gather().vertices.size(), 0u);
}

TEST_F(Particles, LifetimeTransparencyAndSpread) {
  // 1.5 s at 20 per second: 31 particles of ages 0, 0.05 ... 1.5.
  EXPECT_EQ(centres().size(), 31u);
  set(effect_.lifetime, 0.5);
  EXPECT_EQ(centres().size(), 11u);
  set(effect_.lifetime, 0);

  // Transparency 50 % plus 100 % a second: gone from age 0.5 on.
  set(effect_.transparency, 50), set(effect_.transparencySpeed, 100);
  auto list = centres();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_NEAR(list[4].alpha, 0.3f, 1e-6);
  // Below 0 % it draws fully opaque.
  set(effect_.transparency, 0), set(effect_.transparencySpeed, -100);
  for (const Centre& c : centres()) EXPECT_EQ(c.alpha, 1);
  set(effect_.transparencySpeed, 0);
  // A scale that reaches 0 leaves the particle out.
  set(effect_.zoomSpeed, -100);
  EXPECT_EQ(centres().size(), 20u);
  set(effect_.zoomSpeed, 0);

  // Without spread every particle flies exactly along the direction: 90
  // is toward -x.
  set(effect_.spread, 0), set(effect_.direction, 90), set(effect_.speed, 100);
  list = centres();
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_NEAR(list[i].x, -100 * (i / 20.0), 1e-3);
    EXPECT_NEAR(list[i].y, 0, 1e-3);
  }
}

TEST_F(Particles, AlongTheMotionOfAStillEmitterOnlyGravityMoves) {
  set(effect_.x, 40), set(effect_.gravity, 200), set(effect_.speed, 400);
  effect_.directionAlongPath.value = true;
  effect_.angleAlongPath.value = true;
  const auto list = centres();
  ASSERT_EQ(list.size(), 31u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double t = i / 20.0;
    EXPECT_NEAR(list[i].x, 40, 1e-3);
    EXPECT_NEAR(list[i].y, 100 * t * t, 1e-3);
  }
}

TEST_F(Particles, AlongAMovingPathAndFromRandomPointsOfIt) {
  // The emitter runs right one pixel a frame: x = frame - start.
  Effect::LinearMove linear;
  effect_.x.setMovement(&linear);
  effect_.x.values.assign(2, 0);
  set(effect_.x, 0);
  effect_.x.setValue(10000, 1);
  set(effect_.spread, 0), set(effect_.speed, 100), set(effect_.gravity, 200);
  effect_.directionAlongPath.value = true;
  effect_.angleAlongPath.value = true;
  // Particles leave against the motion at "出力方向" 0, upward at 90; a
  // 4 x 2 particle stands upright along the motion and turns with the
  // direction.
  for (const double direction : {0.0, 90.0}) {
    SCOPED_TRACE(direction);
    set(effect_.direction, direction);
    Media::VertexListQuadPosUv shape, out;
    shape.vertices = {{-2, -1, 0, 0, 0, 1, 0}, {2, -1, 0, 1, 0, 1, 0}, {2, 1, 0, 1, 1, 1, 0}, {-2, 1, 0, 0, 1, 1, 0}};
    ASSERT_EQ(effect_.gatherParticles(context_, shape, out), 31);
    for (const std::int32_t i : {0, 10, 30}) {
      const double t = i / 20.0, emitted = 50 - 5 - i * 1.5, d = 100 * t, g = 100 * t * t;
      float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f, cx = 0, cy = 0;
      for (std::size_t k = i * 4u; k < i * 4u + 4; ++k) {
        const Media::XYZ_UV& v = out.vertices[k];
        left = std::min(left, v.x), right = std::max(right, v.x), top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        cx += v.x / 4, cy += v.y / 4;
      }
      EXPECT_NEAR(cx, direction == 0 ? emitted - d : emitted, 1e-2) << i;
      EXPECT_NEAR(cy, direction == 0 ? g : g - d, 1e-2) << i;
      EXPECT_NEAR(right - left, direction == 0 ? 2 : 4, 1e-3) << i;
      EXPECT_NEAR(bottom - top, direction == 0 ? 4 : 2, 1e-3) << i;
    }
  }

  // From random points of the whole path: still particles where the
  // emitter is at start + (end - start) u of the particle's third value.
  effect_.directionAlongPath.value = effect_.angleAlongPath.value = false;
  effect_.randomOrigin.value = true;
  set(effect_.speed, 0), set(effect_.gravity, 0);
  const auto list = centres();
  ASSERT_EQ(list.size(), 31u);
  for (const std::int32_t n : {0, 7, 30}) {
    const std::uint64_t h = HashRandom::next(HashRandom::next(HashRandom::hash(2 * 65536 ^ 5, n)));
    EXPECT_NEAR(list[30 - n].x, 10000.0f * HashRandom::uniform(h), 2e-2) << n;
  }
}

TEST_F(Particles, ARandom3DRotationTurnsEachParticleItsOwnWayWithoutTheAngle) {
  effect_.randomRotation.value = true;
  const auto first = gather();
  set(effect_.angle, 45);
  const auto again = gather();
  ASSERT_EQ(first.vertices.size(), again.vertices.size());
  EXPECT_EQ(std::memcmp(first.vertices.data(), again.vertices.data(), first.vertices.size() * sizeof(Media::XYZ_UV)), 0);
  // Each 2 x 2 quad stays a square of side 2, turned in space, nearly
  // every one its own way.
  const auto edge = [&](std::size_t q, std::size_t k) {
    const Media::XYZ_UV &a = first.vertices[q * 4], &b = first.vertices[q * 4 + k];
    return std::array<float, 3>{b.x - a.x, b.y - a.y, b.z - a.z};
  };
  const auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  std::size_t unlike = 0;
  for (std::size_t q = 0; q < first.vertices.size() / 4; ++q) {
    EXPECT_NEAR(dot(edge(q, 1), edge(q, 1)), 4, 2e-3) << q;
    EXPECT_NEAR(dot(edge(q, 3), edge(q, 3)), 4, 2e-3) << q;
    EXPECT_NEAR(dot(edge(q, 1), edge(q, 3)), 0, 2e-3) << q;
    if (q > 0 && dot(edge(q, 1), edge(q - 1, 1)) < 3.9f) ++unlike;
  }
  EXPECT_GE(unlike, 25u);
}

TEST_F(Particles, ALeftoverOfTheShapeIsLeftOut) {
  // A triangle list with one whole triangle and one vertex over, and one
  // with no whole triangle.
  Media::VertexListTrianglePosUv shape, out;
  shape.vertices = {{0, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 0, 1, 1, 0}, {5, 5, 0, 0, 0, 1, 0}};
  EXPECT_EQ(effect_.gatherParticles(context_, shape, out), 31);
  EXPECT_EQ(out.vertices.size(), 31u * 3);
  shape.vertices.resize(2);
  out.vertices.clear();
  effect_.gatherParticles(context_, shape, out);
  EXPECT_TRUE(out.isEmpty());
}

class ParticleFrames : public FrameTest {};

TEST_F(ParticleFrames, AFrameIsTheSameHoweverItIsReached) {
  resetScene(64, 48);
  auto object = addPicture(solidPicture(2, 2, {1, 1, 1, 1}), 0, Effect::ParticleOutput::kName);
  Effect::EffectBase& output = *object->effects.at(1);
  // 10 a second straight down at 30 pixels a second from 20 above the
  // centre: at frame 15 six particles, 3 pixels apart.
  setNumber(output, L"Y", -20);
  setNumber(output, L"拡散角度", 0);
  setNumber(output, L"出力速度", 30);
  setNumber(output, L"出力頻度", 10);
  const Picture frame = render(Render::RenderTaskType::Other, 15);
  Picture expected = solidPicture(64, 48, {0, 0, 0, 0});
  for (int i = 0; i <= 5; ++i) {
    const int top = 24 - 20 + 3 * i - 1;
    for (int row = top; row < top + 2; ++row)
      for (int column = 31; column <= 32; ++column)
        for (int k = 0; k < 4; ++k) expected.at(column, row)[k] = 1;
  }
  ASSERT_EQ(frame.rgba.size(), expected.rgba.size());
  for (std::size_t i = 0; i < frame.rgba.size(); ++i)
    ASSERT_NEAR(frame.rgba[i], expected.rgba[i], 1e-3) << "pixel " << (i / 4) % 64 << ", " << i / 4 / 64;

  render(Render::RenderTaskType::Other, 40);
  render(Render::RenderTaskType::Other, 3);
  const Picture again = render(Render::RenderTaskType::Other, 15);
  EXPECT_EQ(std::memcmp(frame.rgba.data(), again.rgba.data(), frame.rgba.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace EffectsTesting
