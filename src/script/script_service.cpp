#include "script/script_service.h"

#include <cxxabi.h>

#include <cstdlib>

#include "script/script_failure_notice.h"
#include "script/script_header.h"
#include "script/script_kinds.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/notice.h"
#include "system/text.h"

namespace Plugin {

ScriptService::ScriptService() {
  registerPlugin<LuaScript>();
  registerPlugin<LuaJitScript>();
  installed_.install(Effect::neighbours().scripts, &framework_);
  // A preview frame shown says whether code being typed still fails.
  if (Event::EventService* events = Event::EventService::Get()) {
    events->onRenderVideo.add([](Render::RenderTaskType type, int) {
      if (type == Render::RenderTaskType::Preview) scriptFrameShown();
    });
  }
}

ScriptService::~ScriptService() { installed_.remove(); }

void ScriptService::addPlugin(std::shared_ptr<ScriptPlugin> plugin) {
  const std::wstring name = plugin->displayName;
  plugins_[plugin->languageName] = std::move(plugin);
  System::Log::infoW("Plugin::ScriptService::registerPlugin", L"register script plugin [%s]", name.c_str());
}

void ScriptService::reportRegisterFailure(const char* typeName, const std::exception& error) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
  const std::string name = status == 0 && demangled != nullptr ? demangled : typeName;
  std::free(demangled);
  const std::string text =
      System::format("failed to register script plugin. [%s]\n\n%s", name.c_str(), error.what());
  System::Notice::showError(System::toWide(text.substr(0, System::utf8Prefix(text, 1023))));
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const char* language) const {
  // Only no name means the default: "--script:" names the empty language,
  // which no plugin has.
  const char* name = language == nullptr ? "luaJIT" : language;
  const auto found = plugins_.find(name);
  if (found == plugins_.end())
    throw System::makeException("Plugin::ScriptService::findScriptPlugin", "not found script plugin.", name);
  return found->second;
}

std::shared_ptr<Effect::MovementScriptPlugin> ScriptService::Framework::findScriptPlugin(const char* language) {
  return service_.findScriptPlugin(language);
}

void ScriptService::Framework::makeScriptParams(Effect::ScriptEffect& effect, std::wstring* labelTarget,
                                                const char* language) {
  ScriptHeaderParser::makeScriptParams(effect, labelTarget, language, service_);
}

std::shared_ptr<Effect::ScriptEffect> ScriptService::Framework::createScriptEffect(
    const Effect::ScriptEffect& prototype) {
  return Plugin::createScriptEffect(prototype);
}

}  // namespace Plugin
