#pragma once
// The particle output.
#include "effects/builtin_effect_base.h"

namespace Effect {

class ParticleOutput final : public BuiltinEffectBase<ParticleOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kParticleOutput;
  ParticleOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") {}
  // Its objects start with a figure, so the object menu lists it.
  const EffectDefine* getDefaultInputEffect() override;
};

}  // namespace Effect
