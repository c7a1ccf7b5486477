#include "effect/effect_service.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "effect/neighbours.h"
#include "effect/script_effect.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Effect {

namespace {

std::span<const BuiltinEffect> g_builtins;
// The registry that number items look movements up in: set while one is
// being built or lives.
EffectService* g_current = nullptr;

// The media and object-type rule of the menu lists.
bool passesTypeRequest(std::uint8_t request, std::uint8_t value) {
  if (request == 0 || request == value) return true;
  if ((value == kVideo || value == kAudio) && request == kVideoAudio) return true;
  return value == kVideoAudio && request != kCameraLight;
}

template <typename Define>
void sortByOrder(std::vector<Define*>& defines) {
  std::sort(defines.begin(), defines.end(), Menu::menuOrderLess);
}

void appendLabel(std::vector<std::wstring>& labels, const std::wstring& label) {
  if (!label.empty() && std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
}

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string runtimeClassName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  return "class " + name;
}

void EffectService::setBuiltinEffects(std::span<const BuiltinEffect> list) { g_builtins = list; }

EffectService::EffectService() {
  g_current = this;
  try {
    registerBuiltinMovements();
    defaultNoMove = findMovement(L"移動無し").movement.get();
    defaultLinearSpeed = findMovement(L"直線移動(時間制御)").movement.get();
    defaultMovieRange = findMovement(L"再生範囲").movement.get();
    setMovementFinder(&findMovementForItems);

    for (const BuiltinEffect& row : g_builtins) {
      if (row.registration != nullptr && row.name != nullptr) reservedNames_.insert(row.name);
    }
    for (const BuiltinEffect& row : g_builtins) {
      if (row.registration == nullptr) {
        loadScriptEffects();
        continue;
      }
      if (row.name != nullptr) reservedNames_.erase(row.name);
      row.registration(*this);
    }
    reservedNames_.clear();

    clearAliases();
    registerAlias(L"object", kObjectAlias);
    registerAlias(L"effect", kEffectAlias);
    loadMovementParams();
    loadPalettes();
  } catch (...) {
    g_current = nullptr;
    setMovementFinder(nullptr);
    defaultNoMove = defaultLinearSpeed = defaultMovieRange = nullptr;
    throw;
  }
  ready = true;
}

EffectService::~EffectService() {
  if (g_current == this) {
    g_current = nullptr;
    setMovementFinder(nullptr);
    defaultNoMove = defaultLinearSpeed = defaultMovieRange = nullptr;
  }
}

MovementBase& EffectService::findMovementForItems(const std::wstring& name) {
  if (g_current == nullptr) throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
  return *g_current->findMovement(name).movement;
}

void EffectService::registerBuiltinMovements() {
  registerMovement<NoMove>();
  registerMovement<MovieRange>();
  registerMovement<LinearMove>();
  registerMovement<LinearSpeed>();
  registerMovement<InterpolationMove>();
  registerMovement<InterpolationSpeed>();
  registerMovement<RandomMove>();
  registerMovement<TeleportationMove>();
}

std::shared_ptr<EffectBase> EffectService::insertEffect(std::shared_ptr<EffectBase> prototype, bool script) {
  const std::int32_t id = idCounter++;
  const std::wstring key = prototype->name;
  const bool reserved = script && reservedNames_.count(key) != 0;
  if (!reserved && !effects_.contains(key)) {
    effects_.try_emplace(key, id, prototype);
    System::Log::infoW("Effect::EffectService::registerEffect", L"register effect [%s]", key.c_str());
    prototype->onRegister();
    return prototype;
  }
  Access::showErrorW(L"Failed to register effect. [%s]\n\n%s", key.c_str(),
                     L"Duplicate effects with the same key exist.");
  return {};
}

std::shared_ptr<MovementBase> EffectService::insertMovement(std::shared_ptr<MovementBase> movement) {
  const std::int32_t id = idCounter++;
  const std::wstring key = movement->name;
  if (movements_.try_emplace(key, id, movement).second) {
    System::Log::infoW("Effect::EffectService::registerMovement", L"register movement [%s]", key.c_str());
    return movement;
  }
  Access::showErrorW(L"Failed to register movement. [%s]\n\n%s", key.c_str(),
                     L"Duplicate movements with the same key exist.");
  return {};
}

void EffectService::clearAliases() { aliases.clear(); }

void EffectService::registerAlias(const wchar_t* extension, std::uint8_t kind) {
  for (const System::FileEntry& file : System::File::findFiles(std::wstring(L"%Alias%/*.") + extension)) {
    const std::wstring name = System::FileName::getBaseName(file.path);
    try {
      const std::int32_t id = idCounter++;
      aliases.push_back(std::make_unique<AliasDefine>(*this, name, extension, kind, id));
      System::Log::infoW("Effect::EffectService::registerAlias", L"register alias [%s]", name.c_str());
    } catch (const std::exception& e) {
      Access::showError("Failed to register alias. [%s]\n\n%s", System::toUtf8(name).c_str(), e.what());
    }
  }
}

void EffectService::loadScriptEffects() {}

void EffectService::loadMovementParams() {}

void EffectService::loadPalettes() {}

// Look-ups.

EffectDefine& EffectService::findEffect(const std::wstring& name) {
  const auto found = effects_.find(name);
  if (found == effects_.end()) {
    throw System::makeException("Effect::EffectService::findEffect", "not found effect.", System::toUtf8(name).c_str());
  }
  return found->second;
}

MovementDefine& EffectService::findMovement(const std::wstring& name) {
  const auto found = movements_.find(name);
  if (found == movements_.end())
    throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
  return found->second;
}

std::shared_ptr<EffectBase> EffectService::createEffect(const std::wstring& name) {
  const auto found = effects_.find(name);
  return found == effects_.end() ? nullptr : found->second.createEffect();
}

EffectDefine& EffectService::findEffectOrOldName(const std::wstring& name) {
  if (const auto found = effects_.find(name); found != effects_.end()) return found->second;
  std::wstring current = name;
  if (const System::IniFile* conf = Access::effectConf()) {
    if (const auto* value = conf->getSection("OldScript").find(System::toUtf8(name))) current = value->toString();
  }
  return findEffect(current);
}

EffectDefine* EffectService::getOutputEffect(const EffectDefine& input) {
  const wchar_t* name = nullptr;
  switch (input.prototype->media) {
    case kVideo:
      name = std::wstring_view(input.prototype->name) == L"フレームバッファ" ? L"基本出力" : L"標準描画";
      break;
    case kAudio:
      name = L"音声再生";
      break;
    case kVideoAudio:
      name = L"映像再生";
      break;
    default:
      throw System::makeException("Effect::EffectService::getOutputEffect", "invalid input effect type.");
  }
  return &findEffect(name);
}

// Menu lists.

std::vector<EffectMenuDefine*> EffectService::getEffectMenuList(std::uint8_t kind, std::uint8_t media,
                                                                std::uint8_t objectType) {
  const auto kindPasses = [&](EffectMenuDefine& define, bool alias) {
    const std::uint8_t k = define.getKind();
    switch (kind) {
      case 0:
        return true;
      case 200:
        if (alias) return k == kInput || k == kControl || k == kObjectAlias;
        return k == kInput || k == kControl ||
               static_cast<EffectDefine&>(define).prototype->getDefaultInputEffect() != nullptr;
      case 201:
        return k == kFilter || k == kEffectAlias;
      default:
        return k == kind;
    }
  };
  std::vector<EffectMenuDefine*> list;
  const auto consider = [&](EffectMenuDefine& define, bool alias) {
    if (!kindPasses(define, alias)) return;
    if (!passesTypeRequest(media, define.getMediaType())) return;
    if (!passesTypeRequest(objectType, define.getObjectType())) return;
    list.push_back(&define);
  };
  for (auto& [name, define] : effects_) consider(define, false);
  for (auto& alias : aliases) consider(*alias, true);
  sortByOrder(list);
  return list;
}

std::vector<std::wstring> EffectService::getLabelList() {
  std::vector<Menu::MenuDefineBase*> defines;
  for (auto& [name, define] : effects_) defines.push_back(&define);
  for (auto& alias : aliases) defines.push_back(alias.get());
  sortByOrder(defines);
  std::vector<std::wstring> labels;
  for (const auto* define : defines) appendLabel(labels, define->label);
  return labels;
}

std::vector<MovementDefine*> EffectService::getMovementMenuList(MovementListEditor filter) {
  std::vector<MovementDefine*> list;
  for (auto& [name, define] : movements_) {
    if (define.movement->inMenu != 0) list.push_back(&define);
  }
  if (filter) filter(list);
  sortByOrder(list);
  return list;
}

// Dropped files.

bool EffectService::isSupportedFile(const std::wstring& path) {
  const std::wstring extension = System::FileName::getExtension(path);
  if (extension == L"txt" || extension == L"svg" || extension == L"obj") return true;
  auto* files = neighbours().files;
  return files != nullptr && (files->isVideoExtension(extension) || files->isAudioExtension(extension));
}

const wchar_t* EffectService::getInputEffectName(const std::wstring& path) {
  const std::wstring extension = System::FileName::getExtension(path);
  if (extension == L"txt") return L"テキスト";
  auto* files = neighbours().files;
  if (files == nullptr) return nullptr;
  if (extension == L"svg" && files->canLoadSvg(path)) return L"図形";
  if (extension == L"obj" && files->canLoadModel(path)) return L"モデルファイル";
  const auto input = files->openAnyType(path);
  if (!input) return nullptr;
  if ((input->flags & 1) != 0) return input->frameCount > 1 ? L"動画ファイル" : L"画像ファイル";
  if ((input->flags & 2) != 0) return L"音声ファイル";
  return nullptr;
}

void EffectService::setAliasLabel(const std::wstring& name, const std::wstring& label) {
  for (auto& alias : aliases) {
    if (alias->name == name) {
      alias->label = label;
      return;
    }
  }
}

std::vector<std::vector<std::wstring>> EffectService::getScriptList() {
  std::wstring prefix = L"%Script%/";
  Access::expandVariable(prefix);
  while (!prefix.empty() && (prefix.back() == L'/' || prefix.back() == L'\\')) prefix.pop_back();

  std::vector<std::vector<std::wstring>> rows;
  const auto addRow = [&](const ScriptSource& script, const wchar_t* kindLabel) {
    if (!startsWithNoCase(script.folder, prefix)) return;
    const std::wstring& text = script.information.empty() ? script.name : script.information;
    rows.push_back({text, Translate::translate(Translate::Table::Dialog, kindLabel)});
  };
  // In id order, so the list reads the same on every run.
  std::vector<EffectDefine*> effects;
  for (auto& [name, define] : effects_) effects.push_back(&define);
  std::sort(effects.begin(), effects.end(), [](auto* a, auto* b) { return a->id < b->id; });
  const auto effectPass = [&]<typename T>(const wchar_t* kindLabel) {
    for (EffectDefine* define : effects) {
      if (auto* script = dynamic_cast<T*>(define->prototype.get()); script && script->getScriptSource())
        addRow(*script->getScriptSource(), kindLabel);
    }
  };
  effectPass.operator()<ScriptFilter>(L"フィルタ効果");
  effectPass.operator()<ScriptInput>(L"オブジェクト");
  effectPass.operator()<CameraScript>(L"カメラ効果");
  std::vector<MovementDefine*> movements;
  for (auto& [name, define] : movements_) movements.push_back(&define);
  std::sort(movements.begin(), movements.end(), [](auto* a, auto* b) { return a->id < b->id; });
  for (MovementDefine* define : movements) {
    if (auto* script = dynamic_cast<ScriptMovement*>(define->movement.get())) addRow(script->script, L"トラックバー");
  }
  return rows;
}

}  // namespace Effect
