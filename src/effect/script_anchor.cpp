// The anchors of script effects: the values they show and the drags that
// move them.
#include <algorithm>

#include "effect/anchor_list.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "effect/script_effect.h"
#include "system/text.h"

namespace Effect {

EffectItemNumber* ScriptEffect::getTrackItem(std::int32_t index) const {
  EffectItem* item = findVariable("track" + std::to_string(index));
  if (item == nullptr || item->type != kItemNumber) return nullptr;
  return &item->to<EffectItemNumber>();
}

std::vector<float> ScriptEffect::getTrackAnchorValues(const Render::RenderObject& context, std::int32_t coordinates,
                                                      std::int32_t count) const {
  std::vector<float> out;
  const ObjectTiming& object = *context.object;
  const auto bounds = static_cast<std::int32_t>(object.boundaries.size());
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t j = 0; j < coordinates; ++j) {
      const EffectItemNumber* track = getTrackItem(j);
      if (track == nullptr) {
        out.push_back(0);
        continue;
      }
      const EffectItemNumber& item = *track;
      const auto stored = static_cast<std::int32_t>(item.values.size());
      double value;
      if (stored < 2 || i == 0) {
        value = item.getPointValue(0);
      } else if (i >= bounds + 1) {
        value = item.getPointValue(stored - 1);
      } else if (stored == bounds + 2) {
        value = item.getPointValue(i);
      } else {
        value = item.getValueAtFrame(context, object.start + object.boundaries[static_cast<std::size_t>(i - 1)]);
      }
      out.push_back(static_cast<float>(value));
    }
  }
  return out;
}

EffectItemString* ScriptEffect::findTableItem(const std::string& name) const {
  EffectItem* item = findVariable(name);
  if (item == nullptr) item = findVariable("@local " + name);
  if (item == nullptr || item->type != kItemScriptParam2) return nullptr;
  return &item->to<EffectItemString>();
}

std::vector<float> ScriptEffect::getTableValues(const std::string& name) const {
  std::vector<float> values;
  const EffectItemString* item = findTableItem(name);
  if (item == nullptr) return values;
  const std::string text = System::toUtf8(item->value);
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    float value = 0;
    if (!System::parseLeadingFloat(std::string_view(text).substr(start, end - start), value)) break;
    values.push_back(value);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return values;
}

void ScriptEffect::setTableValues(const std::string& name, const std::vector<float>& values) {
  EffectItemString* item = findTableItem(name);
  if (item == nullptr) return;
  std::wstring text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) text += L',';
    text += System::format(L"%1.2f", static_cast<double>(values[i]));
  }
  item->value = std::move(text);
}

bool ScriptEffect::anchorEvent(Anchor::AnchorEvent& event, std::uint32_t) {
  if (event.kind != Anchor::AnchorEventKind::Drag) return false;
  dragAnchor(event);
  return true;
}

void ScriptEffect::dragAnchor(Anchor::AnchorEvent& event) {
  const Anchor::Vector4 dragged = event.getDraggedPoint(event.startPosition, event.matrix, event.x, event.y);
  const Anchor::Vector4 moved = Anchor::difference(dragged, event.position);
  event.position = dragged;
  const std::size_t coordinates = (event.flags & kAnchorThreeCoordinates) != 0 ? 3 : 2;
  if (event.name == "track") {
    AnchorServices* port = neighbours().anchors;
    if (port == nullptr || event.object == nullptr) return;
    const ObjectTiming& object = port->getTiming(*event.object);
    for (std::size_t j = 0; j < coordinates; ++j) {
      if (EffectItemNumber* track = getTrackItem(static_cast<std::int32_t>(j)))
        track->addValueAtAnchor(object, event.id, moved[j]);
    }
    return;
  }
  std::vector<float> values = getTableValues(event.name);
  values.resize(static_cast<std::size_t>(std::max(event.index, 0)), 0.0f);
  const std::size_t first = static_cast<std::size_t>(event.id) * coordinates;
  if (event.id < 0 || first + coordinates > values.size()) return;
  for (std::size_t j = 0; j < coordinates; ++j) values[first + j] += moved[j];
  setTableValues(event.name, values);
}

}  // namespace Effect
