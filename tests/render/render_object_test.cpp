#include <gtest/gtest.h>

#include "effect/render_context.h"
#include "render/render_operations.h"
#include "render/render_worker.h"
#include "support/test_support.h"

namespace {

using Effect::ObjectTiming;
using Render::SectionTime;

TEST(SectionTimeTest, SectionsOfAnObject) {
  struct Case {
    ObjectTiming object;
    std::int32_t frame;
    std::int32_t index, count;
    double offset;
    std::int32_t length;
    double progress;
  };
  const Case cases[] = {
      {{10, 40, {10, 20}}, 25, 1, 3, 5, 10, 0.5},
      {{10, 40, {10, 20}}, 35, 2, 3, 5, 10, 25.0 / 30},
      {{10, 40, {10, 20}}, 10, 0, 3, 0, 10, 0},
      {{0, 0, {}}, 0, 0, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SectionTime t;
    SectionTime::set(t, c.object, c.frame, c.frame);
    EXPECT_EQ(t.index, c.index) << c.frame;
    EXPECT_EQ(t.count, c.count);
    EXPECT_DOUBLE_EQ(t.offset, c.offset);
    EXPECT_EQ(t.length, c.length);
    EXPECT_DOUBLE_EQ(t.progress, c.progress);
  }
}

TEST(TempBufferMapTest, TrimsLeastRecentlyUsedByCost) {
  Effect::TempBufferMap cache(100);
  cache.insert("a", nullptr, 40);
  cache.insert("b", nullptr, 40);
  cache.find("a");  // b is now the oldest
  cache.insert("c", nullptr, 40);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.getTotalCost(), 80);
  cache.insert("a", nullptr, 10);  // replacing subtracts the old cost
  EXPECT_EQ(cache.getTotalCost(), 50);
  cache.insert("huge", nullptr, 101);  // larger than the whole capacity: kept alone
  EXPECT_EQ(cache.getTotalCost(), 101);
  EXPECT_EQ(cache.size(), 1u);
  cache.insert("next", nullptr, 10);  // the next store trims it
  EXPECT_EQ(cache.getTotalCost(), 10);
  EXPECT_EQ(cache.size(), 1u);
}

TEST(SamplePositionTest, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(Render::samplePositionOf(48000, 1, 30, 1), 1600);
  EXPECT_EQ(Render::samplePositionOf(48000, 1, 30000, 1001), 1602);
  EXPECT_EQ(Render::samplePositionOf(48000, 2, 30000, 1001) - 1602, 1601);
  EXPECT_EQ(Render::samplePositionOf(3, 1, 2, 1), 2);   // 1.5
  EXPECT_EQ(Render::samplePositionOf(3, -1, 2, 1), -2);  // -1.5
}

TEST(OutputViewTest, ScreenMatrixMapsTheObjectPosition) {
  Effect::OutputView view;
  view.x = 100, view.y = 50;
  const Effect::Matrix4 m = view.getLocalMatrix() * view.getScreenMatrix(1920, 1080);
  const float origin[4] = {0, 0, 0, 1};
  float p[4];
  m.transform(origin, p);
  EXPECT_NEAR(p[3], 1024, 1e-3);
  EXPECT_NEAR(p[0] / p[3], 2 * 100.0 / 1920, 1e-5);
  EXPECT_NEAR(p[1] / p[3], -2 * 50.0 / 1080, 1e-5);
}

TEST(RenderSectionTest, ASceneInsideItselfIsRefused) {
  TestSupport::LogCapture log;
  struct Worker : Render::RenderWorkerBase {};
  Worker worker;
  {
    Render::RenderWorkerBase::RenderSection outer(worker, 7);
    EXPECT_FALSE(outer.isRecursive());
    Render::RenderWorkerBase::RenderSection inner(worker, 7);
    EXPECT_TRUE(inner.isRecursive());
  }
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].message, "recursive scene. index=7 num=1");
  Render::RenderWorkerBase::RenderSection again(worker, 7);
  EXPECT_FALSE(again.isRecursive());
}

}  // namespace
