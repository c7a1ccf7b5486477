#pragma once
// The built-in effect classes as registration sees them: each fills its
// effect header. Their items, resources and processing come with each
// effect's own file, which replaces the class here.
#include <array>
#include <memory>

#include "effect/builtin_names.h"
#include "effect/effect_base.h"

namespace Effect {

// The header of a built-in effect and the instance factory of its class.
template <typename T>
class BuiltinEffectBase : public EffectBase {
 public:
  BuiltinEffectBase(std::uint8_t kind, std::uint8_t media, std::uint8_t objectType, const wchar_t* category)
      : EffectBase(T::kName, kind, media, category) {
    this->objectType = objectType;
  }
  std::shared_ptr<EffectBase> create() override { return std::make_shared<T>(); }
};

// The standard drawing and the movie playback share one output base.
template <typename T>
class BasicOutput : public BuiltinEffectBase<T> {
 public:
  explicit BasicOutput(std::uint8_t media) : BuiltinEffectBase<T>(kOutput, media, media, L"") {}
};

class MovieLoad final : public BuiltinEffectBase<MovieLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieLoad;
  MovieLoad() : BuiltinEffectBase(kInput, kVideoAudio, 3, L"") {}
};

class ImageLoad final : public BuiltinEffectBase<ImageLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kImageLoad;
  ImageLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class AudioLoad final : public BuiltinEffectBase<AudioLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioLoad;
  AudioLoad() : BuiltinEffectBase(kInput, kAudio, 2, L"") {}
};

class ModelLoad final : public BuiltinEffectBase<ModelLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kModelLoad;
  ModelLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class TextInput final : public BuiltinEffectBase<TextInput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTextInput;
  TextInput() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class FigureLoad final : public BuiltinEffectBase<FigureLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFigureLoad;
  FigureLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class SceneLoad final : public BuiltinEffectBase<SceneLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneLoad;
  SceneLoad() : BuiltinEffectBase(kInput, kVideoAudio, 3, L"") {}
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

class ParticleOutput final : public BuiltinEffectBase<ParticleOutput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kParticleOutput;
  ParticleOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") {}
  // Its objects start with a figure, so the object menu lists it.
  const EffectDefine* getDefaultInputEffect() override;
};

class PartEffect final : public BuiltinEffectBase<PartEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kPartEffect;
  PartEffect() : BuiltinEffectBase(kControl, kVideo, 1, L"") {}
};

class GroupControl final : public BuiltinEffectBase<GroupControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupControl;
  GroupControl() : BuiltinEffectBase(kControl, kVideo, 1, L"オブジェクト制御") {}
  std::int32_t parentLayer = -1;  // the enclosing group's layer, written by the scene walk
  // What the objects in its scope are placed and projected with, refreshed
  // as it renders.
  Matrix4 world;
  Matrix4 viewProjection;
  bool translationOnly = true;  // it only moves its objects in x and y
};

class GroupAudioControl final : public BuiltinEffectBase<GroupAudioControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupAudioControl;
  GroupAudioControl() : BuiltinEffectBase(kControl, kAudio, 2, L"オブジェクト制御") {}
  std::int32_t parentLayer = -1;  // written by the audio walk
};

class CameraControl final : public BuiltinEffectBase<CameraControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraControl;
  CameraControl() : BuiltinEffectBase(kControl, kVideo, 4, L"オブジェクト制御") {}
  Matrix4 viewProjection;
  // Where the focus object lies, set while its anchors are drawn.
  std::array<float, 3> target{};
};

class TimeControl final : public BuiltinEffectBase<TimeControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTimeControl;
  TimeControl() : BuiltinEffectBase(kControl, kVideoAudio, 5, L"オブジェクト制御") {}
};

class WaveImageInput final : public BuiltinEffectBase<WaveImageInput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kWaveImageInput;
  WaveImageInput() : BuiltinEffectBase(kInput, kVideo, 1, L"カスタムオブジェクト") {}
};

class ColorFilter final : public BuiltinEffectBase<ColorFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorFilter;
  ColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class GradationFilter final : public BuiltinEffectBase<GradationFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGradationFilter;
  GradationFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class MonochromeFilter final : public BuiltinEffectBase<MonochromeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMonochromeFilter;
  MonochromeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class ColorChangeFilter final : public BuiltinEffectBase<ColorChangeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorChangeFilter;
  ColorChangeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class ExpandedColorFilter final : public BuiltinEffectBase<ExpandedColorFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kExpandedColorFilter;
  ExpandedColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}
};

class ClipFilter final : public BuiltinEffectBase<ClipFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kClipFilter;
  ClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

class LineClipFilter final : public BuiltinEffectBase<LineClipFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLineClipFilter;
  LineClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

class AngleClipFilter final : public BuiltinEffectBase<AngleClipFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAngleClipFilter;
  AngleClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

class MaskFilter final : public BuiltinEffectBase<MaskFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaskFilter;
  MaskFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}
};

class BokashiFilter final : public BuiltinEffectBase<BokashiFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokashiFilter;
  BokashiFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

class BokehFilter final : public BuiltinEffectBase<BokehFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokehFilter;
  BokehFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

class BlurFilter final : public BuiltinEffectBase<BlurFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurFilter;
  BlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

class BlurDirectionFilter final : public BuiltinEffectBase<BlurDirectionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurDirectionFilter;
  BlurDirectionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

class BorderBlurFilter final : public BuiltinEffectBase<BorderBlurFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderBlurFilter;
  BorderBlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

class GlowFilter final : public BuiltinEffectBase<GlowFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGlowFilter;
  GlowFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class BloomFilter final : public BuiltinEffectBase<BloomFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBloomFilter;
  BloomFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class FlashFilter final : public BuiltinEffectBase<FlashFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFlashFilter;
  FlashFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class DiffusionFilter final : public BuiltinEffectBase<DiffusionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDiffusionFilter;
  DiffusionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class LightFilter final : public BuiltinEffectBase<LightFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLightFilter;
  LightFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class ColorShiftFilter final : public BuiltinEffectBase<ColorShiftFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorShiftFilter;
  ColorShiftFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class BorderFilter final : public BuiltinEffectBase<BorderFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderFilter;
  BorderFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}
};

class DropShadowFilter final : public BuiltinEffectBase<DropShadowFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDropShadowFilter;
  DropShadowFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}
};

class BevelFilter final : public BuiltinEffectBase<BevelFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBevelFilter;
  BevelFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}
};

class ChromaKeyFilter final : public BuiltinEffectBase<ChromaKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kChromaKeyFilter;
  ChromaKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

class LuminanceKeyFilter final : public BuiltinEffectBase<LuminanceKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLuminanceKeyFilter;
  LuminanceKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

class ColorKeyFilter final : public BuiltinEffectBase<ColorKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorKeyFilter;
  ColorKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

class EdgeFilter final : public BuiltinEffectBase<EdgeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kEdgeFilter;
  EdgeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}
};

class RippleFilter final : public BuiltinEffectBase<RippleFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kRippleFilter;
  RippleFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class RasterFilter final : public BuiltinEffectBase<RasterFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kRasterFilter;
  RasterFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class PolarFilter final : public BuiltinEffectBase<PolarFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kPolarFilter;
  PolarFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class DisplacementFilter final : public BuiltinEffectBase<DisplacementFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDisplacementFilter;
  DisplacementFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class ResizeFilter final : public BuiltinEffectBase<ResizeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kResizeFilter;
  ResizeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class ShapeFilter final : public BuiltinEffectBase<ShapeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kShapeFilter;
  ShapeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

class NoiseReductionFilter final : public BuiltinEffectBase<NoiseReductionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kNoiseReductionFilter;
  NoiseReductionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

class DeinterlaceFilter final : public BuiltinEffectBase<DeinterlaceFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDeinterlaceFilter;
  DeinterlaceFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

class NoiseFilter final : public BuiltinEffectBase<NoiseFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kNoiseFilter;
  NoiseFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

class MosaicFilter final : public BuiltinEffectBase<MosaicFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMosaicFilter;
  MosaicFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

class TempDraw final : public BuiltinEffectBase<TempDraw> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTempDraw;
  TempDraw() : BuiltinEffectBase(kFilter, kVideo, 1, L"") {}
};

class ImageLoop final : public BuiltinEffectBase<ImageLoop> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kImageLoop;
  ImageLoop() : BuiltinEffectBase(kFilter, kVideo, 1, L"配置") {}
};

class ObjectDivide final : public BuiltinEffectBase<ObjectDivide> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kObjectDivide;
  ObjectDivide() : BuiltinEffectBase(kFilter, kVideo, 1, L"配置") {}
};

class FadeFilter final : public BuiltinEffectBase<FadeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFadeFilter;
  FadeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"切り替え効果") {}
};

class WipeFilter final : public BuiltinEffectBase<WipeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kWipeFilter;
  WipeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"切り替え効果") {}
};

class SceneChange final : public BuiltinEffectBase<SceneChange> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneChange;
  SceneChange() : BuiltinEffectBase(kControl, kVideo, 5, L"シーンチェンジ") {}
};

class QuakeFilter final : public BuiltinEffectBase<QuakeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kQuakeFilter;
  QuakeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"アニメーション効果") {}
};

class ScriptEdit final : public BuiltinEffectBase<ScriptEdit> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kScriptEdit;
  ScriptEdit() : BuiltinEffectBase(kFilter, kVideo, 1, L"アニメーション効果") {}
};

class CameraLight final : public BuiltinEffectBase<CameraLight> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLight;
  CameraLight() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
};

class CameraLightAmbient final : public BuiltinEffectBase<CameraLightAmbient> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLightAmbient;
  CameraLightAmbient() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
};

class CameraLightBloom final : public BuiltinEffectBase<CameraLightBloom> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLightBloom;
  CameraLightBloom() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
};

class MaterialSetting final : public BuiltinEffectBase<MaterialSetting> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaterialSetting;
  MaterialSetting() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}
};

class CameraOption final : public BuiltinEffectBase<CameraOption> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraOption;
  CameraOption() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}
};

class BasicMove final : public BuiltinEffectBase<BasicMove> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicMove;
  BasicMove() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicScale final : public BuiltinEffectBase<BasicScale> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicScale;
  BasicScale() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicAlpha final : public BuiltinEffectBase<BasicAlpha> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAlpha;
  BasicAlpha() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicAngle final : public BuiltinEffectBase<BasicAngle> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAngle;
  BasicAngle() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicExpand final : public BuiltinEffectBase<BasicExpand> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicExpand;
  BasicExpand() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicInvert final : public BuiltinEffectBase<BasicInvert> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicInvert;
  BasicInvert() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class AudioFadeFilter final : public BuiltinEffectBase<AudioFadeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioFadeFilter;
  AudioFadeFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
};

class AudioMonoFilter final : public BuiltinEffectBase<AudioMonoFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioMonoFilter;
  AudioMonoFilter() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
};

class AudioVolume final : public BuiltinEffectBase<AudioVolume> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioVolume;
  AudioVolume() : BuiltinEffectBase(kFilter, kAudio, 2, L"音声効果") {}
};

}  // namespace Effect
