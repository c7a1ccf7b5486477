// The check of the huge-pictures benchmark: frames drawn here as the
// renderer draws the scene (each picture centred on its place, the layers
// in order), with every picture, with one left out, or with one in another
// picture's colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "picture_places.h"

namespace {

using namespace PicturePlaces;

// The frame with the pictures drawn, each in the colour given for it (an
// index into colour(), or -1 for none).
Frame drawn(const Layout& layout, const std::vector<int>& colours) {
  return [layout, colours](int x, int y) {
    Pixel p;
    for (int i = 0; i < layout.count; ++i) {
      const double cx = layout.width / 2.0 + layout.x(i), cy = layout.height / 2.0;
      const bool inside = std::fabs(x + 0.5 - cx) < layout.side / 2.0 && std::fabs(y + 0.5 - cy) < layout.side / 2.0;
      if (!inside || colours[static_cast<std::size_t>(i)] < 0) continue;
      const Colour c = colour(colours[static_cast<std::size_t>(i)]);
      p = {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1};
    }
    return p;
  };
}

std::vector<int> picturesOf(const std::vector<Fault>& faults) {
  std::vector<int> pictures;
  for (const Fault& f : faults) pictures.push_back(f.picture);
  return pictures;
}

TEST(PicturePlaces, NamesEachPictureTheFrameLeavesOut) {
  // Pictures wider than the frame and smaller than it, an odd side.
  for (const Layout& layout : {Layout{192, 108, 1601, 3}, Layout{192, 108, 90, 4}, Layout{1920, 1080, 16000, 6}}) {
    SCOPED_TRACE("side " + std::to_string(layout.side) + ", " + std::to_string(layout.count) + " pictures");
    ASSERT_TRUE(layout.valid());
    std::vector<int> every;
    for (int i = 0; i < layout.count; ++i) every.push_back(i);
    EXPECT_TRUE(missing(layout, drawn(layout, every)).empty());
    for (int left = 0; left < layout.count; ++left) {
      std::vector<int> colours = every;
      colours[static_cast<std::size_t>(left)] = -1;
      EXPECT_EQ(picturesOf(missing(layout, drawn(layout, colours))), std::vector<int>{left});
    }
    // The same picture on every layer: all but the top one are missing.
    std::vector<int> expected(every.begin(), every.end() - 1);
    EXPECT_EQ(picturesOf(missing(layout, drawn(layout, std::vector<int>(every.size(), layout.count - 1)))),
              expected);
  }
}

TEST(PicturePlaces, RefusesLayoutsThatHideAPicture) {
  EXPECT_FALSE((Layout{1920, 1080, 4, 3}.valid()));  // no pixel inside its edges
  EXPECT_FALSE((Layout{100, 100, 1000, 30}.valid()));  // strips narrower than their edges
  EXPECT_FALSE((Layout{1920, 1080, 16000, 0}.valid()));
  EXPECT_FALSE((Layout{1920, 1080, 16000, kMaxPictures + 1}.valid()));
  EXPECT_TRUE((Layout{1920, 1080, 16000, kMaxPictures}.valid()));
}

}  // namespace
