#pragma once
// The movie and audio file inputs.
#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/effect_mixins.h"

namespace Effect {

// The playback position starts with the playable-range movement, which only
// a position's movement menu offers.
void usePlayableRange(EffectItemNumber& position);

class MovieLoad final : public BuiltinEffectBase<MovieLoad>,
                        public Cache::CacheInstance,
                        public InputMultiTrackMovieEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieLoad;
  MovieLoad();

  EffectItemNumber position{items, L"再生位置", 0, 0, 100000, 0.001, kItemMovieNumber};
  EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemFile file{items, L"ファイル", L"VideoFile"};
  EffectItemInteger track{items, L"トラック", 0, 0, 0};
  EffectItemCheck loop{items, L"ループ再生", false};
  EffectItemInteger withAudio{items, L"音声付き", 0, 0, 1, kItemHiddenInteger};
  EffectItemYUV yuv{items, L"YUV"};
};

class AudioLoad final : public BuiltinEffectBase<AudioLoad>,
                        public Cache::CacheInstance,
                        public InputMultiTrackMovieEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioLoad;
  AudioLoad();

  EffectItemNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
  EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemFile file{items, L"ファイル", L"AudioFile"};
  EffectItemInteger track{items, L"トラック", 0, 0, 0};
  EffectItemCheck loop{items, L"ループ再生", false};
};

}  // namespace Effect
