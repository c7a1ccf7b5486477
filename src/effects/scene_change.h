#pragma once
// The scene change: a control object that makes a transition between the
// "before" picture (the layers above it at the frame before its first one,
// ordered while the walk prepares it) and the current rendering of those
// layers in the frame target, by its progress through the object. Thirteen
// built-in transitions, then every transition mask as a mask wipe. Script
// scene changes take the same before picture and progress (beforePicture,
// progressOf) and hand the drawing to the script engine.
#include <cstdint>
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/filter_passes.h"
#include "effects/item_lists.h"
#include "effects/object_drawing.h"

namespace Effect {

class SceneChange final : public BuiltinEffectBase<SceneChange>, public OutputShaderEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneChange;
  static constexpr std::int32_t kBuiltinCount = 13;

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader slice;       // int offsetX, offsetY, divide
    Media::PixelShader offset;      // int2 offset
    Media::PixelShader randomLine;  // float ratio, int divideX, divideY; t1 the table
  };
  // What every transition is handed.
  struct Transition {
    SceneChange& effect;
    Media::ResourceBuffer& before;
    Media::RenderBuffer& frame;
    float progress;
    std::int32_t angle, divide, blur;
    bool vertical, reverse, keepAspect;
  };

  SceneChange();
  // Orders the before picture.
  void prepareVideo(Render::RenderObject& context) override;
  void controlVideo(Render::RenderObject& context) override;
  // Only the items the chosen transition uses have rows; "ぼかし", read by
  // the mask wipes, has none.
  void updateItemState() override;
  // A new "種類" rebuilds the settings rows and redraws the preview.
  bool notifyEvent(NotifyEvent& event) override;

  // The built-in transitions (0 to 12), then the transition masks from 13
  // on; built on the first construction.
  static std::shared_ptr<SharedList> transitionList();
  // A copy of the context's before picture; none (with a WARN line under
  // the tag) when there is none or it is not a rendered frame.
  static std::unique_ptr<Media::ResourceBuffer> beforePicture(Render::RenderObject& context, const char* tag);
  // (frame - start + 1) / (end - start + 1), in [0, 1].
  static float progressOf(const Render::RenderObject& context);

  std::shared_ptr<CommonResource> common;

  EffectItemSelect type{items, L"種類", 0, transitionList()};
  EffectItemNumber angle{items, L"角度", 0, 0, 360, 1};
  EffectItemNumber divide{items, L"分割数", 5, 2, 1000, 1};
  EffectItemNumber blur{items, L"ぼかし", 2, 0, 100, 1};
  EffectItemCheck vertical{items, L"縦方向", false};
  EffectItemCheck reverse{items, L"反転", false};
  EffectItemCheck keepAspect{items, L"縦横比固定", true};

 private:
  void wipe(const Transition& t, std::int32_t index);
};

}  // namespace Effect
