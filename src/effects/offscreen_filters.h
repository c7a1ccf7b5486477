#pragma once
// Off-screen drawing and the image loop.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class TempDraw final : public BuiltinEffectBase<TempDraw> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTempDraw;
  TempDraw() : BuiltinEffectBase(kFilter, kVideo, 1, L"") {}
};

class ImageLoop final : public BuiltinEffectBase<ImageLoop> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kImageLoop;
  ImageLoop() : BuiltinEffectBase(kFilter, kVideo, 1, L"配置") {}

  EffectItemNumber columns{items, L"横回数", 1, 1, 100, 1};
  EffectItemNumber rows{items, L"縦回数", 1, 1, 100, 1};
  EffectItemNumber offsetX{items, L"オフセットX", 0, -10000, 10000, 0.001};
  EffectItemNumber offsetY{items, L"オフセットY", 0, -10000, 10000, 0.001};
  EffectItemCheck separate{items, L"個別オブジェクト", false};
};

}  // namespace Effect
