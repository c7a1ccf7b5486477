#include "edit/shown_frames.h"

#include "edit/edit_service.h"
#include "edit/object.h"
#include "system/translate_service.h"

namespace Edit {

std::int64_t shownFrame(std::int32_t frame) { return static_cast<std::int64_t>(frame) + 1; }

std::wstring shownFrameRange(std::int32_t first, std::int32_t last) {
  return std::to_wstring(shownFrame(first)) + L" - " + std::to_wstring(shownFrame(last));
}

std::wstring shownFrameRuns(const std::vector<std::pair<std::int32_t, std::int32_t>>& runs, std::size_t limit) {
  std::wstring text;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i != 0) text += L", ";
    if (i == limit) return text + L"...";
    const auto [first, last] = runs[i];
    text += first == last ? std::to_wstring(shownFrame(first)) : shownFrameRange(first, last);
  }
  return text;
}

namespace {

// The layer record that holds the object in a scene of the project: an
// object drawn through a scene object, or exported from another scene, is
// named by its own scene's layer, not the current one's. Null when no scene
// holds it (taken off its layer, or made outside the project).
const Layer* layerHolding(const EditService& edit, const Object& object) {
  for (const auto& [id, scene] : edit.project.scenes) {
    if (!scene) continue;
    const LayerObjectList& list = scene->getLayerObjectList(object.layer);
    for (const auto& held : list.objects)
      if (held.get() == &object) return list.layer.get();
  }
  return nullptr;
}

}  // namespace

std::wstring shownObjectName(const Object& object) {
  const EditService* edit = EditService::Get();
  std::wstring layer = std::to_wstring(object.layer + 1);
  if (const Layer* held = edit != nullptr ? layerHolding(*edit, object) : nullptr) {
    layer = !held->name.empty() ? held->name
                                : Translate::translate(Translate::Table::Name, L"Layer") +
                                      std::to_wstring(static_cast<std::int64_t>(object.layer) + 1);
  } else if (edit != nullptr) {
    layer = edit->getLayerName(object.layer);
  }
  return layer + L" : " + object.effects.front()->getDisplayName();
}

std::wstring shownObjectWithFrames(const Object& object) {
  return shownObjectName(object) + L" [" + shownFrameRange(object.start, object.end) + L"]";
}

}  // namespace Edit
