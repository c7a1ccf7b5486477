#pragma once
// What the benchmarks that render scenes of installed scripts share: the
// scripts written into the data folder's Script folder and trusted there,
// the services in start-up order on the device of MediaSetup (the script
// service before the registry, whose scan finds the scripts), and a scene
// of the size. The render service is started last, and may be started
// again after the scene changes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "media_setup.h"
#include "plugin/trust_module_service.h"
#include "render/render_service.h"
#include "script/script_service.h"
#include "support/test_support.h"
#include "system/service.h"
#include "undo/undo_service.h"

struct ScriptScene : DrawingSetup {
  // Name and source of each script.
  using Scripts = std::vector<std::pair<std::string, std::string>>;

  ScriptScene(const Scripts& scripts, std::int32_t width, std::int32_t height) {
    std::string trusted;
    for (const auto& [name, source] : scripts) {
      TestSupport::writeFile(service.folders.appData() / "Script" / name, source);
      trusted += "[" + name + "]\r\ntrust=1\r\n";
    }
    TestSupport::writeFile(service.folders.appData() / "module.ini", trusted);
    installed.install(Effect::neighbours().builtinEffects, &ScriptScene::effects);
    trust.emplace();
    script.emplace();
    registry.emplace();
    undo.emplace();
    edit.emplace();
    caches.emplace();
    render.emplace();
    Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
    section.layersChanged = 1;
    section.getScene().width = width;
    section.getScene().height = height;
  }

  // The scan takes the row without registration.
  static std::span<const Effect::BuiltinEffect> effects() {
    static constexpr Effect::BuiltinEffect kEffects[] = {
        {Effect::VideoOutput::kName, &Effect::registerBuiltin<Effect::VideoOutput>}, {nullptr, nullptr}};
    return kEffects;
  }

  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::ScriptService>> script;
  std::optional<System::ServiceReference<Effect::EffectService>> registry;
  std::optional<System::ServiceReference<Undo::UndoService>> undo;
  std::optional<System::ServiceReference<Edit::EditService>> edit;
  std::optional<System::ServiceReference<Cache::CacheService>> caches;
  std::optional<System::ServiceReference<Render::RenderService>> render;
};
