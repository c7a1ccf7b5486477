// The transition masks drawn with the effects' services, as start-up
// installs them: the blurred figure wipes through the shared blur.
#include <gtest/gtest.h>

#include "effects/blur_filter.h"
#include "effects/transition_services.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

class TransitionMaskTest : public DrawingFilterTest {
 protected:
  void SetUp() override {
    DrawingFilterTest::SetUp();
    installed_.install(Media::neighbours().transitions, Effect::transitionServices());
  }
  void TearDown() override {
    installed_.remove();
    DrawingFilterTest::TearDown();
  }
  const Resource::TransitionItem& item(std::size_t index) { return drawing().transitions->item(index); }

 private:
  System::Installer installed_;
};

TEST_F(TransitionMaskTest, BlurredFigureWipesUseTheSharedBlur) {
  for (std::size_t index : {0u, 6u}) {
    SCOPED_TRACE(index);
    const Picture sharp = read(*item(index).createImage(40, 30, 0.5f, 0, false));
    const Picture blurred = read(*item(index).createImage(40, 30, 0.5f, 5, false));
    auto expected = Effect::blurPrototype().blur(upload(sharp), 5, 0, Effect::BokashiFilter::BlurMode::KeepClamp);
    expectPicture(blurred, read(*expected), 1e-3f);
    // The edge is soft: some alpha lies strictly between 0 and 1 that the
    // sharp mask (antialiased on one pixel only) does not have.
    std::size_t soft = 0, sharpSoft = 0;
    for (std::size_t i = 3; i < blurred.rgba.size(); i += 4) {
      soft += blurred.rgba[i] > 0.05f && blurred.rgba[i] < 0.95f;
      sharpSoft += sharp.rgba[i] > 0.05f && sharp.rgba[i] < 0.95f;
    }
    EXPECT_GT(soft, 2 * sharpSoft);
  }
}

}  // namespace
}  // namespace EffectsTesting
