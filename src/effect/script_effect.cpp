#include "effect/script_effect.h"

#include "effect/neighbours.h"

namespace Effect {

ScriptEffect::ScriptEffect(std::wstring name, std::uint8_t kind, std::uint8_t media)
    : EffectBase(nullptr, kind, media), initialName_(std::move(name)) {
  this->name = initialName_.c_str();
}

void ScriptEffect::createResource() {
  resource_ = std::make_shared<CommonResource>();
  resource_->script.name = initialName_;
  name = resource_->script.name.c_str();
}

void ScriptEffect::shareResource(EffectBase& prototype) {
  auto* source = dynamic_cast<ScriptEffect*>(&prototype);
  if (source == nullptr || source->resource_ == nullptr) return;
  resource_ = source->resource_;
  name = resource_->script.name.c_str();
}

void ScriptEffect::setScript(ScriptRecord record, const std::wstring& folder, std::wstring* labelTarget,
                             const char* language) {
  if (resource_ == nullptr) createResource();
  ScriptSource& script = resource_->script;
  script.name = std::move(record.name);
  script.source = std::move(record.source);
  script.folder = folder;
  name = script.name.c_str();
  if (auto* scripts = neighbours().scripts) scripts->makeScriptParams(*this, labelTarget, language);
}

void ScriptEffect::replaceScriptSource(ScriptRecord record) {
  if (resource_ == nullptr) return;
  resource_->script.source = std::move(record.source);
}

}  // namespace Effect
