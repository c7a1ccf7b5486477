#pragma once
// The standard drawing, audio playback, video playback and basic output.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/effect_mixins.h"
#include "effects/item_lists.h"

namespace Effect {

// The standard drawing and the movie playback share one output base.
template <typename T>
class BasicOutput : public BuiltinEffectBase<T> {
 public:
  explicit BasicOutput(EffectMedia media) : BuiltinEffectBase<T>(kOutput, media, media, L"") {}

  EffectItemNumber x{this->items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{this->items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{this->items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup group{this->items, L"Group", {&x, &y, &z}};
  EffectItemNumber centerX{this->items, L"中心X", 0, -5000, 5000, 0.01};
  EffectItemNumber centerY{this->items, L"中心Y", 0, -5000, 5000, 0.01};
  EffectItemNumber centerZ{this->items, L"中心Z", 0, -5000, 5000, 0.01};
  EffectItemNumber rotationX{this->items, L"X軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationY{this->items, L"Y軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationZ{this->items, L"Z軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber zoom{this->items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber aspect{this->items, L"縦横比", 0, -100, 100, 0.001};
  EffectItemNumber transparency{this->items, L"透明度", 0, 0, 100, 0.01};
  EffectItemSelect blend{this->items, L"合成モード", 0, blendModeList()};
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

  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
};

class MovieOutput final : public BasicOutput<MovieOutput>, public OutputAudioEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieOutput;
  MovieOutput() : BasicOutput(kVideoAudio) {}

  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
};

class SimpleOutput final : public BuiltinEffectBase<SimpleOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSimpleOutput;
  SimpleOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") {}

  EffectItemNumber x{items, L"X", 0, -10000, 10000, 1};
  EffectItemNumber y{items, L"Y", 0, -10000, 10000, 1};
  EffectItemNumberGroup group{items, L"Group", {&x, &y}};
  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
  EffectItemSelect blend{items, L"合成モード", 0, blendModeList()};
};

}  // namespace Effect
