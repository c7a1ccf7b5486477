#pragma once
// The audio waveform image input.
#include "effects/builtin_effect_base.h"

namespace Effect {

class WaveImageInput final : public BuiltinEffectBase<WaveImageInput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kWaveImageInput;
  WaveImageInput() : BuiltinEffectBase(kInput, kVideo, 1, L"カスタムオブジェクト") {}
};

}  // namespace Effect
