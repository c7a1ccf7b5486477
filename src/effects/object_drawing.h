#pragma once
// Object drawing: how an object's finished image reaches a frame target or
// an image. OutputShaderEffect is the drawing part of every output (and of
// the effects that draw sub-images): it turns a placement record into the
// object constants, binds the shared pipeline states through the device's
// bind cache and draws the image's quad (or the context's vertex list)
// with anti-aliased sampling and the blend mode composed in the shader.
//
// Every call runs on the render object thread, one draw at a time: the
// shared constant buffers of the shader list are filled immediately before
// each draw. Images hold premultiplied colour; an empty image draws nothing.
#include <array>
#include <cstdint>
#include <memory>

#include "effect/effect_items.h"
#include "effect/output_view.h"
#include "effect/render_context.h"

namespace Media {
class RenderBuffer;
class ResourceBuffer;
class VertexList;
}  // namespace Media

namespace Effect {

class CameraControl;
class GroupControl;

// The control effects a placement refers to, none when not in scope.
const CameraControl* cameraControlOf(const OutputView& view);
const GroupControl* groupControlOf(const OutputView& view);

// Local placement times the enclosing group's world matrix.
Matrix4 getWorldMatrix(const OutputView& view);
// The camera's view-projection, else the group's, else the frame's screen
// matrix centred on the object's own position.
Matrix4 getViewProjectionMatrix(const OutputView& view, float frameWidth, float frameHeight);
// The left-handed look-to view matrix.
Matrix4 lookToMatrix(const float eye[3], const float direction[3], const float up[3]);
Matrix4 inverse(const Matrix4& m);

// The blend modes of the select lists, "通常" to "差分".
std::shared_ptr<EffectItemSelect::SharedList> blendSelectList();

// Blend modes that drawing into a frame understands: the select list's
// modes; script-only and unknown modes draw as the plain mode.
std::int32_t frameBlendMode(std::int32_t mode);

// The frame as render target with its depth and transparency images (and
// the normal images of the lit path) as unordered-access views 1 and up.
void bindDepthTargets(Media::RenderBuffer& target, bool withNormals);

class OutputShaderEffect {
 public:
  // Orientation modes of the camera options.
  static constexpr std::int32_t kOrientationFaceCamera = 3;

  // The image at the placement into the frame target.
  void drawObject(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image,
                  const OutputView& view);
  // The image copied at a whole-pixel offset with the view's opacity and
  // blend mode, without a transform.
  void drawObjectPlain(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image,
                       const OutputView& view);
  // A script's draw into an image: the state's local placement over the
  // target's own screen, no group, no camera; blend modes 20 to 23 replace
  // the target's pixels with the composed result.
  void drawToBuffer(const OutputView& state, Media::ResourceBuffer& target, Media::ResourceBuffer& image,
                    Media::VertexList* vertices);
  // The full placement into a cleared frame-sized image, opaque and plain.
  void drawObjectToImage(Render::RenderObject& context, Media::ResourceBuffer& target, Media::ResourceBuffer& image,
                         const OutputView& view);
  // One image of a scene change at the state's local placement; without
  // keepDestination the image replaces the frame's pixels.
  void drawTransitionImage(const OutputView& state, Media::RenderBuffer& target, Media::ResourceBuffer& image,
                           bool keepDestination);

  // The two passes that close a camera's scope. The lights of the frame's
  // list (the first 8) multiply the colours of the frame and of its
  // transparent layer by their lighting over the stored normals; the rays
  // are the view rays of the picture's corners (top-left, top-right,
  // bottom-right, bottom-left). Then the transparent layer goes over the
  // frame wherever it lies in front of the opaque surfaces. Nothing where
  // the scope drew nothing.
  static void applyCameraLights(Media::RenderBuffer& target, const std::array<std::array<float, 3>, 4>& rays);
  static void compositeTransparentLayer(Media::RenderBuffer& target);
};

}  // namespace Effect
