#include "effect/script_effect.h"

#include <stdexcept>

#include "effect/failing_object.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "system/exception.h"
#include "system/text.h"

namespace Effect {

namespace {
// A figure's choice by name, with the error text the registry reports.
const wchar_t* listedName(const EffectItemSelect::SharedList& list, std::int32_t value) {
  if (!list.hasValue(value)) throw std::out_of_range("invalid map<K, T> key");
  return list.getName(value);
}
}  // namespace

const wchar_t ScriptEffect::kFileFilter[] = L"AllFile (*.*)\0*.*\0";

ScriptEffect::ScriptEffect(std::wstring name, EffectKind kind, EffectMedia media, const wchar_t* category)
    : EffectBase(nullptr, kind, media, category), initialName_(std::move(name)) {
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
  for (const Param& param : resource_->params) addCopy(param.key, *param.item);
}

void ScriptEffect::addCopy(const std::string& key, const EffectItem& prototype) {
  switch (prototype.type) {
    case kItemNumber: {
      const auto& number = prototype.to<EffectItemNumber>();
      const double denominator = number.denominator;
      addVariable(key, makeItem<EffectItemNumber>(number.name, number.defaultValue / denominator,
                                                  number.minimum / denominator, number.maximum / denominator,
                                                  1.0 / denominator));
      break;
    }
    case kItemCheck:
      addVariable(key, makeItem<EffectItemCheck>(prototype.name, prototype.to<EffectItemCheck>().value));
      break;
    case kItemText:
      addTextItem(key, prototype.name, prototype.to<EffectItemText>().value);
      break;
    case kItemString:
    case kItemScriptParam:
    case kItemScriptParam2:
      addVariable(key, makeItem<EffectItemString>(prototype.name, prototype.to<EffectItemString>().value,
                                                  prototype.type));
      break;
    case kItemFile:
      addFileItem(key, prototype.name, prototype.to<EffectItemFile>().path);
      break;
    case kItemColor:
    case kItemColorOptional: {
      const auto& color = prototype.to<EffectItemColor>();
      const std::uint32_t rgb = (color.red << 16) | (color.green << 8) | color.blue;
      addVariable(key, makeItem<EffectItemColor>(prototype.name, rgb, prototype.type,
                                                 prototype.type == kItemColorOptional && rgb == 0));
      break;
    }
    case kItemSelect: {
      const auto& select = prototype.to<EffectItemSelect>();
      addVariable(key, makeItem<EffectItemSelect>(prototype.name, select.value, select.listHolder));
      break;
    }
    case kItemFontSelect: {
      // A font that the list does not hold (no fonts at all) falls back to
      // the default font instead of failing the whole effect.
      const auto& font = prototype.to<EffectItemFontSelect>();
      const wchar_t* family = font.list->hasValue(font.value) ? font.list->getName(font.value) : nullptr;
      addVariable(key, makeItem<EffectItemFontSelect>(prototype.name, family));
      break;
    }
    case kItemScriptFigure: {
      const auto& figure = prototype.to<EffectItemFigureSelect>();
      if (figure.choice < 0) {
        auto& copy = addVariable(key, makeItem<EffectItemFigureSelect>(prototype.name, nullptr, kItemScriptFigure));
        copy.choice = figure.choice;
        copy.path = figure.path;
      } else {
        const wchar_t* figureName = listedName(*figure.list, figure.choice);
        addVariable(key, makeItem<EffectItemFigureSelect>(prototype.name, figureName, kItemScriptFigure));
      }
      break;
    }
    default:
      throw System::makeException("Effect::ScriptEffect::shareResource", "not implement.");
  }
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
  if (resource_ != nullptr) resource_->replaceSource(std::move(record.source));
}

void ScriptEffect::bindVariable(const std::string& variable, std::unique_ptr<EffectItem> item) {
  EffectItem* added = item.get();
  ownedItems_.push_back(std::move(item));
  if (variables_.try_emplace(variable, added).second) variableList_.push_back({variable, added});
}

EffectItemFile& ScriptEffect::addFileItem(const std::string& variable, std::wstring name, std::wstring path) {
  return addVariable(variable, makeItem<EffectItemFile>(std::move(name), kFileFilter, std::move(path)));
}

EffectItemText& ScriptEffect::addTextItem(const std::string& variable, std::wstring name, std::wstring text) {
  return addVariable(variable, makeItem<EffectItemText>(std::move(name), std::move(text)));
}

EffectItem* ScriptEffect::findVariable(const std::string& variable) const {
  const auto found = variables_.find(variable);
  return found == variables_.end() ? nullptr : found->second;
}

EffectItem* ScriptEffect::addValueItem(const std::string& key, std::wstring label, const std::wstring& value) {
  if (!value.empty() && value.front() == L'"' && value.back() == L'"') {
    const std::wstring inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::wstring();
    return declareParam<EffectItemString>(key, std::move(label), inner, kItemString);
  }
  if (!value.empty() && value.front() == L'{' && value.back() == L'}') {
    const std::wstring inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::wstring();
    return declareParam<EffectItemString>(key, std::move(label), inner, kItemScriptParam2);
  }
  return declareParam<EffectItemString>(key, std::move(label), value, kItemScriptParam);
}

// File-based kinds.

EffectItem* ScriptEffectDropFile::getFileItem() const {
  for (const Param& variable : getVariables()) {
    if (variable.item->getFilePath() != nullptr) return variable.item;
  }
  return nullptr;
}

bool ScriptEffectDropFile::notifyEvent(NotifyEvent& event) {
  EffectItem* file = getFileItem();
  switch (event.code) {
    case kNotifyFileDropped:
      if (file == nullptr || event.path == nullptr) return false;
      file->setFilePath(event.path);
      return true;
    case kNotifyShowInformation:
      if (file == nullptr) return false;
      if (auto show = neighbours().showPathTooltip) show(*file->getFilePath());
      return true;
    default:
      return false;
  }
}

bool ScriptEffectDropFile::isSupportedFile(const std::wstring&) { return getFileItem() != nullptr; }

void CameraScript::prepareVideo(Render::RenderObject& context) {
  const ScriptSource* script = getScriptSource();
  if (script == nullptr || !script->plugin) return;
  // The instance releases whatever image the script made.
  try {
    script->plugin->createEffectInstance(*this, &context)->executeEffect(script->getSource());
  } catch (const std::exception& e) {
    warnScriptException("Effect::CameraScript::preInputVideo", &context, e.what());
  }
}

std::vector<ScriptEffect::ProjectCode> ScriptEffect::getProjectCode() const {
  std::vector<ProjectCode> pieces;
  for (const Param& variable : variableList_) {
    if (variable.item->type != kItemScriptParam && variable.item->type != kItemScriptParam2) continue;
    // An empty value runs nothing (the variable is nil, or an empty table).
    if (variable.item->to<EffectItemString>().value.empty() || holdsDeclaredValue(variable.key)) continue;
    pieces.push_back({variable.item, valueExpression(*variable.item)});
  }
  return pieces;
}

std::string ScriptEffect::valueExpression(const EffectItem& item) {
  const std::string value = System::toUtf8(item.to<EffectItemString>().value);
  return item.type == kItemScriptParam2 ? "{" + value + "}" : value;
}

bool ScriptEffect::holdsDeclaredValue(const std::string& key) const {
  const EffectItem* own = findVariable(key);
  if (own == nullptr || !resource_) return false;
  for (const Param& declared : resource_->params) {
    if (declared.key == key) return declared.item == own || own->equals(*declared.item);
  }
  return false;
}

}  // namespace Effect
