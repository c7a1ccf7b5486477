#pragma once
// The effect registry: every movement, effect, script effect, script
// movement and alias, found by its exact name. Built once at start-up on
// the user-interface thread; render workers read it under the edit lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "effect/effect_base.h"
#include "effect/effect_define.h"
#include "effect/movement.h"
#include "effect/movement_params.h"
#include "effect/palette.h"
#include "effect/system_access.h"
#include "system/array.h"
#include "system/exception.h"
#include "system/service.h"

namespace Effect {

class EffectService;
class TrustServices;

// One row of the built-in effect list: the registry name and the
// registration of its class. The row without a registration marks where
// the script files are scanned.
struct BuiltinEffect {
  const wchar_t* name;
  std::shared_ptr<EffectBase> (*registration)(EffectService& registry);
};

// "class Effect::MovieLoad": the class name as error texts show it.
std::string runtimeClassName(const std::type_info& type);

class EffectService : public System::Service<EffectService> {
 public:
  using MovementListEditor = std::function<void(std::vector<MovementDefine*>&)>;

  EffectService();
  ~EffectService();
  EffectService(const EffectService&) = delete;
  EffectService& operator=(const EffectService&) = delete;

  // Registers an effect class by its default constructor, or a script class
  // with the script name. Empty when the name is taken or the class fails.
  template <typename T, typename... Args>
  std::shared_ptr<EffectBase> registerEffect(Args&&... args);
  template <typename T, typename... Args>
  std::shared_ptr<MovementBase> registerMovement(Args&&... args);
  // Registers the "%Alias%/*.<extension>" files with the alias kind.
  void registerAlias(const wchar_t* extension, AliasKind kind);
  // Drops every alias define.
  void clearAliases();
  // Scans the installation's multi-script files, "%Script%" and its
  // sub-folders. Once the registry is ready only the sources of registered
  // scripts are replaced.
  void loadScriptEffects();
  // "%Script%" itself (subFolder null) or one sub-folder of it.
  void loadScriptFolder(const std::wstring* subFolder);
  // For the four script effect classes; defined beside the scan.
  template <typename T>
  void registerScriptEffect(const std::wstring& path, const std::wstring* subFolder, bool multiScript, bool legacy,
                            const char* language);
  void registerScriptMovement(const std::wstring& path, const std::wstring* subFolder, bool multiScript, bool legacy,
                              const char* language);

  // Throw "not found effect." / "not found movement." when absent.
  EffectDefine& findEffect(const std::wstring& name);
  // The registered prototype of a built-in class, which holds the class's
  // shared resource. Throws "default effect not found" with the class's
  // name when its name is missing or registered by another class.
  template <typename T>
  T& getDefaultEffect();
  MovementDefine& findMovement(const std::wstring& name);
  // Empty when the name is not registered.
  std::shared_ptr<EffectBase> createEffect(const std::wstring& name);
  // The name, or its replacement in the "OldScript" table of effect.conf.
  EffectDefine& findEffectOrOldName(const std::wstring& name);
  // The output effect that goes with an input effect.
  EffectDefine* getOutputEffect(const EffectDefine& input);

  // kind: 0 all, 200 the object menu, 201 the filter menu, else that kind.
  // media and objectType: 0 all, else the request's rule.
  std::vector<EffectMenuDefine*> getEffectMenuList(std::uint8_t kind, std::uint8_t media, std::uint8_t objectType);
  std::vector<std::wstring> getLabelList();
  System::Array<MovementDefine*> getMovementMenuList(MovementListEditor filter);

  bool isSupportedFile(const std::wstring& path);
  // Registry name of the input effect a dropped file becomes, or null.
  const wchar_t* getInputEffectName(const std::wstring& path);

  void setAliasLabel(const std::wstring& name, const std::wstring& label);
  // Rows of the user's scripts: {information text or name, kind label}.
  std::vector<std::vector<std::wstring>> getScriptList();
  // Whether the user trusted the C module (a "so" file beside a trusted
  // script) at the script scan; any thread.
  bool isTrustedModule(const std::wstring& path) const;

  // Destroyed in reverse order: aliases, movements, effects, palettes,
  // presets.
  MovementParamsManager movementParams;
  PaletteManager palettes;

 private:
  TrustServices* trust_;
  // The C modules that require may load, by path.
  mutable std::mutex modulesMutex_;
  std::unordered_set<std::wstring> trustedModules_;

 public:
  bool ready = false;
  std::int32_t idCounter = 0;

 private:
  std::shared_ptr<EffectBase> insertEffect(std::shared_ptr<EffectBase> prototype, bool script);
  std::shared_ptr<MovementBase> insertMovement(std::shared_ptr<MovementBase> movement);
  void registerBuiltinMovements();
  // The section of the main ini file the define's settings came from
  // decides whether a script may set its label.
  std::wstring* labelTarget(Menu::MenuDefineBase& define, const std::wstring* subFolder);
  static MovementBase& findMovementForItems(const std::wstring& name);
  static bool isScriptFrom(const std::unordered_map<std::wstring, std::wstring>& files, const std::wstring& name,
                           const std::wstring& path);

  std::unordered_map<std::wstring, EffectDefine> effects_;
  std::unordered_map<std::wstring, MovementDefine> movements_;

 public:
  std::vector<std::unique_ptr<AliasDefine>> aliases;

 private:
  // Built-in names still to be registered after the script scan: a script
  // cannot take them.
  std::unordered_set<std::wstring> reservedNames_;
  // The file each registered script came from: a reload takes a source only
  // from that file, never from a file whose script lost to it.
  using ScriptFiles = std::unordered_map<std::wstring, std::wstring>;
  ScriptFiles scriptEffectFiles_;
  ScriptFiles scriptMovementFiles_;
};

template <typename T, typename... Args>
std::shared_ptr<EffectBase> EffectService::registerEffect(Args&&... args) {
  try {
    return insertEffect(std::make_shared<T>(std::forward<Args>(args)...), sizeof...(Args) != 0);
  } catch (const std::exception& e) {
    const std::string type = runtimeClassName(typeid(T));
    Access::showError("Failed to register effect. [%s]\n\n%s", type.c_str(), e.what());
    return {};
  }
}

template <typename T, typename... Args>
std::shared_ptr<MovementBase> EffectService::registerMovement(Args&&... args) {
  try {
    return insertMovement(std::make_shared<T>(std::forward<Args>(args)...));
  } catch (const std::exception& e) {
    const std::string type = runtimeClassName(typeid(T));
    Access::showError("Failed to register movement. [%s]\n\n%s", type.c_str(), e.what());
    return {};
  }
}

template <typename T>
T& EffectService::getDefaultEffect() {
  const auto found = effects_.find(T::kName);
  T* prototype = found != effects_.end() ? dynamic_cast<T*>(found->second.prototype.get()) : nullptr;
  if (prototype == nullptr) {
    const std::string type = runtimeClassName(typeid(T));
    throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found", type.c_str());
  }
  return *prototype;
}

// The registration of one built-in class, for the rows of the list.
template <typename T>
std::shared_ptr<EffectBase> registerBuiltin(EffectService& registry) {
  return registry.registerEffect<T>();
}

}  // namespace Effect
