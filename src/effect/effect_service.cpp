#include "effect/effect_service.h"
#include "effect/builtin_names.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <span>

#include "effect/media_fit.h"
#include "effect/neighbours.h"
#include "effect/script_effect.h"
#include "effect/script_file.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Effect {

namespace {

// The registry that number items look movements up in: set while one is
// being built or lives.
EffectService* g_current = nullptr;

// A registered name in a log line, as the interface shows it.
const wchar_t* shownName(const std::wstring& name) {
  return Translate::translate(Translate::Table::Effect, name.c_str());
}

// The media and object-type rule of the menu lists.
// A request of 0 asks for every define.
bool passesTypeRequest(std::uint8_t request, std::uint8_t value) { return fitsKeep(value, request); }

template <typename Define>
void sortByOrder(std::vector<Define*>& defines) {
  std::sort(defines.begin(), defines.end(), Menu::menuOrderLess);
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

EffectService::EffectService() : trust_(neighbours().trust) {
  g_current = this;
  try {
    registerBuiltinMovements();
    defaultNoMove = findMovement(L"移動無し").movement.get();
    defaultLinearSpeed = findMovement(L"直線移動(時間制御)").movement.get();
    defaultMovieRange = findMovement(L"再生範囲").movement.get();
    setMovementFinder(&findMovementForItems);

    const auto listed = neighbours().builtinEffects;
    const std::span<const BuiltinEffect> builtins = listed != nullptr ? listed() : std::span<const BuiltinEffect>();
    for (const BuiltinEffect& row : builtins) {
      if (row.registration != nullptr && row.name != nullptr) reservedNames_.insert(row.name);
    }
    for (const BuiltinEffect& row : builtins) {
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
    movementParams.loadMovementParams();
    palettes.loadPalettes();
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
    System::Log::infoW("Effect::EffectService::registerEffect", L"register effect [%s]", shownName(key));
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
    System::Log::infoW("Effect::EffectService::registerMovement", L"register movement [%s]", shownName(key));
    return movement;
  }
  Access::showErrorW(L"Failed to register movement. [%s]\n\n%s", key.c_str(),
                     L"Duplicate movements with the same key exist.");
  return {};
}

void EffectService::clearAliases() { aliases.clear(); }

void EffectService::registerAlias(const wchar_t* extension, AliasKind kind) {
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

// Script files.

namespace {

// Plain functions rather than pointers to members: a table of those leaves
// the compiler unsure of the index in the sanitizer builds.
using ScriptRegistration = void (*)(EffectService& service, const std::wstring& path, const std::wstring* subFolder,
                                    bool multiScript, bool legacy, const char* language);

template <typename T>
void registerEffect(EffectService& service, const std::wstring& path, const std::wstring* subFolder,
                    bool multiScript, bool legacy, const char* language) {
  service.registerScriptEffect<T>(path, subFolder, multiScript, legacy, language);
}

void registerMovement(EffectService& service, const std::wstring& path, const std::wstring* subFolder,
                      bool multiScript, bool legacy, const char* language) {
  service.registerScriptMovement(path, subFolder, multiScript, legacy, language);
}

struct ScriptKind {
  const wchar_t* extension;
  ScriptRegistration registration;
};

// In scan order: the current extensions, then the legacy ones.
constexpr ScriptKind kScriptKinds[] = {
    {L"obj2", &registerEffect<ScriptInput>},
    {L"anm2", &registerEffect<ScriptFilter>},
    {L"cam2", &registerEffect<CameraScript>},
    {L"scn2", &registerEffect<SceneChangeScript>},
    {L"tra2", &registerMovement},
    {L"obj", &registerEffect<ScriptInput>},
    {L"anm", &registerEffect<ScriptFilter>},
    {L"cam", &registerEffect<CameraScript>},
    {L"scn", &registerEffect<SceneChangeScript>},
    {L"tra", &registerMovement},
};
constexpr std::size_t kCurrentKinds = 5;
constexpr const char* kLegacyLanguage = "lua";

}  // namespace

void EffectService::loadScriptEffects() {
  for (const ScriptKind& kind : std::span(kScriptKinds).first<kCurrentKinds>()) {
    std::wstring path = std::wstring(L"%AppInstall%/script.") + kind.extension;
    Access::expandVariable(path);
    kind.registration(*this, path, nullptr, true, false, nullptr);
  }
  loadScriptFolder(nullptr);
  for (const System::FileEntry& folder : System::File::findDirectories(L"%Script%/*")) {
    loadScriptFolder(&folder.path);
  }
}

void EffectService::loadScriptFolder(const std::wstring* subFolder) {
  std::wstring base = L"%Script%";
  if (subFolder != nullptr) base += L"/" + *subFolder;
  Access::expandVariable(base);
  bool trustedScript = false;
  for (std::size_t i = 0; i < std::size(kScriptKinds); ++i) {
    const ScriptKind& kind = kScriptKinds[i];
    const bool legacy = i >= kCurrentKinds;
    for (const System::FileEntry& file : System::File::findFiles(base + L"/*." + kind.extension, base)) {
      const std::wstring fileName = file.path.substr(base.size() + 1);
      if (trust_ == nullptr || !trust_->checkTrustModule(fileName, subFolder, file.path)) continue;
      trustedScript = true;
      kind.registration(*this, file.path, subFolder, false, legacy, legacy ? kLegacyLanguage : nullptr);
    }
  }
  // A C module beside a trusted script runs as the script's require finds
  // it: it is asked about like the script itself.
  if (!trustedScript) return;
  for (const System::FileEntry& file : System::File::findFiles(base + L"/*.so", base)) {
    if (!trust_->checkTrustModule(file.path.substr(base.size() + 1), subFolder, file.path)) continue;
    std::lock_guard<std::mutex> hold(modulesMutex_);
    trustedModules_.insert(file.path);
  }
}

bool EffectService::isTrustedModule(const std::wstring& path) const {
  std::lock_guard<std::mutex> hold(modulesMutex_);
  return trustedModules_.count(path) != 0;
}

std::wstring* EffectService::labelTarget(Menu::MenuDefineBase& define, const std::wstring* subFolder) {
  const System::IniFile* settings = Access::mainIniFile();
  if (settings != nullptr && settings->hasSection(define.key)) return nullptr;
  if (subFolder != nullptr) define.label = *subFolder;
  return &define.label;
}

bool EffectService::isScriptFrom(const ScriptFiles& files, const std::wstring& name, const std::wstring& path) {
  const auto found = files.find(name);
  return found != files.end() && found->second == path;
}

template <typename T>
void EffectService::registerScriptEffect(const std::wstring& path, const std::wstring* subFolder, bool multiScript,
                                         bool legacy, const char* language) {
  std::vector<ScriptRecord> records = ScriptFileParser::loadScriptFile(path, legacy, multiScript);
  const std::wstring folder = System::FileName::getDirectory(path);
  if (ready) {
    for (ScriptRecord& record : records) {
      const auto found = effects_.find(record.name);
      if (found == effects_.end() || !isScriptFrom(scriptEffectFiles_, record.name, path)) continue;
      if (auto* script = dynamic_cast<ScriptEffect*>(found->second.prototype.get()))
        script->replaceScriptSource(std::move(record));
    }
    return;
  }
  for (ScriptRecord& record : records) {
    const std::shared_ptr<EffectBase> prototype = registerEffect<T>(record.name);
    if (prototype == nullptr) continue;
    const auto found = effects_.find(record.name);
    if (found == effects_.end()) {
      throw System::makeException("Effect::EffectService::registerScriptEffect", "not found script effect.");
    }
    std::wstring* label = labelTarget(found->second, subFolder);
    scriptEffectFiles_[record.name] = path;
    static_cast<ScriptEffect&>(*prototype).setScript(std::move(record), folder, label, language);
  }
}

void EffectService::registerScriptMovement(const std::wstring& path, const std::wstring* subFolder, bool multiScript,
                                           bool legacy, const char* language) {
  std::vector<ScriptRecord> records = ScriptFileParser::loadScriptFile(path, legacy, multiScript);
  const std::wstring folder = System::FileName::getDirectory(path);
  if (ready) {
    for (ScriptRecord& record : records) {
      const auto found = movements_.find(record.name);
      if (found == movements_.end() || !isScriptFrom(scriptMovementFiles_, record.name, path)) continue;
      if (auto* script = dynamic_cast<ScriptMovement*>(found->second.movement.get()))
        script->script.replaceSource(std::move(record.source));
    }
    return;
  }
  for (ScriptRecord& record : records) {
    const std::shared_ptr<MovementBase> registered = registerMovement<ScriptMovement>(record.name);
    if (registered == nullptr) continue;
    const auto found = movements_.find(record.name);
    if (found == movements_.end()) {
      throw System::makeException("Effect::EffectService::registerScriptMovement", "not found script movement.");
    }
    std::wstring* label = labelTarget(found->second, subFolder);
    scriptMovementFiles_[record.name] = path;
    auto& movement = static_cast<ScriptMovement&>(*registered);
    movement.setScriptName(std::move(record.name));
    movement.script.source = std::move(record.source);
    movement.script.folder = folder;
    movement.makeScriptParams(label, language);
  }
}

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
      name = std::wstring_view(input.prototype->name) == BuiltinName::kFrameLoad ? BuiltinName::kSimpleOutput
                                                                                  : BuiltinName::kVideoOutput;
      break;
    case kAudio:
      name = BuiltinName::kAudioOutput;
      break;
    case kVideoAudio:
      name = BuiltinName::kMovieOutput;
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
  return Menu::collectLabels(defines);
}

System::Array<MovementDefine*> EffectService::getMovementMenuList(MovementListEditor filter) {
  System::Array<MovementDefine*> list;
  for (auto& [name, define] : movements_) {
    if (define.movement->inMenu) list.push_back(&define);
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
  if (extension == L"txt") return BuiltinName::kTextInput;
  auto* files = neighbours().files;
  if (files == nullptr) return nullptr;
  if (extension == L"svg" && files->canLoadSvg(path)) return BuiltinName::kFigureLoad;
  if (extension == L"obj" && files->canLoadModel(path)) return BuiltinName::kModelLoad;
  const auto input = files->openAnyType(path);
  if (!input) return nullptr;
  if ((input->flags & 1) != 0) return input->frameCount > 1 ? BuiltinName::kMovieLoad : BuiltinName::kImageLoad;
  if ((input->flags & 2) != 0) return BuiltinName::kAudioLoad;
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
  prefix = System::FileName::trimSeparators(prefix);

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
