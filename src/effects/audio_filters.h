#pragma once
// The audio filters: volume and pan, volume fade, mono. They run once per
// frame of sound on the object's block, before its output mixes it; each
// block follows from the frame number alone, so blocks render in any order.
// The volume filter only scales the gains the output applies; fade and mono
// change the samples in place.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class AudioFadeFilter final : public BuiltinEffectBase<AudioFadeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioFadeFilter;
  AudioFadeFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
  // Ramps the block from the gain at its frame's start to the gain one
  // frame later: silence at the object's first sample when fading in, and
  // from the start of its last frame when fading out.
  std::unique_ptr<Media::AudioBuffer> filterAudio(Render::RenderAudioObject& context,
                                                  std::unique_ptr<Media::AudioBuffer> audio) override;

  EffectItemNumber fadeIn{items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber fadeOut{items, L"アウト", 0.5, 0, 10, 0.01};
};

class AudioMonoFilter final : public BuiltinEffectBase<AudioMonoFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioMonoFilter;
  AudioMonoFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
  // Both channels become the weighted sum of the two: "比率" -100 keeps
  // the left only, 100 the right only, 0 the sum of both (a signal on both
  // channels doubles); a one-channel block is already mono and passes
  // unchanged.
  std::unique_ptr<Media::AudioBuffer> filterAudio(Render::RenderAudioObject& context,
                                                  std::unique_ptr<Media::AudioBuffer> audio) override;

  EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.01};
};

class AudioVolume final : public BuiltinEffectBase<AudioVolume> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioVolume;
  AudioVolume() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
  // Multiplies the context's gains; the samples stay as they are.
  std::unique_ptr<Media::AudioBuffer> filterAudio(Render::RenderAudioObject& context,
                                                  std::unique_ptr<Media::AudioBuffer> audio) override;

  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
};

// Multiplies the gains by a volume and a pan, both in percent: pan p > 0
// takes 1 - p / 100 off the left, p < 0 takes 1 + p / 100 off the right.
void applyVolumePan(float& left, float& right, double volume, double pan);

}  // namespace Effect
