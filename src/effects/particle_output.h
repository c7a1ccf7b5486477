#pragma once
// The particle output: the object's image drawn as a stream of copies
// emitted at a steady rate from the emitter. Every particle is a closed
// form of its index and age (no state between frames), so any frame
// renders alone with the same particles; at most kMaxParticles, the newest
// first, all drawn in one call through one vertex list. Its emitter is
// placed and dragged on the preview like the standard drawing's object.
#include <cstdint>

#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"
#include "effects/object_drawing.h"

namespace Media {
class VertexList;
}

namespace Effect {

class ParticleOutput final : public BuiltinEffectBase<ParticleOutput, MoveEffect>, public OutputShaderEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kParticleOutput;
  static constexpr std::int32_t kMaxParticles = 10000;
  // Its own zoom scales each particle, not the object's outline, so only
  // an input's "サイズ" takes the size handles.
  ParticleOutput() : BuiltinEffectBase(kOutput, kVideo, 1, L"") { anchorGroup = &group; }
  // The context's placement moved by X, Y and Z whatever placed the image
  // already, with the blend mode and a transparency mark.
  OutputView getOutputView(Render::RenderObject& context) override;
  // Its objects start with a figure, so the object menu lists it.
  const EffectDefine* getDefaultInputEffect() override;
  // The particles of the context's frame, each a copy of the context's
  // vertex list (else of the image's quad), drawn in one call.
  void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image) override;

  // Appends the particles alive at the context's frame to out, each the
  // shape's whole primitives moved into place; returns how many.
  std::int32_t gatherParticles(const Render::RenderObject& context, const Media::VertexList& shape,
                               Media::VertexList& out) const;
  // The random seed of the context's object: its layer and start frame.
  static std::int32_t seedOf(const Render::RenderObject& context);

  EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}};
  EffectItemNumber rate{items, L"出力頻度", 20, 0, 500, 0.1};
  EffectItemNumber speed{items, L"出力速度", 400, 0, 20000, 0.1};
  EffectItemNumber acceleration{items, L"加速度", 0, -20000, 20000, 0.1};
  EffectItemNumber direction{items, L"出力方向", 0, -3600, 3600, 0.01};
  EffectItemNumber spread{items, L"拡散角度", 30, 0, 360, 0.01};
  EffectItemNumber transparency{items, L"透過率", 0, 0, 100, 0.01};
  EffectItemNumber transparencySpeed{items, L"透過速度", 0, -200, 200, 0.01};
  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber zoomSpeed{items, L"拡大速度", 0, -1000, 1000, 0.001};
  EffectItemNumber angle{items, L"回転角", 0, -3600, 3600, 0.01};
  EffectItemNumber spin{items, L"回転速度", 0, -10, 10, 0.01};
  EffectItemNumber gravity{items, L"重力", 0, -2000, 2000, 0.01};
  EffectItemNumber lifetime{items, L"生存時間", 0, 0, 600, 0.1};
  EffectItemCheck randomOrigin{items, L"移動範囲の座標からランダムに出力", false};
  EffectItemCheck directionAlongPath{items, L"出力方向の基準を移動方向にする", false};
  EffectItemCheck angleAlongPath{items, L"回転角の基準を移動方向にする", false};
  EffectItemCheck randomRotation{items, L"3Dランダム回転", false};
  EffectItemSelect blend{items, L"合成モード", 0, blendSelectList()};

 private:
  struct Emission;
  struct Values;
  void emit(const Render::RenderObject& context, const Values& values, const Emission& particle,
            const Media::VertexList& shape, Media::VertexList& out, std::int32_t& count) const;
};

}  // namespace Effect
