#pragma once
// The audio waveform display.
#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/effect_mixins.h"

namespace Effect {

class WaveImageInput final : public BuiltinEffectBase<WaveImageInput>,
                             public Cache::CacheInstance,
                             public InputMovieEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kWaveImageInput;
  WaveImageInput();

  EffectItemNumber width{items, L"横幅", 800, 10, 4000, 1};
  EffectItemNumber height{items, L"高さ", 400, 10, 4000, 1};
  EffectItemNumber position{items, L"再生位置", 0, 0, 20000, 0.001};
  EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemFile file{items, L"ファイル", L"AudioFile", {}, L"現在のシーンの音声"};
  EffectItemColor color{items, L"波形の色", 0xffffff};
  EffectItemButton preset{items, L"波形のプリセット", nullptr, 0.0f, 0.333f};
  EffectItemCheckButton spectrum{items, L"スペクトラム表示", false, 0.333f, 0.666f};
  EffectItemCheckButton mirror{items, L"ミラー表示", false, 0.666f, 1.0f};
  EffectItemInteger columns{items, L"横解像度", 0, 0, 4000};
  EffectItemInteger rows{items, L"縦解像度", 0, 0, 4000};
  EffectItemInteger columnSpace{items, L"横スペース", 0, 0, 100};
  EffectItemInteger rowSpace{items, L"縦スペース", 0, 0, 100};
};

}  // namespace Effect
