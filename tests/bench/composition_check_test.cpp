// The one check that every side's frame of the standard composition passes
// in the comparison with the peers: frames made here as a side might make
// them, right (other kernels, rounded to 8 bits at every blend as the peers
// blend) or wrong (no blur, a blur a quarter weaker, a layer missing),
// against the composition's reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "composition.h"

namespace {

using namespace Composition;

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;
constexpr int kLayers = 8;

enum class Rounding { None, Nearest, Down };

// A way of making the frame, and whether it is the composition.
struct Making {
  const char* name;
  Kernel kernel;
  Rounding rounding = Rounding::None;
  int missing = -1;  // the layer left out
  bool composed = true;
};

// A Gaussian cut at three sigma, as the peers' blurs are asked for.
Kernel gaussian(double sigma) {
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  Kernel k(static_cast<std::size_t>(2 * reach + 1));
  double sum = 0;
  for (int i = -reach; i <= reach; ++i)
    sum += k[static_cast<std::size_t>(i + reach)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& w : k) w /= sum;
  return k;
}

void round(Frame& frame, Rounding rounding) {
  if (rounding == Rounding::Nearest)
    for (float& v : frame.rgb) v = std::round(v * 255) / 255;
  if (rounding == Rounding::Down)
    for (float& v : frame.rgb) v = std::floor(v * 255 + 1e-4f) / 255;
}

// The frames of the makings; each layer is made once for every making
// with its kernel.
std::vector<Frame> make(const std::vector<Picture>& pictures, const std::vector<Making>& makings) {
  std::vector<Frame> frames(makings.size(), blackFrame(kWidth, kHeight));
  std::vector<bool> done(makings.size(), false);
  LayerMaker maker;
  for (std::size_t first = 0; first < makings.size(); ++first) {
    if (done[first]) continue;
    for (int i = 0; i < kLayers; ++i) {
      const Layer& layer = maker.make(pictures[static_cast<std::size_t>(i)], makings[first].kernel);
      for (std::size_t m = first; m < makings.size(); ++m) {
        if (makings[m].kernel != makings[first].kernel || makings[m].missing == i) continue;
        drawOver(frames[m], layer, 0);
        round(frames[m], makings[m].rounding);
      }
    }
    for (std::size_t m = first; m < makings.size(); ++m)
      done[m] = done[m] || makings[m].kernel == makings[first].kernel;
  }
  return frames;
}

TEST(CompositionCheck, AcceptsThePeersWaysAndRefusesLessWork) {
  std::vector<Picture> pictures;
  for (int i = 0; i < kLayers; ++i) pictures.push_back(picture(i, kWidth, kHeight));
  const Kernel asked = rangeKernel(9);  // boxes of radius 5 and 4, about a Gaussian of sigma 4.1
  // The reference as Composition::reference makes it, from the first two.
  const std::vector<Making> makings = {
      {"the composition", asked},
      {"the layers without blur", {}},
      {"rounded at every blend", asked, Rounding::Nearest},
      {"rounded down at every blend", asked, Rounding::Down},
      {"a Gaussian of sigma 4, rounded", gaussian(4), Rounding::Nearest},
      {"no blur", {}, Rounding::Nearest, -1, false},
      {"a Gaussian of sigma 3", gaussian(3), Rounding::None, -1, false},
      {"every radius a quarter smaller", boxes({3.75, 3}), Rounding::None, -1, false},
      {"the bottom layer missing", asked, Rounding::None, 0, false},
      {"the top layer missing", asked, Rounding::None, kLayers - 1, false},
  };
  const std::vector<Frame> frames = make(pictures, makings);
  const Reference reference{frames[0], frames[1]};
  for (std::size_t m = 2; m < makings.size(); ++m) {
    const Measures measures = measure(frames[m], reference);
    SCOPED_TRACE(std::string(makings[m].name) + ": " + describe(measures));
    EXPECT_EQ(measures.compared, std::size_t{kWidth - 2 * kMargin} * (kHeight - 2 * kMargin));
    EXPECT_EQ(composed(measures), makings[m].composed);
  }
}

TEST(CompositionCheck, RefusesWhatIsNoWholeFrame) {
  const std::vector<Picture> pictures = {picture(0, 64, 48)};
  const Reference reference = Composition::reference({&pictures, 0, rangeKernel(3)});
  const std::string cut(64 * 48 * 3 - 1, '\0');
  for (const Frame& frame : {fromRgb24(64, 48, cut), fromRgb24(48, 64, std::string(64 * 48 * 3, '\0')), Frame{}}) {
    EXPECT_EQ(measure(frame, reference).compared, 0u);
    EXPECT_FALSE(composed(measure(frame, reference)));
  }
  EXPECT_TRUE(composed(measure(reference.blurred, reference)));
}

}  // namespace
