#pragma once
// Bevel, edge extraction and sharpen.
#include "effects/builtin_effect_base.h"

namespace Effect {

class BevelFilter final : public BuiltinEffectBase<BevelFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBevelFilter;
  BevelFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}
};

class EdgeFilter final : public BuiltinEffectBase<EdgeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kEdgeFilter;
  EdgeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

class ShapeFilter final : public BuiltinEffectBase<ShapeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kShapeFilter;
  ShapeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

}  // namespace Effect
