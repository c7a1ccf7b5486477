#pragma once
// The base of every built-in effect class. It fills the effect header from
// the class's name constant and makes new instances of the class (every
// item at its default; values are copied by the registry, never here).
//
// GPU resources are built once per class: a class that declares a nested
// `CommonResource` (built by its default constructor) and a public member
// `std::shared_ptr<CommonResource> common` gets the record made by
// createResource on the registered prototype, and every instance made
// through the registry (create, then shareResource with the prototype)
// holds that same record. Declared before the items, the record outlives
// them when an effect is destroyed.
//
// Operations a class has not written yet leave the chain as it is: a filter
// hands its image or sound on unchanged, an input yields nothing, an output
// draws and mixes nothing, a control changes nothing. The first such call
// logs one line naming the effect, once per class.
#include <memory>
#include <mutex>

#include "effect/builtin_names.h"
#include "effect/effect_base.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"

namespace Effect {

// Logs that the named effect passes its input through.
void logPassThrough(const wchar_t* name);

template <typename T, typename Base = EffectBase>
class BuiltinEffectBase : public Base {
 public:
  BuiltinEffectBase(EffectKind kind, EffectMedia media, std::uint8_t objectType, const wchar_t* category)
      : Base(T::kName, kind, media, category) {
    this->objectType = objectType;
  }

  std::shared_ptr<EffectBase> create() override { return std::make_shared<T>(); }

  void createResource() override {
    Base::createResource();
    if constexpr (requires(T& t) { t.common; }) {
      static_cast<T&>(*this).common = std::make_shared<typename T::CommonResource>();
    }
  }

  void shareResource(EffectBase& prototype) override {
    Base::shareResource(prototype);
    if constexpr (requires(T& t) { t.common; }) {
      static_cast<T&>(*this).common = dynamic_cast<T&>(prototype).common;
    }
  }

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject&) override {
    passThrough();
    return nullptr;
  }
  void outputVideo(Render::RenderObject&, Media::RenderBuffer&, Media::ResourceBuffer&) override { passThrough(); }
  OutputView getOutputView(Render::RenderObject&) override {
    passThrough();
    return {};
  }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject&,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    passThrough();
    return image;
  }
  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderObject&) override {
    passThrough();
    return nullptr;
  }
  void outputAudio(Render::RenderObject&, Media::AudioBuffer&, Media::AudioBuffer&) override { passThrough(); }
  std::unique_ptr<Media::AudioBuffer> filterAudio(Render::RenderObject&,
                                                  std::unique_ptr<Media::AudioBuffer> audio) override {
    passThrough();
    return audio;
  }
  // Filters are asked to control every frame and most have nothing to do
  // there, so only a control effect says it is not written yet.
  void controlVideo(Render::RenderObject&) override {
    if (this->kind == kControl) passThrough();
  }
  void controlAudio(Render::RenderObject&) override {
    if (this->kind == kControl) passThrough();
  }

 private:
  static void passThrough() {
    static std::once_flag once;
    std::call_once(once, [] { logPassThrough(T::kName); });
  }
};

}  // namespace Effect
