#pragma once
// What the benchmarks that render scenes of image objects share: the edit
// services in start-up order on the device of MediaSetup (translation,
// events, the shared pipeline lists, the effect registry with the given
// built-in effects, undo and the edit service), and the stand-in image
// input that hands a decoded picture to its chain.
#include <memory>
#include <optional>
#include <span>

#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "media_setup.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

// The decoded picture of an image object, copied for every frame as an
// image input hands its cached picture to the chain.
class PictureInput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"bench picture";
  PictureInput() : EffectBase(kName, Effect::kInput, Effect::kVideo) { objectType = 1; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<PictureInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject&) override { return picture->clone(); }
  std::shared_ptr<Media::ResourceBuffer> picture;
};

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

struct EditSetup {
  using Builtins = std::span<const Effect::BuiltinEffect> (*)();
  explicit EditSetup(Builtins effects) {
    installed.install(Media::neighbours().shared, Media::SharedResources{&shaders, &samplers, &blends, &rasterizers});
    builtins.install(Effect::neighbours().builtinEffects, effects);
    registry.emplace();
    undo.emplace();
    edit.emplace();
  }

  // First: the members below need the service.
  MediaSetup service;
  System::ServiceReference<Translate::TranslateService> translate;
  System::ServiceReference<Event::EventService> events;
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  System::Installer installed;
  System::Installer builtins;
  std::optional<System::ServiceReference<Effect::EffectService>> registry;
  std::optional<System::ServiceReference<Undo::UndoService>> undo;
  std::optional<System::ServiceReference<Edit::EditService>> edit;
};
