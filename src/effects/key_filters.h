#pragma once
// Colour-range conversion and the chroma, luminance and colour keys.
#include "effects/builtin_effect_base.h"

namespace Effect {

class ColorChangeFilter final : public BuiltinEffectBase<ColorChangeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorChangeFilter;
  ColorChangeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class ChromaKeyFilter final : public BuiltinEffectBase<ChromaKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kChromaKeyFilter;
  ChromaKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

class LuminanceKeyFilter final : public BuiltinEffectBase<LuminanceKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLuminanceKeyFilter;
  LuminanceKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

class ColorKeyFilter final : public BuiltinEffectBase<ColorKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorKeyFilter;
  ColorKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

}  // namespace Effect
