#pragma once
// The time control: a control object that changes the frame its scope's
// layers show. Its "位置" curve says where in its own span, in percent of
// its length, those layers are; "繰り返し" runs the curve that many times
// over the object and "コマ落ち" holds each picture for that many frames
// (the sound is never held). The walk calls the prepare operation with the
// time control current and the real frame in the context; the operation
// rewrites the context's frame for the layers below.
#include <cstdint>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class TimeControl final : public BuiltinEffectBase<TimeControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTimeControl;
  TimeControl() : BuiltinEffectBase(kControl, kVideoAudio, 5, L"オブジェクト制御") {}

  void prepareVideo(Render::RenderObject& context) override;
  // As the video, without the frame drop, and the sample position of the
  // remapped frame.
  void prepareAudio(Render::RenderAudioObject& context) override;
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }
  // The registered default's "位置" runs in a straight line from 0 to 100
  // %, so that a new control shows its scope as it is.
  void onRegister() override;

  // The remapped frame position (frames, with a fraction) of the context's
  // frame, the context's current object being this control's object; hold
  // is the number of frames each picture is held.
  double remap(const Render::RenderObject& context, std::int32_t hold) const;

  EffectItemNumber position{items, L"位置", 0, 0, 100, 0.001};
  EffectItemInteger repeat{items, L"繰り返し", 1, 1, 100};
  EffectItemInteger frameDrop{items, L"コマ落ち", 1, 1, 100};
  EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0, 0, 1000};
};

}  // namespace Effect
