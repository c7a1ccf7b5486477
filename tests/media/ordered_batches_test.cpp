// Batches of triangles for serialised ordered draws: the halves of a quad
// and the neighbours of a mesh share one, an overlapping triangle starts
// the next, a triangle that reaches behind the eye stands alone, and what
// lies outside the target is left out.
#include <gtest/gtest.h>

#include "media/ordered_batches.h"

namespace {

using Clip = std::vector<std::array<float, 4>>;

// Pixel positions on a 100 x 100 target as clip coordinates (w = 1).
std::array<float, 4> at(float x, float y) { return {x / 50 - 1, 1 - y / 50, 0.5f, 1}; }

TEST(OrderedBatchesTest, TrianglesShareABatchUnlessTheyOverlap) {
  struct Case {
    const char* name;
    Clip clip;
    std::vector<std::uint32_t> starts;
  };
  const Case cases[] = {
      {"a quad's halves", {at(10, 10), at(60, 10), at(10, 60), at(60, 10), at(10, 60), at(60, 60)}, {}},
      {"two apart", {at(0, 0), at(10, 0), at(0, 10), at(50, 50), at(60, 50), at(50, 60)}, {}},
      {"one over the other", {at(10, 10), at(60, 10), at(10, 60), at(20, 20), at(70, 20), at(20, 70)}, {1}},
      {"a third over the first",
       {at(10, 10), at(40, 10), at(10, 40), at(60, 60), at(90, 60), at(60, 90), at(15, 15), at(30, 15), at(15, 30)},
       {2}},
      {"only a corner shared", {at(10, 10), at(30, 10), at(10, 30), at(30, 10), at(50, 10), at(30, 30)}, {}},
      {"nearly touching, not shared",
       {at(10, 10), at(30, 10), at(10, 30), at(30.001f, 10), at(50, 10), at(30.001f, 30)},
       {1}},
      {"behind the eye",
       {at(0, 0), at(10, 0), at(0, 10), {0, 0, 0.5f, -1}, at(60, 60), at(70, 60), at(80, 80), at(90, 80), at(80, 90)},
       {1, 2}},
      {"outside the target", {at(10, 10), at(60, 10), at(10, 60), at(200, 10), at(260, 10), at(200, 60)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Media::orderedBatchStarts(c.clip, 100, 100), c.starts);
  }
}

}  // namespace
