#pragma once
// The script service: the script plugins by language name. Start-up
// creates it with the two Lua plugins; script effects and movements find
// their plugin through it by the language their header names.
#include <memory>
#include <string>
#include <unordered_map>

#include "effect/neighbours.h"
#include "script/script_plugin.h"
#include "system/installer.h"
#include "system/service.h"

namespace Plugin {

class ScriptService : public System::Service<ScriptService> {
 public:
  // Registers LuaScript and then LuaJitScript (neither loads its library
  // yet) and offers itself to the effect framework; the failure notices
  // follow the preview's frames from then on.
  ScriptService();
  ~ScriptService();
  ScriptService(const ScriptService&) = delete;
  ScriptService& operator=(const ScriptService&) = delete;

  // A plugin that cannot be made is reported in an error box; start-up
  // goes on without it.
  template <typename T>
  void registerPlugin();
  // Null names the default, "luaJIT"; names are case-sensitive. An unknown
  // name, the empty one too, throws "not found script plugin." with it.
  std::shared_ptr<ScriptPlugin> findScriptPlugin(const char* language) const;

 private:
  void addPlugin(std::shared_ptr<ScriptPlugin> plugin);
  static void reportRegisterFailure(const char* typeName, const std::exception& error);

  // The service as the effect framework asks for it.
  class Framework : public Effect::ScriptServices {
   public:
    explicit Framework(ScriptService& service) : service_(service) {}
    std::shared_ptr<Effect::MovementScriptPlugin> findScriptPlugin(const char* language) override;
    void makeScriptParams(Effect::ScriptEffect& effect, std::wstring* labelTarget, const char* language) override;
    std::shared_ptr<Effect::ScriptEffect> createScriptEffect(const Effect::ScriptEffect& prototype) override;

   private:
    ScriptService& service_;
  };

  std::unordered_map<std::string, std::shared_ptr<ScriptPlugin>> plugins_;
  Framework framework_{*this};
  System::Installer installed_;
};

template <typename T>
void ScriptService::registerPlugin() {
  try {
    addPlugin(std::make_shared<T>());
  } catch (const std::exception& e) {
    reportRegisterFailure(typeid(T).name(), e);
  }
}

}  // namespace Plugin
