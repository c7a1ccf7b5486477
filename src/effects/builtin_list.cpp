#include "effects/builtin_list.h"

#include "effect/effect_service.h"
#include "effects/builtin_effects.h"

namespace Effect {

namespace {

template <typename T>
constexpr BuiltinEffect row() {
  return {T::kName, &registerBuiltin<T>};
}

// The registration order fixes every built-in's id and so its default menu
// order; the script files are scanned at the empty row.
constexpr BuiltinEffect kBuiltinEffects[] = {
    row<MovieLoad>(),
    row<ImageLoad>(),
    row<AudioLoad>(),
    row<ModelLoad>(),
    row<TextInput>(),
    row<FigureLoad>(),
    row<SceneLoad>(),
    row<FrameLoad>(),
    row<AudioBufferLoad>(),
    row<BeforeObjectLoad>(),
    row<VideoOutput>(),
    row<AudioOutput>(),
    row<MovieOutput>(),
    row<SimpleOutput>(),
    row<ParticleOutput>(),
    row<PartEffect>(),
    row<GroupControl>(),
    row<GroupAudioControl>(),
    row<CameraControl>(),
    row<TimeControl>(),
    row<WaveImageInput>(),
    row<ColorFilter>(),
    row<GradationFilter>(),
    row<MonochromeFilter>(),
    row<ColorChangeFilter>(),
    row<ExpandedColorFilter>(),
    row<ClipFilter>(),
    row<LineClipFilter>(),
    row<AngleClipFilter>(),
    row<MaskFilter>(),
    row<BokashiFilter>(),
    row<BokehFilter>(),
    row<BlurFilter>(),
    row<BlurDirectionFilter>(),
    row<BorderBlurFilter>(),
    row<GlowFilter>(),
    row<BloomFilter>(),
    row<FlashFilter>(),
    row<DiffusionFilter>(),
    row<LightFilter>(),
    row<ColorShiftFilter>(),
    row<BorderFilter>(),
    row<DropShadowFilter>(),
    row<BevelFilter>(),
    row<ChromaKeyFilter>(),
    row<LuminanceKeyFilter>(),
    row<ColorKeyFilter>(),
    row<EdgeFilter>(),
    row<RippleFilter>(),
    row<RasterFilter>(),
    row<PolarFilter>(),
    row<DisplacementFilter>(),
    row<ResizeFilter>(),
    row<ShapeFilter>(),
    row<NoiseReductionFilter>(),
    row<DeinterlaceFilter>(),
    row<NoiseFilter>(),
    row<MosaicFilter>(),
    row<TempDraw>(),
    row<ImageLoop>(),
    row<ObjectDivide>(),
    row<FadeFilter>(),
    row<WipeFilter>(),
    row<SceneChange>(),
    row<QuakeFilter>(),
    {nullptr, nullptr},
    row<ScriptEdit>(),
    row<CameraLight>(),
    row<CameraLightAmbient>(),
    row<CameraLightBloom>(),
    row<MaterialSetting>(),
    row<CameraOption>(),
    row<BasicMove>(),
    row<BasicScale>(),
    row<BasicAlpha>(),
    row<BasicAngle>(),
    row<BasicExpand>(),
    row<BasicInvert>(),
    row<AudioFadeFilter>(),
    row<AudioMonoFilter>(),
    row<AudioVolume>(),
};

}  // namespace

std::span<const BuiltinEffect> builtinEffects() { return kBuiltinEffects; }

const EffectDefine* ParticleOutput::getDefaultInputEffect() {
  EffectService* registry = EffectService::Get();
  return registry != nullptr ? &registry->findEffect(FigureLoad::kName) : nullptr;
}

}  // namespace Effect
