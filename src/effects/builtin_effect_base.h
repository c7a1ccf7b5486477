#pragma once
// The base of every built-in effect class. It fills the effect header from
// the class's name constant and makes new instances of the class (every
// item at its default; values are copied by the registry, never here).
// Base is the framework class the effect extends (EffectBase, or an anchor
// or script base).
//
// GPU resources are built once per class: a class that declares a nested
// `CommonResource` (built by its default constructor) and a public member
// `std::shared_ptr<CommonResource> common` gets the record made by
// createResource on the registered prototype, and every instance made
// through the registry (create, then shareResource with the prototype)
// holds that same record. Declared before the items, the record outlives
// them when an effect is destroyed. A record that derives from
// DeviceResource holds GPU objects: without a device it is not made.
//
// Operations neither the class nor its base has written yet leave the
// chain as it is: a filter hands its image or sound on unchanged, an input
// yields nothing, an output draws and mixes nothing, a control changes
// nothing. The first such call logs one line naming the effect, once per
// class.
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "effect/builtin_names.h"
#include "effect/effect_base.h"
#include "effect/effect_service.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "media/shader.h"

namespace Effect {

// The tag of common resources made on the Direct3D device.
struct DeviceResource {};

// The common resource of a class that draws with one built-in pixel shader
// and its own constant buffer of the given size.
struct OnePassResource : DeviceResource {
  OnePassResource(const char* shaderName, std::size_t constantBytes);
  Media::PixelShader shader;
  std::shared_ptr<Platform::Gpu::Buffer> constant0;
};

// Logs that the named effect passes its input through.
void logPassThrough(const wchar_t* name);
// Loads the built-in pixel shader of src/shaders of that name; throws when
// there is none.
void loadBuiltinShader(Media::PixelShader& shader, const char* name);

// The registered prototype of a built-in class, whose common resource the
// shared routines run on; "default effect not found" when there is none
// (or no registry).
template <typename T>
T& prototypeOf() {
  EffectService* registry = EffectService::Get();
  if (registry == nullptr)
    throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found",
                                runtimeClassName(typeid(T)).c_str());
  return registry->getDefaultEffect<T>();
}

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
      if constexpr (std::is_base_of_v<DeviceResource, typename T::CommonResource>) {
        if (Media::Direct3DService::Get() == nullptr) return;
      }
      static_cast<T&>(*this).common = std::make_shared<typename T::CommonResource>();
    }
  }

  void shareResource(EffectBase& prototype) override {
    Base::shareResource(prototype);
    if constexpr (requires(T& t) { t.common; }) {
      static_cast<T&>(*this).common = dynamic_cast<T&>(prototype).common;
    }
  }

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    if constexpr (kOwn<decltype(&Base::inputVideo), decltype(&EffectBase::inputVideo)>) {
      return Base::inputVideo(context);
    }
    passThrough();
    return nullptr;
  }
  void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image) override {
    if constexpr (kOwn<decltype(&Base::outputVideo), decltype(&EffectBase::outputVideo)>) {
      Base::outputVideo(context, target, image);
    } else {
      passThrough();
    }
  }
  OutputView getOutputView(Render::RenderObject& context) override {
    if constexpr (kOwn<decltype(&Base::getOutputView), decltype(&EffectBase::getOutputView)>) {
      return Base::getOutputView(context);
    }
    passThrough();
    return {};
  }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    if constexpr (kOwn<decltype(&Base::filterVideo), decltype(&EffectBase::filterVideo)>) {
      return Base::filterVideo(context, std::move(image));
    }
    passThrough();
    return image;
  }
  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& context) override {
    if constexpr (kOwn<decltype(&Base::inputAudio), decltype(&EffectBase::inputAudio)>) {
      return Base::inputAudio(context);
    }
    passThrough();
    return nullptr;
  }
  void outputAudio(Render::RenderAudioObject& context, Media::AudioBuffer& target, Media::AudioBuffer& audio) override {
    if constexpr (kOwn<decltype(&Base::outputAudio), decltype(&EffectBase::outputAudio)>) {
      Base::outputAudio(context, target, audio);
    } else {
      passThrough();
    }
  }
  std::unique_ptr<Media::AudioBuffer> filterAudio(Render::RenderAudioObject& context,
                                                  std::unique_ptr<Media::AudioBuffer> audio) override {
    if constexpr (kOwn<decltype(&Base::filterAudio), decltype(&EffectBase::filterAudio)>) {
      return Base::filterAudio(context, std::move(audio));
    }
    passThrough();
    return audio;
  }
  // Filters are asked to control every frame and most have nothing to do
  // there, so only a control effect says it is not written yet.
  void controlVideo(Render::RenderObject& context) override {
    if constexpr (kOwn<decltype(&Base::controlVideo), decltype(&EffectBase::controlVideo)>) {
      Base::controlVideo(context);
    } else if (this->kind == kControl) {
      passThrough();
    }
  }
  void controlAudio(Render::RenderAudioObject& context) override {
    if constexpr (kOwn<decltype(&Base::controlAudio), decltype(&EffectBase::controlAudio)>) {
      Base::controlAudio(context);
    } else if (this->kind == kControl) {
      passThrough();
    }
  }

 private:
  // The base class declares the operation itself (its member pointer is
  // not EffectBase's): then the base's version runs.
  template <typename BaseOperation, typename Default>
  static constexpr bool kOwn = !std::is_same_v<BaseOperation, Default>;

  static void passThrough() {
    static std::once_flag once;
    std::call_once(once, [] { logPassThrough(T::kName); });
  }
};

}  // namespace Effect
