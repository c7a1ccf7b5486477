// Images asked for past the largest side: what is made keeps the middle of
// what was asked for, so that the part kept is drawn where it would have
// been, by every filter that widens an image and on both bodies of its
// passes; and every such cut, the radial blur's too, is named once for its
// object in a warning box, by the layer of the object's own scene.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cpu_path.h"
#include "edit/object.h"
#include "edit/shown_frames.h"
#include "effects/border_filters.h"
#include "effects/builtin_effects.h"
#include "effects/color_filters.h"
#include "effects/directional_blurs.h"
#include "effects/distortion_filters.h"
#include "effects/light_filters.h"
#include "effects/scene_model_inputs.h"
#include "effects/transforms.h"
#include "filter_fixture.h"
#include "input_fixture.h"
#include "system/text.h"

namespace EffectsTesting {
namespace {

using TestSupport::builtinRow;
using Path = Effect::BokashiFilter::BlurPath;

constexpr std::int32_t kLargest = 16384;
constexpr char kCut[] = "画像が最大サイズ(16384x16384)を超えたため切り取られました";

// What a cut about the middle leaves out before the kept part of a side.
double cutBefore(std::int32_t asked) { return std::ceil((asked - kLargest) / 2.0); }

// Where a channel of a picture lies across it: the mean column, weighted.
double meanColumn(const Picture& picture, int channel) {
  double sum = 0, weighted = 0;
  for (std::int32_t y = 0; y < picture.height; ++y)
    for (std::int32_t x = 0; x < picture.width; ++x) {
      sum += picture.at(x, y)[channel];
      weighted += picture.at(x, y)[channel] * (x + 0.5);
    }
  return sum > 0 ? weighted / sum : -1;
}

// An opaque red band of 1000 columns in the middle of a transparent
// picture two rows high.
Picture redBand(std::int32_t width) {
  return makePicture(width, 2, [&](std::int32_t x, std::int32_t) {
    return std::abs(x + 0.5 - width / 2.0) < 500 ? Rgba4{1, 0, 0, 1} : Rgba4{0, 0, 0, 0};
  });
}

class CutImagesFilterTest
    : public FilterTestOf<Effect::BasicExpand, Effect::BokashiFilter, Effect::BlurFilter, Effect::BorderFilter,
                          Effect::LightFilter, Effect::DropShadowFilter, Effect::ResizeFilter,
                          Effect::ColorShiftFilter> {};

// Each filter widens a band past the largest side: the band's middle is
// where the image as asked had it, less what the cut left out before the
// kept part; the kept image is the largest side wide. On the CPU path the
// kernels give the shaders' pixels.
TEST_F(CutImagesFilterTest, AWidenedImageKeepsTheMiddleOfWhatWasAsked) {
  auto expand = make<Effect::BasicExpand>();
  auto blur = make<Effect::BokashiFilter>();
  auto radial = make<Effect::BlurFilter>();
  auto border = make<Effect::BorderFilter>();
  auto light = make<Effect::LightFilter>();
  auto shadow = make<Effect::DropShadowFilter>();
  auto resize = make<Effect::ResizeFilter>();
  auto colourShift = make<Effect::ColorShiftFilter>();
  struct Case {
    const char* name;
    const char* shader;
    std::shared_ptr<Effect::EffectBase> filter;
    std::function<void()> set;
    std::int32_t width;       // of the band's picture
    std::int32_t askedWidth;  // of the filter's image
    double askedMiddle;       // of the band in it
    int channel = 0;          // measured: the band's red, or its alpha
  };
  const Case cases[] = {
      // Uneven margins: the band moves 300 right.
      {"expand", "copy_offset", expand, [&] { expand->left.setValue(300, 0), expand->right.setValue(100, 0); }, 16000,
       16400, 8300},
      // Only across (aspect 100), in two box passes of half the range each.
      {"blur, pixel passes", "blur_horizontal_expand", blur,
       [&] { blur->range.setValue(150, 0), blur->aspect.setValue(100, 0), blur->common->path = Path::Pixel; }, 16200,
       16500, 8250},
      {"blur, line passes", "blur_horizontal_expand_line", blur,
       [&] { blur->range.setValue(300, 0), blur->common->path = Path::Compute; }, 16200, 16800, 8400},
      // Streaks towards the middle: 900 pixels on each side.
      {"radial blur", "radial_blur", radial, [&] { radial->range.setValue(10, 0); }, 16200, 18000, 9000},
      {"border", "border_direct_color", border, [&] { border->size.setValue(4, 0); }, 16380, 16388, 8194},
      {"light", "light_horizontal_expand", light, [&] { light->spread.setValue(20, 0); }, 16380, 16420, 8210},
      // Twice as wide.
      {"resize", "resize", resize, [&] { resize->x.setValue(200, 0); }, 8200, 16400, 8200},
      // Red 50 to the right, blue 50 to the left: the alpha stays.
      {"colour shift", "color_shift", colourShift, [&] { colourShift->shift.setValue(50, 0); }, 16300, 16400, 8200, 3},
      // The shadow 40 to the left, blurred by 10: the band 50 in.
      {"drop shadow", "copy_offset", shadow, [] {}, 16340, 16400, 8220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    const Picture band = redBand(c.width);
    const auto filtered = [&] { return read(*c.filter->filterVideo(context_, upload(band))); };
    const double expected = c.askedMiddle - cutBefore(c.askedWidth);
    std::vector<Picture> pictures;
    if (cpuPath()) {
      auto [cpu, gpu] = bothBodies(c.shader, filtered);
      expectBodies(cpu, gpu);
      pictures = {std::move(cpu), std::move(gpu)};
    } else {
      pictures.push_back(filtered());
    }
    for (const Picture& picture : pictures) {
      EXPECT_EQ(picture.width, kLargest);
      EXPECT_NEAR(meanColumn(picture, c.channel), expected, 0.5);
    }
  }
}

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::FigureLoad>(), builtinRow<Effect::VideoOutput>(), builtinRow<Effect::BasicExpand>(),
    builtinRow<Effect::BlurFilter>(), builtinRow<Effect::SceneLoad>(),  builtinRow<Effect::MovieOutput>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

class CutImagesSceneTest : public InputSceneTest {
 protected:
  CutImagesSceneTest() : InputSceneTest(&effects) {}

  // A white circle of the figure's defaults (or of the side) in the middle
  // of the frame, widened by area expansions of 4000 on the left and the
  // right.
  static std::shared_ptr<Edit::Object> widenedCircle(Edit::Scene& scene, std::int32_t layer, int expansions,
                                                     double side = 100) {
    auto circle = scene.createObject(Effect::FigureLoad::kName, layer, 0, 99);
    dynamic_cast<Effect::FigureLoad&>(*circle->effects.at(0)).size.setValue(side, 0);
    for (int i = 0; i < expansions; ++i) {
      auto& expand =
          dynamic_cast<Effect::BasicExpand&>(Edit::Object::addEffectByName(*circle, Effect::BasicExpand::kName, nullptr));
      expand.left.setValue(4000, 0);
      expand.right.setValue(4000, 0);
    }
    return circle;
  }
  // The warning boxes that name a cut; a cut is never told as an error
  // (the object is drawn).
  std::vector<std::string> told() const {
    for (const auto& entry : log_.ofType("ERROR"))
      EXPECT_EQ(entry.message.find(kCut), std::string::npos) << entry.tag << ": " << entry.message;
    std::vector<std::string> found;
    for (const auto& entry : log_.ofType("WARN"))
      if (entry.tag == "System::Notice::showWarning" && entry.message.find(kCut) != std::string::npos)
        found.push_back(entry.message);
    return found;
  }
  static float alphaAtCentre(std::int32_t frame) { return shown(frame).at(8, 8)[3]; }
};

// The circle sits in the middle of a 24100-pixel image: cut, it is still
// drawn where it stands, and the user is told once.
TEST_F(CutImagesSceneTest, ACircleWidenedPastTheLargestSideIsDrawnInItsPlace) {
  std::shared_ptr<Edit::Object> circle;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    circle = widenedCircle(section.getScene(), 0, 3);
  }
  EXPECT_GT(alphaAtCentre(0), 0.99f);
  EXPECT_GT(alphaAtCentre(1), 0.99f);
  const std::vector<std::string> boxes = told();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(System::toUtf8(Edit::shownObjectWithFrames(*circle))), std::string::npos) << boxes[0];
}

// A radial blur that streaks a dot widened to 16010 pixels 3 % wider
// (16505) cuts its image as the other filters do, and the object is named
// once. (The streak's samples grow with the range: a wider one costs
// seconds a frame on the CPU path.)
TEST_F(CutImagesSceneTest, ARadialBlurCutAtTheLargestSideIsNamed) {
  std::shared_ptr<Edit::Object> circle;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    circle = widenedCircle(section.getScene(), 1, 2, 10);
    auto& radial =
        dynamic_cast<Effect::BlurFilter&>(Edit::Object::addEffectByName(*circle, Effect::BlurFilter::kName, nullptr));
    radial.range.setValue(3, 0);
  }
  shown(0);
  shown(1);
  const std::vector<std::string> boxes = told();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(System::toUtf8(Edit::shownObjectWithFrames(*circle))), std::string::npos) << boxes[0];
}

// A cut object of scene 1, drawn through a scene object of the root
// scene, is named by its own layer, not by the root scene's layer of the
// same number.
TEST_F(CutImagesSceneTest, AnObjectOfAnotherSceneIsNamedByItsOwnLayer) {
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& inner = *edit().project.getOrCreateScene(1);
    inner.width = inner.height = 16;
    inner.rate = 30, inner.scale = 1, inner.audioRate = 48000;
    widenedCircle(inner, 0, 3);
    inner.getLayerObjectList(0).layer->name = L"Inner";
    inner.updateLayers();
    Edit::Scene& root = section.getScene();
    auto outer = root.createObject(Effect::SceneLoad::kName, 0, 0, 99);
    dynamic_cast<Effect::SceneLoad&>(*outer->effects.at(0)).scene.value = 1;
    root.getLayerObjectList(0).layer->name = L"Outer";
  }
  EXPECT_GT(alphaAtCentre(0), 0.99f);
  const std::vector<std::string> boxes = told();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\nInner : "), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("Outer"), std::string::npos) << boxes[0];
}

}  // namespace
}  // namespace EffectsTesting
