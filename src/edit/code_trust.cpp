#include "edit/code_trust.h"

#include <algorithm>

#include "edit/object.h"
#include "edit/scene.h"
#include "effect/script_effect.h"

namespace Edit {

bool TrustedCode::contains(std::string_view code) const { return digests_.count(System::sha256(code)) != 0; }

bool TrustedCode::covers(const Effect::EffectBase& effect) const {
  const auto* script = dynamic_cast<const Effect::ScriptEffect*>(&effect);
  if (script == nullptr) return true;
  for (const auto& piece : script->getProjectCode()) {
    if (!contains(piece.code)) return false;
  }
  return true;
}

void TrustedCode::add(std::string_view code) { digests_.insert(System::sha256(code)); }

void TrustedCode::addAll(const Effect::EffectBase& effect) {
  const auto* script = dynamic_cast<const Effect::ScriptEffect*>(&effect);
  if (script == nullptr) return;
  for (const auto& piece : script->getProjectCode()) add(piece.code);
}

void addEntered(EnteredCode& entered, const Scene& scene, const std::vector<std::shared_ptr<Object>>& objects) {
  for (const auto& object : objects) {
    for (const auto& effect : object->effects) entered.push_back({&scene, object, effect});
  }
}

void addEntered(EnteredCode& entered, const Scene& scene) {
  for (std::int32_t i = 0; i <= scene.lastLayer; ++i) addEntered(entered, scene, scene.getLayerObjectList(i).objects);
}

System::Digest digestOfPieces(const std::vector<std::string_view>& pieces) {
  std::vector<System::Digest> digests;
  digests.reserve(pieces.size());
  for (const std::string_view piece : pieces) digests.push_back(System::sha256(piece));
  std::sort(digests.begin(), digests.end());
  digests.erase(std::unique(digests.begin(), digests.end()), digests.end());
  System::Sha256 whole;
  for (const System::Digest& digest : digests) whole.add(digest.data(), digest.size());
  return whole.finish();
}

}  // namespace Edit
