#include "render/scene_lookup.h"

#include "edit/scene.h"

namespace Render {

namespace {
const std::shared_ptr<Edit::Object> kNone;
}

const std::shared_ptr<Edit::Object>& findVisibleObjectAtFrame(const Edit::Scene& scene, std::int32_t layer,
                                                              std::int32_t frame) {
  if (layer < 0 || static_cast<std::size_t>(layer) >= scene.layers.size()) return kNone;
  const Edit::LayerObjectList& record = scene.getLayerObjectList(layer);
  if (record.layer && record.layer->hide != 0) return kNone;
  const auto& object = record.findObjectAtFrame(frame);
  if (!object || object->effects.empty()) return kNone;
  const auto& first = *object->effects.front();
  if (first.kind == Effect::kFilter) {
    bool any = false;
    for (const auto& e : object->effects) any = any || e->disable == 0;
    if (!any) return kNone;
  } else if (first.disable != 0) {
    return kNone;
  }
  return object;
}

const std::shared_ptr<Edit::Object>& findLayerObjectAtFrame(const Edit::Scene& scene, std::int32_t layer,
                                                            std::int32_t frame, std::uint8_t media) {
  const auto& object = findVisibleObjectAtFrame(scene, layer, frame);
  if (!object) return kNone;
  const std::uint8_t own = object->effects.front()->media;
  if (media == 0 || media == own) return object;
  if (media == Effect::kVideoAudio && (own == Effect::kVideo || own == Effect::kAudio)) return object;
  if (own == Effect::kVideoAudio && media != Effect::kCameraLight) return object;
  return kNone;
}

}  // namespace Render
