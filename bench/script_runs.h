#pragma once
// What the script benchmarks that run scripts without a scene share: the
// script service, the render object of a 100-frame object, script effects
// made as the registry makes them (an installed script, or the
// script-control filter, whose runs take a restricted state), and one run
// as the engine makes it.
#include <memory>
#include <string>

#include "effect/script_effect.h"
#include "script/script_plugin.h"
#include "script/script_service.h"
#include "system/service.h"
#include "system/text.h"

struct ScriptRuns {
  ScriptRuns() {
    System::acquire<Plugin::ScriptService>();
    context.scene = std::make_shared<Effect::SceneTiming>();
    context.object = std::make_shared<Effect::ObjectTiming>(Effect::ObjectTiming{0, 99, {}});
    Render::SectionTime::set(context.section, *context.object, 0, 0);
  }

  static Plugin::LuaBase& plugin(const char* language) {
    return static_cast<Plugin::LuaBase&>(*Plugin::ScriptService::Get()->findScriptPlugin(language));
  }

  // An installed script of the language, or (restricted) the
  // script-control filter.
  static std::shared_ptr<Effect::ScriptEffect> script(const char* language, bool restricted = false) {
    auto effect = std::make_shared<Effect::ScriptFilter>(restricted ? L"スクリプト制御" : L"pixels");
    effect->createResource();
    if (restricted) {
      effect->getResource()->script.plugin = Plugin::ScriptService::Get()->findScriptPlugin(language);
    } else {
      effect->setScript({L"pixels", ""}, L"/nonexistent", nullptr, language);
    }
    return effect;
  }

  // One run as the engine makes it; what the script said, or "error: " and
  // what the run threw.
  std::string run(Effect::ScriptEffect& effect, const std::string& source) {
    try {
      auto instance = effect.getScriptSource()->plugin->createEffectInstance(effect, &context);
      instance->executeEffect(source);
      return System::toUtf8(instance->getMessageText());
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  }

  Render::RenderObject context;
};

// A state of the library alone: every library open, no hook, no bound,
// no compiler switched.
class BareState {
 public:
  explicit BareState(const char* language) : lua_(ScriptRuns::plugin(language).module) {
    lua_.loadModule(ScriptRuns::plugin(language).libraryFileName);
    state_ = lua_.luaL_newstate();
    lua_.luaL_openlibs(state_);
  }
  ~BareState() { lua_.lua_close(state_); }
  BareState(const BareState&) = delete;
  BareState& operator=(const BareState&) = delete;

  // The chunk's first result as text, or "error".
  std::string run(const std::string& source) {
    lua_.lua_settop(state_, 0);
    if (lua_.luaL_loadstring(state_, source.c_str()) != 0 || lua_.lua_pcall(state_, 0, 1, 0) != 0) return "error";
    const char* result = lua_.lua_tolstring(state_, -1, nullptr);
    return result != nullptr ? result : "";
  }

 private:
  Plugin::LuaModule& lua_;
  Plugin::Lua::State* state_ = nullptr;
};

inline ScriptRuns& scriptRuns() {
  static ScriptRuns* made = new ScriptRuns();
  return *made;
}
