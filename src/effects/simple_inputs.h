#pragma once
// The image, figure, frame-buffer, audio-buffer and previous-object inputs.
#include "effects/builtin_effect_base.h"

namespace Effect {

class ImageLoad final : public BuiltinEffectBase<ImageLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kImageLoad;
  ImageLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class FigureLoad final : public BuiltinEffectBase<FigureLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFigureLoad;
  FigureLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class FrameLoad final : public BuiltinEffectBase<FrameLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFrameLoad;
  FrameLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class AudioBufferLoad final : public BuiltinEffectBase<AudioBufferLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioBufferLoad;
  AudioBufferLoad() : BuiltinEffectBase(kInput, kAudio, 2, L"") {}
};

class BeforeObjectLoad final : public BuiltinEffectBase<BeforeObjectLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBeforeObjectLoad;
  BeforeObjectLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

}  // namespace Effect
