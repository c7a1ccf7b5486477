#pragma once
// Volume fade, mono and volume.
#include "effects/builtin_effect_base.h"

namespace Effect {

class AudioFadeFilter final : public BuiltinEffectBase<AudioFadeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioFadeFilter;
  AudioFadeFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
};

class AudioMonoFilter final : public BuiltinEffectBase<AudioMonoFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioMonoFilter;
  AudioMonoFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
};

class AudioVolume final : public BuiltinEffectBase<AudioVolume> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioVolume;
  AudioVolume() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
};

}  // namespace Effect
