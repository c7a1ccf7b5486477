#pragma once
// The image, figure, frame-buffer, audio-buffer and previous-object inputs.
#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class ImageLoad final : public BuiltinEffectBase<ImageLoad>, public Cache::CacheInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kImageLoad;
  ImageLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") { file.notify = sequence.notify = true; }

  EffectItemFile file{items, L"ファイル", L"ImageFile"};
  EffectItemNumber number{items, L"表示番号", 0, 0, 10000, 1};
  EffectItemCheck sequence{items, L"連番ファイル", false};
};

class FigureLoad final : public BuiltinEffectBase<FigureLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFigureLoad;
  FigureLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") { figure.notify = true; }

  EffectItemFigureSelect figure{items, L"図形の種類"};
  EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber lineWidth{items, L"ライン幅", 4000, 0, 4000, 1};
  EffectItemColor color{items, L"色", 0xffffff};
  EffectItemCheck roundCorners{items, L"角を丸くする", false};
};

class FrameLoad final : public BuiltinEffectBase<FrameLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFrameLoad;
  FrameLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {}

  EffectItemCheck keepAlpha{items, L"アルファチャンネルを維持", true};
  EffectItemCheck clear{items, L"フレームバッファをクリア", false};
};

class AudioBufferLoad final : public BuiltinEffectBase<AudioBufferLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioBufferLoad;
  AudioBufferLoad() : BuiltinEffectBase(kInput, kAudio, kAudio, L"") {}

  EffectItemCheck clear{items, L"オーディオバッファをクリア", true};
};

class BeforeObjectLoad final : public BuiltinEffectBase<BeforeObjectLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBeforeObjectLoad;
  BeforeObjectLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {}
};

}  // namespace Effect
