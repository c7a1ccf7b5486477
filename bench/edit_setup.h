#pragma once
// What the benchmarks that render scenes share: the edit services in
// start-up order on the device of MediaSetup (translation, events, the
// shared pipeline lists, the effect registry with the given built-in
// effects, undo and the edit service); for scenes of media files, the file
// services too, a temporary folder and a 1080p movie made there.
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "plugin/input_service.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "plugin/trust_module_service.h"
#include "support/test_support.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

struct EditSetup {
  using Builtins = std::span<const Effect::BuiltinEffect> (*)();
  explicit EditSetup(Builtins effects) {
    installed.install(Media::neighbours().shared, Media::SharedResources{&shaders, &samplers, &blends, &rasterizers});
    installed.install(Effect::neighbours().builtinEffects, effects);
    registry.emplace();
    undo.emplace();
    edit.emplace();
  }

  // Module trust, the input service, the output service when there is a
  // save dialog to answer it, and the caches.
  void startFileServices(Plugin::OutputUi* saveDialog = nullptr) {
    trust.emplace();
    input.emplace();
    if (saveDialog != nullptr) {
      installed.install(Plugin::neighbours().outputUi, saveDialog);
      output.emplace();
    }
    caches.emplace();
  }

  // A 1920 x 1080 MJPEG movie of the given length at 30 frames per second,
  // made by ffmpeg in the temporary folder.
  std::filesystem::path makeMovie(const std::string& name, int seconds) const {
    const std::filesystem::path path = dir.path() / name;
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + std::to_string(seconds), "-c:v",
                            "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p", path.string()});
    return path;
  }

  // Places a movie object over the first frames of a 1920 x 1080 scene.
  static void placeMovie(Edit::Scene& scene, const std::filesystem::path& path, std::int32_t frames) {
    scene.width = 1920;
    scene.height = 1080;
    auto object = scene.createObject(Effect::MovieLoad::kName, 0, 0, frames - 1);
    dynamic_cast<Effect::MovieLoad&>(*object->effects.at(0)).file.path = path.wstring();
  }

  // First: the members below need the service.
  MediaSetup service;
  TestSupport::TempDir dir;
  System::ServiceReference<Translate::TranslateService> translate;
  System::ServiceReference<Event::EventService> events;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  System::Installer installed;
  std::optional<System::ServiceReference<Effect::EffectService>> registry;
  std::optional<System::ServiceReference<Undo::UndoService>> undo;
  std::optional<System::ServiceReference<Edit::EditService>> edit;
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::InputService>> input;
  std::optional<System::ServiceReference<Plugin::OutputService>> output;
  std::optional<System::ServiceReference<Cache::CacheService>> caches;
};
