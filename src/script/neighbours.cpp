#include "script/neighbours.h"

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

}  // namespace Plugin
