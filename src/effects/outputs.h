#pragma once
// The standard drawing, audio playback, video playback and basic output:
// the outputs that put an object's finished image into the frame. The
// standard drawing and the video playback add the object's placement items
// to the context's placement and draw with the full transform; the basic
// output places whole pixels and copies without a transform when it can.
// The audio and video playback mix the object's sound into the frame's
// (output_audio.h).
#include "effect/anchor_effect.h"
#include "effects/builtin_effect_base.h"
#include "effects/object_drawing.h"
#include "effects/output_audio.h"

namespace Effect {

// The placement items shared by the standard drawing and the video
// playback.
class BasicOutput : public MoveEffect, public OutputShaderEffect {
 public:
  BasicOutput(const wchar_t* name, EffectKind kind, EffectMedia media, const wchar_t* category);

  OutputView getOutputView(Render::RenderObject& context) override;
  void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image) override;

  EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}};
  EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.01};
  EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.01};
  EffectItemNumber centerZ{items, L"中心Z", 0, -5000, 5000, 0.01};
  EffectItemNumber rotationX{items, L"X軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationY{items, L"Y軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationZ{items, L"Z軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.001};
  EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
  EffectItemSelect blend{items, L"合成モード", 0, blendSelectList()};
};

class VideoOutput final : public BuiltinEffectBase<VideoOutput, BasicOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kVideoOutput;
  VideoOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") {}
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

class MovieOutput final : public BuiltinEffectBase<MovieOutput, BasicOutput>, public OutputAudioEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieOutput;
  MovieOutput() : BuiltinEffectBase(kOutput, kVideoAudio, 3, L"") {}
  // Volume on the context's gains, then the mix.
  void outputAudio(Render::RenderAudioObject& context, Media::AudioBuffer& target, Media::AudioBuffer& audio) override;

  // After the drawing items of the base.
  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
};

class SimpleOutput final : public BuiltinEffectBase<SimpleOutput>, public OutputShaderEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSimpleOutput;
  SimpleOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") {}

  OutputView getOutputView(Render::RenderObject& context) override;
  void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image) override;

  EffectItemNumber x{items, L"X", 0, -10000, 10000, 1};
  EffectItemNumber y{items, L"Y", 0, -10000, 10000, 1};
  EffectItemNumberGroup position{items, L"Group", {&x, &y}};
  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
  EffectItemSelect blend{items, L"合成モード", 0, blendSelectList()};
};

}  // namespace Effect
