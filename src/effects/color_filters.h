#pragma once
// Colour correction, gradation, monochrome, extended colour setting and colour shift.
#include "effects/builtin_effect_base.h"

namespace Effect {

class ColorFilter final : public BuiltinEffectBase<ColorFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorFilter;
  ColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class GradationFilter final : public BuiltinEffectBase<GradationFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGradationFilter;
  GradationFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class MonochromeFilter final : public BuiltinEffectBase<MonochromeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMonochromeFilter;
  MonochromeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class ExpandedColorFilter final : public BuiltinEffectBase<ExpandedColorFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kExpandedColorFilter;
  ExpandedColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class ColorShiftFilter final : public BuiltinEffectBase<ColorShiftFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorShiftFilter;
  ColorShiftFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

}  // namespace Effect
