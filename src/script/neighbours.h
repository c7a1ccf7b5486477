#pragma once
// What the script engine asks of rendering and the edit model beyond the
// render object's own fields. Rendering installs its implementation with a
// System::Installer; until then the base class's defaults, stated beside
// each entry, answer from the render object alone.
#include <cstdint>

#include "effect/render_context.h"

namespace Media {
class ResourceBuffer;
class VertexList;
}  // namespace Media

namespace Plugin {

// The camera state of a camera control as scripts exchange it: position,
// target, the up vector as stored (negated from what scripts see), roll and
// the distance parameter.
struct ScriptCameraParams {
  float x = 0, y = 0, z = 0;
  float tx = 0, ty = 0, tz = 0;
  float ux = 0, uy = 0, uz = 0;
  float rz = 0;
  float d = 0;
};

class ScriptRenderAccess {
 public:
  virtual ~ScriptRenderAccess() = default;
  // The layer index of the context's current object; default: the
  // context's layer.
  virtual std::int32_t getObjectLayer(const Render::RenderObject& context);
  // The scene's frame size; default 0 x 0.
  virtual void getSceneSize(const Render::RenderObject& context, std::int32_t& width, std::int32_t& height);
  // The placement the object's output (or control) effect reports; default:
  // the context's own placement.
  virtual Effect::OutputView getOutputView(Render::RenderObject& context);
  // Makes current (with its section) the object that covers the context's
  // frame on the layer, when there is one that begins with an enabled input
  // of video; false otherwise, also outside the scene's layers. Default:
  // false.
  virtual bool selectLayerObject(Render::RenderObject& context, std::int32_t layer);
  // The camera state of the camera control that applies to the context;
  // false when none applies. Default: false.
  virtual bool getCameraParams(const Render::RenderObject& context, ScriptCameraParams& params);
  virtual bool setCameraParams(Render::RenderObject& context, const ScriptCameraParams& params);
  // The output effect's anchors for an image of that size; default none.
  virtual void drawOutputAnchors(Render::RenderObject& context, std::int32_t width, std::int32_t height);
  // Draws with the scene-change script's own output when the context's
  // current object begins with one; false (nothing drawn) otherwise.
  virtual bool drawSceneChangeToBuffer(const Render::RenderObject& context, Media::ResourceBuffer& source,
                                       Media::ResourceBuffer& target, const Effect::OutputView& placement,
                                       Media::VertexList* vertices);
  // Draws with the standard drawing output of the first object in the
  // context's scope; nothing when that output is another one.
  virtual void drawOutputToBuffer(Render::RenderObject& context, Media::ResourceBuffer& source,
                                  Media::ResourceBuffer& target, const Effect::OutputView& placement,
                                  Media::VertexList* vertices);
};

struct ScriptNeighbours {
  // Reached through scriptRenderAccess(), which gives the defaults without
  // it.
  ScriptRenderAccess* render = nullptr;
};

ScriptNeighbours& scriptNeighbours();

// The installed access, or the defaults.
ScriptRenderAccess& scriptRenderAccess();

}  // namespace Plugin
