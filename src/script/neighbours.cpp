#include "script/neighbours.h"

#include "media/gpu_image.h"
#include "media/audio_buffer.h"

namespace Plugin {

ScriptNeighbours& scriptNeighbours() {
  static ScriptNeighbours installed;
  return installed;
}

ScriptRenderAccess& scriptRenderAccess() {
  static ScriptRenderAccess defaults;
  ScriptRenderAccess* installed = scriptNeighbours().render;
  return installed != nullptr ? *installed : defaults;
}

std::int32_t ScriptRenderAccess::getObjectLayer(const Render::RenderObject& context) { return context.layer; }

void ScriptRenderAccess::getSceneSize(const Render::RenderObject&, std::int32_t& width, std::int32_t& height) {
  width = 0;
  height = 0;
}

Effect::OutputView ScriptRenderAccess::getOutputView(Render::RenderObject& context) {
  return context.getPlacementView();
}

bool ScriptRenderAccess::selectLayerObject(Render::RenderObject&, std::int32_t) { return false; }

bool ScriptRenderAccess::getCameraParams(const Render::RenderObject&, ScriptCameraParams&) { return false; }

bool ScriptRenderAccess::setCameraParams(Render::RenderObject&, const ScriptCameraParams&) { return false; }

void ScriptRenderAccess::drawOutputAnchors(Render::RenderObject&, std::int32_t, std::int32_t) {}

bool ScriptRenderAccess::drawSceneChangeToBuffer(const Render::RenderObject&, Media::ResourceBuffer&,
                                                 Media::ResourceBuffer&, const Effect::OutputView&,
                                                 Media::VertexList*) {
  return false;
}

void ScriptRenderAccess::drawOutputToBuffer(Render::RenderObject&, Media::ResourceBuffer&, Media::ResourceBuffer&,
                                            const Effect::OutputView&, Media::VertexList*) {}

void ScriptRenderAccess::drawObject(Render::RenderObject&, Media::ResourceBuffer*) {}

std::unique_ptr<Media::ResourceBuffer> ScriptRenderAccess::filterAfter(Render::RenderObject&,
                                                                       std::unique_ptr<Media::ResourceBuffer> image,
                                                                       const Effect::EffectBase&) {
  return image;
}

std::unique_ptr<Media::ResourceBuffer> ScriptRenderAccess::takeBeforeImage(Render::RenderObject&) { return nullptr; }

void ScriptRenderAccess::orderBeforePicture(Render::RenderObject&) {}

std::unique_ptr<Media::ResourceBuffer> ScriptRenderAccess::takeBeforePicture(Render::RenderObject&,
                                                                             const char*& problem) {
  problem = "no before frame buffer";
  return nullptr;
}

std::shared_ptr<Media::AudioBuffer> ScriptRenderAccess::getFrameAudio(const Render::RenderObject&,
                                                                      const std::wstring*, std::int32_t& rate) {
  rate = 0;
  return nullptr;
}

}  // namespace Plugin
