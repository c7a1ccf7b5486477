#pragma once
// Volume fade, mono and volume.
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class AudioFadeFilter final : public BuiltinEffectBase<AudioFadeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioFadeFilter;
  AudioFadeFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}

  EffectItemNumber fadeIn{items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber fadeOut{items, L"アウト", 0.5, 0, 10, 0.01};
};

class AudioMonoFilter final : public BuiltinEffectBase<AudioMonoFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioMonoFilter;
  AudioMonoFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}

  EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.01};
};

class AudioVolume final : public BuiltinEffectBase<AudioVolume> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioVolume;
  AudioVolume() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}

  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
};

}  // namespace Effect
