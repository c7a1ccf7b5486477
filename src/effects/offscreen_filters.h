#pragma once
// Off-screen drawing and the image loop.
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
};

}  // namespace Effect
