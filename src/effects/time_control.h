#pragma once
// The time control.
#include "effects/builtin_effect_base.h"

namespace Effect {

class TimeControl final : public BuiltinEffectBase<TimeControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTimeControl;
  TimeControl() : BuiltinEffectBase(kControl, kVideoAudio, 5, L"オブジェクト制御") {}
};

}  // namespace Effect
