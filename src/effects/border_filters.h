#pragma once
// The border and the drop shadow.
#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class BorderFilter final : public BuiltinEffectBase<BorderFilter>, public Cache::CacheInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderFilter;
  BorderFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}

  EffectItemNumber size{items, L"サイズ", 5, 0, 500, 1};
  EffectItemNumber blur{items, L"ぼかし", 5, 0, 100, 1};
  EffectItemColor color{items, L"縁色", 0xffffff};
  EffectItemFile pattern{items, L"パターン画像", L"ImageFile"};
};

class DropShadowFilter final : public BuiltinEffectBase<DropShadowFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDropShadowFilter;
  DropShadowFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}

  EffectItemNumber x{items, L"X", -40, -1000, 1000, 1};
  EffectItemNumber y{items, L"Y", 24, -1000, 1000, 1};
  EffectItemNumber density{items, L"濃さ", 40, 0, 100, 0.1};
  EffectItemNumber spread{items, L"拡散", 10, 0, 500, 1};
  EffectItemColor color{items, L"影色", 0x000000};
  EffectItemCheck separate{items, L"影を別オブジェクトで描画", false};
};

}  // namespace Effect
