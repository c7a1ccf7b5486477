#pragma once
// The object, effect and item that a settings window edits: the colour,
// text and time-control windows each keep one, and their target menus list
// them. The shared pointers keep the object and the effect (and so the
// item) alive while a window points at them.
#include <memory>
#include <string>

#include "effect/effect_base.h"
#include "effect/effect_item.h"

namespace Edit {
class Object;
class UpdateSection;
}  // namespace Edit

namespace Component {

struct EffectItemTarget {
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
  Effect::EffectItem* item = nullptr;

  // The item with the effect of the object's chain that holds it; empty
  // when no effect does.
  static EffectItemTarget find(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem* item);
  // The name an effect goes by in the windows: an output shares its
  // panel with the input, so it goes by the object's first effect.
  static std::wstring getEffectLabel(const Edit::Object* object, const Effect::EffectBase& effect);

  bool empty() const { return item == nullptr; }
  void clear() { *this = {}; }
  bool operator==(const EffectItemTarget& other) const = default;
  template <typename Item>
  Item* get() const {
    return static_cast<Item*>(item);
  }
  // "effect [item]", both through the Effect table.
  std::wstring getLabel() const;
  // The item changed inside the section: its effect hears code 1 when the
  // item asks for it.
  void notifyChanged(Edit::UpdateSection& section) const;
};

}  // namespace Component
