#pragma once
// What the script engine asks of rendering and the edit model beyond the
// render object's own fields. Rendering installs its implementation with a
// System::Installer; until then the base class's defaults, stated beside
// each entry, answer from the render object alone.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/render_context.h"

namespace Media {
class AudioBuffer;
class ResourceBuffer;
class VertexList;
}  // namespace Media
namespace Effect {
class EffectBase;
}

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
  // Draws the image into the frame with the context's placement, as the
  // object's output does (a scene change's own output when the current
  // object begins with one); with the context's vertex list, those polygons
  // instead of the image's quad. Default: nothing drawn.
  virtual void drawObject(Render::RenderObject& context, Media::ResourceBuffer* image);
  // The image through the context's filters that follow the effect, without
  // anchors. Default: the image as it is.
  virtual std::unique_ptr<Media::ResourceBuffer> filterAfter(Render::RenderObject& context,
                                                             std::unique_ptr<Media::ResourceBuffer> image,
                                                             const Effect::EffectBase& after);
  // The final image of the object drawn before the context's, which only
  // the first caller gets. Default: none.
  virtual std::unique_ptr<Media::ResourceBuffer> takeBeforeImage(Render::RenderObject& context);
  // Asks for the picture that the layers above the context's object showed
  // on the frame before the object began; the request is kept in the
  // context. Default: nothing asked.
  virtual void orderBeforePicture(Render::RenderObject& context);
  // A copy of that picture; none, with the reason ("no before frame buffer",
  // "invalid before frame buffer"), when there is none. Default: none.
  virtual std::unique_ptr<Media::ResourceBuffer> takeBeforePicture(Render::RenderObject& context,
                                                                   const char*& problem);
  // The sound of the context's frame: the scene's own (path null) or the
  // file's share for the current object, with the scene's audio rate.
  // Default: none.
  virtual std::shared_ptr<Media::AudioBuffer> getFrameAudio(const Render::RenderObject& context,
                                                            const std::wstring* path, std::int32_t& rate);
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
