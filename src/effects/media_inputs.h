#pragma once
// The movie and audio file inputs.
#include "effects/builtin_effect_base.h"

namespace Effect {

class MovieLoad final : public BuiltinEffectBase<MovieLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieLoad;
  MovieLoad() : BuiltinEffectBase(kInput, kVideoAudio, 3, L"") {}
};

class AudioLoad final : public BuiltinEffectBase<AudioLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioLoad;
  AudioLoad() : BuiltinEffectBase(kInput, kAudio, 2, L"") {}
};

}  // namespace Effect
