#pragma once
// Effects that tests define in place of the built-in ones: the header that
// the registry and the walks read, and the registry row of each class.
// Header-only: only tests that link the effect framework include it.
#include <cstdint>
#include <memory>

#include "effect/effect_base.h"
#include "effect/effect_service.h"

namespace TestSupport {

// T names itself with a static kName.
template <typename T>
class StandInEffect : public Effect::EffectBase {
 public:
  StandInEffect(Effect::EffectKind kind, Effect::EffectMedia media, std::uint8_t objectType) : EffectBase(T::kName, kind, media) {
    this->objectType = objectType;
  }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<T>(); }
};

// The registry row of a stand-in (or of a built-in class used as it is).
template <typename T>
constexpr Effect::BuiltinEffect builtinRow() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

}  // namespace TestSupport
