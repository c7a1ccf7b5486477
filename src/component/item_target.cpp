#include "component/item_target.h"

#include <algorithm>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "system/translate_service.h"

namespace Component {

EffectItemTarget EffectItemTarget::find(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem* item) {
  if (!object || item == nullptr) return {};
  for (const std::shared_ptr<Effect::EffectBase>& effect : object->effects) {
    if (std::find(effect->items.begin(), effect->items.end(), item) != effect->items.end())
      return {object, effect, item};
  }
  return {};
}

std::wstring EffectItemTarget::getEffectLabel(const Edit::Object* object, const Effect::EffectBase& effect) {
  const Effect::EffectBase& named =
      effect.kind == Effect::kOutput && object != nullptr && !object->effects.empty() ? *object->effects.front() : effect;
  return Translate::translate(Translate::Table::Effect, named.name);
}

std::wstring EffectItemTarget::getLabel() const {
  if (empty() || !effect) return {};
  return getEffectLabel(object.get(), *effect) + L" [" +
         Translate::translate(Translate::Table::Effect, item->name.c_str()) + L"]";
}

void EffectItemTarget::notifyChanged(Edit::UpdateSection& section) const {
  if (empty() || !item->notify) return;
  Effect::NotifyEvent event;
  event.code = Effect::kNotifyItemChanged;
  event.section = &section;
  event.object = object.get();
  event.effect = effect;
  event.item = item;
  effect->notifyEvent(event);
}

}  // namespace Component
