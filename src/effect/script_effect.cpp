#include "effect/script_effect.h"

#include "effect/neighbours.h"

namespace Effect {

namespace {
// The file dialog's filter of a script's file item.
constexpr wchar_t kAllFileFilter[] = L"AllFile (*.*)\0*.*\0";
}  // namespace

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

template <typename Item>
Item& ScriptEffect::addVariable(const std::string& variable, std::unique_ptr<Item> item) {
  Item& added = *item;
  ownedItems_.push_back(std::move(item));
  variables_.try_emplace(variable, &added);
  return added;
}

EffectItemFile& ScriptEffect::addFileItem(const std::string& variable, std::wstring name, std::wstring path) {
  return addVariable(variable,
                     std::make_unique<EffectItemFile>(items, std::move(name), kAllFileFilter, std::move(path)));
}

EffectItemText& ScriptEffect::addTextItem(const std::string& variable, std::wstring name, std::wstring text) {
  return addVariable(variable, std::make_unique<EffectItemText>(items, std::move(name), std::move(text)));
}

EffectItem* ScriptEffect::findVariable(const std::string& variable) const {
  const auto found = variables_.find(variable);
  return found == variables_.end() ? nullptr : found->second;
}

}  // namespace Effect
