#pragma once
// Off-screen drawing and the image loop: filters that change what the rest
// of the chain works on. Off-screen drawing places the object into a
// frame-sized image, so the filters after it see the placed object in frame
// coordinates and the output copies it 1:1; the image loop repeats the
// image in a grid, as one image or as separate sub-objects.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/object_drawing.h"

namespace Effect {

class TempDraw final : public BuiltinEffectBase<TempDraw>, public OutputShaderEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTempDraw;
  TempDraw() : BuiltinEffectBase(kFilter, kVideo, 1, L"") {}
  // The object at its full placement in a frame-sized image, the context's
  // placement reset; a second one in a chain passes the image on.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
};

class ImageLoop final : public BuiltinEffectBase<ImageLoop> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kImageLoop;
  ImageLoop() : BuiltinEffectBase(kFilter, kVideo, 1, L"配置") {}
  // The grid as one image, or (separate objects) every tile drawn through
  // the rest of the chain and no image left.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber columns{items, L"横回数", 1, 1, 100, 1};
  EffectItemNumber rows{items, L"縦回数", 1, 1, 100, 1};
  EffectItemNumber offsetX{items, L"オフセットX", 0, -10000, 10000, 0.001};
  EffectItemNumber offsetY{items, L"オフセットY", 0, -10000, 10000, 0.001};
  EffectItemCheck separate{items, L"個別オブジェクト", false};
};

}  // namespace Effect
