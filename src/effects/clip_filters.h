#pragma once
// Clipping, oblique and fan clipping, and the mask.
#include "effects/builtin_effect_base.h"

namespace Effect {

class ClipFilter final : public BuiltinEffectBase<ClipFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kClipFilter;
  ClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

class LineClipFilter final : public BuiltinEffectBase<LineClipFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLineClipFilter;
  LineClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

class AngleClipFilter final : public BuiltinEffectBase<AngleClipFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAngleClipFilter;
  AngleClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

class MaskFilter final : public BuiltinEffectBase<MaskFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaskFilter;
  MaskFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

}  // namespace Effect
