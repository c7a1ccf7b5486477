#pragma once
// What the benchmarks that render scenes of image objects share beyond the
// edit services: the stand-in image input that hands a decoded picture to
// its chain.
#include <cstdint>
#include <memory>

#include "edit_setup.h"
#include "effect/effect_base.h"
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
