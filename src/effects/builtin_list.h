#pragma once
// The built-in effects in registration order, for the effect registry.
#include <span>

namespace Effect {

struct BuiltinEffect;

std::span<const BuiltinEffect> builtinEffects();

}  // namespace Effect
