#pragma once
// What the whole-frame benchmarks render with: the pipeline lists installed
// as the resource service installs them (made after the device), and one
// frame rendered by the video worker, waited for.
#include <cstdint>
#include <future>

#include "effect/effect_base.h"
#include "effect/effect_service.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "render/render_worker.h"
#include "system/installer.h"
#include "system/render_task_type.h"

// The decoded picture of an image object, copied for every frame as an
// image input hands its cached picture to the chain.
class BenchPictureInput : public Effect::EffectBase {
 public:
  static constexpr const wchar_t* kName = L"bench picture";
  BenchPictureInput() : EffectBase(kName, Effect::kInput, Effect::kVideo) { objectType = 1; }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<BenchPictureInput>(); }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject&) override { return picture->clone(); }
  std::shared_ptr<Media::ResourceBuffer> picture;
};

namespace BenchRows {
template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}
}  // namespace BenchRows

struct DrawingLists {
  DrawingLists() {
    installed.install(Media::neighbours().shared, Media::SharedResources{&shaders, &samplers, &blends, &rasterizers});
  }
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  System::Installer installed;
};

inline void renderFrame(Render::RenderVideoWorker& worker, std::int32_t frame) {
  std::promise<void> done;
  worker.requestRenderingFrame(Render::RenderTaskType::Other, frame,
                               [&done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done.set_value(); });
  done.get_future().wait();
}
