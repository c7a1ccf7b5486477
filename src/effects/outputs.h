#pragma once
// The standard drawing, audio playback, video playback and basic output.
#include "effects/builtin_effect_base.h"

namespace Effect {

// The standard drawing and the movie playback share one output base.
template <typename T>
class BasicOutput : public BuiltinEffectBase<T> {
 public:
  explicit BasicOutput(EffectMedia media) : BuiltinEffectBase<T>(kOutput, media, media, L"") {}
};

class VideoOutput final : public BasicOutput<VideoOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kVideoOutput;
  VideoOutput() : BasicOutput(kVideo) {}
};

class AudioOutput final : public BuiltinEffectBase<AudioOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioOutput;
  AudioOutput() : BuiltinEffectBase(kOutput, kAudio, 2, L"") {}
};

class MovieOutput final : public BasicOutput<MovieOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieOutput;
  MovieOutput() : BasicOutput(kVideoAudio) {}
};

class SimpleOutput final : public BuiltinEffectBase<SimpleOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSimpleOutput;
  SimpleOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") {}
};

}  // namespace Effect
