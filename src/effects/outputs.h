#pragma once
// The standard drawing, audio playback, video playback and basic output.
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/output_audio.h"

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

class AudioOutput final : public BuiltinEffectBase<AudioOutput>, public OutputAudioEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioOutput;
  AudioOutput() : BuiltinEffectBase(kOutput, kAudio, 2, L"") {}
  // Volume and pan on the context's gains, then the mix.
  void outputAudio(Render::RenderAudioObject& context, Media::AudioBuffer& target, Media::AudioBuffer& audio) override;

  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
};

class MovieOutput final : public BasicOutput<MovieOutput>, public OutputAudioEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieOutput;
  MovieOutput() : BasicOutput(kVideoAudio) {}
  // Volume on the context's gains, then the mix.
  void outputAudio(Render::RenderAudioObject& context, Media::AudioBuffer& target, Media::AudioBuffer& audio) override;

  // After the drawing items of the base.
  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
};

class SimpleOutput final : public BuiltinEffectBase<SimpleOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSimpleOutput;
  SimpleOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") {}
};

}  // namespace Effect
