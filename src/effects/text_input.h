#pragma once
// The text object.
#include "effects/builtin_effect_base.h"

namespace Effect {

class TextInput final : public BuiltinEffectBase<TextInput> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTextInput;
  TextInput() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

}  // namespace Effect
