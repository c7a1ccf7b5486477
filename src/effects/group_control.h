#pragma once
// The group control and the group audio control.
#include "effects/builtin_effect_base.h"

namespace Effect {

class GroupControl final : public BuiltinEffectBase<GroupControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupControl;
  GroupControl() : BuiltinEffectBase(kControl, kVideo, 1, L"オブジェクト制御") {}
  std::int32_t parentLayer = -1;  // the enclosing group's layer, written by the scene walk
  // What the objects in its scope are placed and projected with, refreshed
  // as it renders.
  Matrix4 world;
  Matrix4 viewProjection;
  bool translationOnly = true;  // it only moves its objects in x and y
};

class GroupAudioControl final : public BuiltinEffectBase<GroupAudioControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupAudioControl;
  GroupAudioControl() : BuiltinEffectBase(kControl, kAudio, 2, L"オブジェクト制御") {}
  std::int32_t parentLayer = -1;  // written by the audio walk
};

}  // namespace Effect
