#pragma once
// What scripts reach of rendering: the scene's size and layers, the
// object's output and filters, and the object drawn before. The render
// service installs it while its workers live.
#include "render/render_worker.h"
#include "script/neighbours.h"

namespace Render {

class ScriptAccess final : public Plugin::ScriptRenderAccess {
 public:
  // Without a worker no object drawn before is kept.
  explicit ScriptAccess(RenderVideoWorker* video) : video_(video) {}

  void getSceneSize(const RenderObject& context, std::int32_t& width, std::int32_t& height) override;
  Effect::OutputView getOutputView(RenderObject& context) override;
  bool selectLayerObject(RenderObject& context, std::int32_t layer) override;
  void drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height) override;
  void drawObject(RenderObject& context, Media::ResourceBuffer* image) override;
  std::unique_ptr<Media::ResourceBuffer> filterAfter(RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image,
                                                     const Effect::EffectBase& after) override;
  std::unique_ptr<Media::ResourceBuffer> takeBeforeImage(RenderObject& context) override;

 private:
  RenderVideoWorker* video_;
};

}  // namespace Render
