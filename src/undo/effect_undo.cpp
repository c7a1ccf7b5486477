#include "undo/effect_undo.h"

#include "edit/edit_service.h"
#include "effect/effect_base.h"
#include "effect/effect_items.h"
#include "system/exception.h"

namespace Effect {

namespace {

void checkCount(std::size_t copies, const EffectBase& effect, const char* place) {
  if (copies != effect.items.size()) throw System::makeException(place, "different number of items.");
}

}  // namespace

void EffectUndoUpdate::store(EffectBase& effect) {
  items.clear();
  items.reserve(effect.items.size());
  for (const EffectItem* item : effect.items) items.push_back(item->clone());
  disable = effect.disable;
  lock = effect.lock;
}

void EffectUndoUpdate::restore(Edit::UpdateSection& section, const std::shared_ptr<EffectBase>& target) {
  EffectBase& effect = *target;
  checkCount(items.size(), effect, "Effect::EffectUndoUpdate::restore");
  section.settingsRebuild = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.textWindow = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i]) effect.items[i]->copyValue(*items[i]);
  }
  effect.disable = disable;
  effect.lock = lock;
}

bool EffectUndoUpdate::commit(EffectUndoUpdate& after) {
  if (items.size() != after.items.size()) {
    throw System::makeException("Effect::EffectUndoUpdate::commit", "different number of items.");
  }
  bool changed = disable != after.disable || lock != after.lock;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::unique_ptr<EffectItem>& a = items[i];
    std::unique_ptr<EffectItem>& b = after.items[i];
    if (!a || !b) continue;
    if (a->equals(*b)) {
      a.reset();
      b.reset();
      continue;
    }
    changed = true;
    auto* text = dynamic_cast<EffectItemText*>(a.get());
    if (text != nullptr && text->type == kItemText) text->trimToDifference(static_cast<EffectItemText&>(*b));
  }
  return changed;
}

bool EffectUndoUpdate::hasOnlyEffectItem(const EffectBase& effect, const EffectItem& item) const {
  checkCount(items.size(), effect, "Effect::EffectUndoUpdate::hasOnlyEffectItem");
  bool any = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    if (effect.items[i] != &item) return false;
    any = true;
  }
  return any;
}

}  // namespace Effect
