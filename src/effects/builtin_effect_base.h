#pragma once
// The base of every built-in effect class: it fills the effect header from
// the class's name constant and makes new instances of the class. Base is
// the framework class the effect extends (EffectBase, or MoveEffect for the
// outputs that show move anchors).
#include <memory>

#include "effect/builtin_names.h"
#include "effect/effect_base.h"

namespace Effect {

// The header of a built-in effect and the instance factory of its class.
template <typename T, typename Base = EffectBase>
class BuiltinEffectBase : public Base {
 public:
  BuiltinEffectBase(EffectKind kind, EffectMedia media, std::uint8_t objectType, const wchar_t* category)
      : Base(T::kName, kind, media, category) {
    this->objectType = objectType;
  }
  std::shared_ptr<EffectBase> create() override { return std::make_shared<T>(); }
};

}  // namespace Effect
