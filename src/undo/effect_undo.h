#pragma once
// The undo snapshot of an effect: copies of its items and its disable and
// lock flags. Committing keeps only the items that changed, and of a
// changed text only the part that differs.
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/effect_item.h"

namespace Edit {
class UpdateSection;
}

namespace Effect {

class EffectBase;

class EffectUndoUpdate {
 public:
  void store(EffectBase& effect);
  // Throws "different number of items." when the effect's items changed.
  void restore(Edit::UpdateSection& section, const std::shared_ptr<EffectBase>& effect);
  bool commit(EffectUndoUpdate& after);
  // True when at least one copy is held and every one sits at the item's
  // place in the effect.
  bool hasOnlyEffectItem(const EffectBase& effect, const EffectItem& item) const;

  std::vector<std::unique_ptr<EffectItem>> items;  // an entry may be empty
  bool disable = false;
  bool lock = false;
};

}  // namespace Effect
