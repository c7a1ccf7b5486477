#pragma once
// What the benchmarks that render scenes of image objects share beyond the
// edit services: the stand-in image input that hands a decoded picture to
// its chain, the layered compositions of distinct pictures (the standard
// composition among them) and their frame check.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composition.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit_setup.h"
#include "effect/effect_base.h"
#include "effect/number_item.h"
#include "effects/blur_filter.h"
#include "frame_check.h"
#include "media/gpu_image.h"
#include "render_frame.h"

// The decoded picture of an image object, copied for every frame as an
// image input hands its cached picture to the chain.
class PictureInput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"bench picture";
  PictureInput() : EffectBase(kName, Effect::kInput, Effect::kVideo) { objectType = 1; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<PictureInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject&) override { return picture->clone(); }
  std::shared_ptr<Media::ResourceBuffer> picture;
};

// A picture of one premultiplied colour.
inline std::shared_ptr<Media::ResourceBuffer> solidPicture(std::uint32_t width, std::uint32_t height,
                                                           const float (&colour)[4]) {
  auto picture = std::make_shared<Media::ResourceBuffer>(width, height);
  picture->clear(colour);
  return picture;
}

// Objects of pictures on layers 0 ... count - 1 over the frames
// [0, frames), one picture each, each drawn with the plain blend and moved
// right by step pixels per layer; with a range, blurred by "ぼかし" (which
// the benchmark registers), added as the user adds it: after the input and
// the output, which the chain keeps at index 1, so it runs before the
// output draws.
struct PictureLayers {
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
  int count = 8;
  std::int32_t step = 0;
  std::int32_t blurRange = 0;

  void place(Edit::Scene& scene, const std::vector<std::shared_ptr<Media::ResourceBuffer>>& pictures,
             std::int32_t frames) const {
    scene.width = static_cast<std::int32_t>(width);
    scene.height = static_cast<std::int32_t>(height);
    for (int i = 0; i < count; ++i) {
      auto object = scene.createObject(PictureInput::kName, i, 0, frames - 1);
      dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = pictures.at(static_cast<std::size_t>(i));
      // Whole-pixel offsets keep one sample per pixel.
      dynamic_cast<Effect::EffectItemNumber&>(*object->effects.at(1)->items.at(0)).setValue(i * step, 0);
      if (blurRange <= 0) continue;
      auto& blur = dynamic_cast<Effect::BokashiFilter&>(
          Edit::Object::addEffectByName(*object, Effect::BokashiFilter::kName, nullptr));
      blur.range.setValue(blurRange, 0);
    }
  }
};

// The layers' distinct pictures as a benchmark keeps them: as their files
// hold them (8-bit, composition.h, which the peers read as PNG files), as
// the image input keeps them (premultiplied, in the working format), and
// the reference of their composition, computed on first use.
class LayerPictures {
 public:
  explicit LayerPictures(const PictureLayers& layers) : layers(layers) {
    for (int i = 0; i < layers.count; ++i) {
      files.push_back(Composition::picture(i, layers.width, layers.height));
      uploaded.push_back(FrameCheck::uploadPicture(FrameCheck::stored(files.back()), layers.width, layers.height));
    }
  }

  void place(Edit::Scene& scene, std::int32_t frames) const { layers.place(scene, uploaded, frames); }

  const Composition::Reference& reference() const {
    if (!reference_) {
      const Composition::Kernel kernel =
          layers.blurRange > 0 ? Composition::rangeKernel(layers.blurRange) : Composition::Kernel{};
      reference_ = Composition::reference({&files, layers.step, kernel});
    }
    return *reference_;
  }

  // Our frame: the check every side passes, and the working format's
  // precision at points spread over it; fails the benchmark when it differs.
  bool check(benchmark::State& state, const Media::ImageBuffer& image) const {
    const FrameCheck::FramePixels pixels(image);
    if (!FrameCheck::checkComposition(state, "ours", FrameCheck::overBlack(pixels), reference())) return false;
    std::vector<FrameCheck::Picture> pictures;
    std::vector<std::int32_t> offsets;
    for (int i = 0; i < layers.count; ++i) {
      pictures.push_back(FrameCheck::stored(files[static_cast<std::size_t>(i)]));
      offsets.push_back(i * layers.step);
    }
    const auto at = [&](std::int32_t x, std::int32_t y) {
      return FrameCheck::layersAt(pictures, offsets, layers.blurRange, x, y);
    };
    return FrameCheck::check(state, pixels, FrameCheck::samplesAt(FrameCheck::spreadPoints(), at),
                             FrameCheck::kHalfFrameTolerance);
  }

  const PictureLayers layers;
  std::vector<Composition::Picture> files;
  std::vector<std::shared_ptr<Media::ResourceBuffer>> uploaded;

 private:
  mutable std::optional<Composition::Reference> reference_;
};

// The standard composition: 8 full-frame layers of distinct pictures, each
// blurred at range 9 (two box passes per axis, about a Gaussian of sigma
// 4.1).
constexpr PictureLayers kStandardComposition{1920, 1080, 8, 0, 9};
