#pragma once
// What effects read of rendering: the per-object render context that every
// video effect operation, script and anchor receives, the object's section
// position at a frame and the sound that belongs to the frame. The walk
// fills a context per object and copies it into each object task; copies
// share the shared parts. Header-only: effects read it without linking the
// render library.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/object_timing.h"
#include "effect/output_view.h"
#include "effect/temp_buffer_map.h"

namespace Media {
class RenderBuffer;
class VertexList;
}  // namespace Media
namespace Anchor {
class AnchorList;
}
namespace Edit {
class Object;
}
namespace Platform::Gpu {
class SamplerState;
}

namespace Render {

class ResourceCache;
class PreInputBuffer;

// An object's section at a frame.
struct SectionTime {
  std::int32_t index = 0;
  std::int32_t count = 1;
  double offset = 0;        // frames since the section's start point
  std::int32_t length = 1;  // frames to the next point, at least 1
  double progress = 0;      // over the whole object

  // position is the frame position (may be fractional); frame picks the
  // section.
  static void set(SectionTime& out, const Effect::ObjectTiming& object, std::int32_t frame, double position) {
    const auto& bounds = object.boundaries;
    const auto n = static_cast<std::int32_t>(bounds.size());
    const auto index = static_cast<std::int32_t>(std::upper_bound(bounds.begin(), bounds.end(), frame - object.start) -
                                                 bounds.begin());
    const std::int32_t point = index == 0 ? object.start : object.start + bounds[index - 1];
    const std::int32_t next = index < n ? object.start + bounds[index] : object.end;
    out.index = index;
    out.count = n + 1;
    out.offset = position - point;
    out.length = std::max(1, next - point);
    out.progress = (position - object.start) / std::max(1, object.end - object.start);
  }
  // The whole object as one section.
  static void setWhole(SectionTime& out, const Effect::ObjectTiming& object, double position) {
    out.index = 0;
    out.count = 1;
    out.offset = position - object.start;
    out.length = std::max(1, object.end - object.start);
    out.progress = out.offset / out.length;
  }
};

// The sound that belongs to the current frame.
struct FrameSampleRange {
  std::int64_t offset = 0;    // from the current object's start
  std::int32_t rate = 0;
  std::int64_t position = 0;  // from the scene's start
  std::int32_t count = 0;
};

// The per-object render context. Copies share the shared parts; the raw
// pointers stay non-owning.
struct RenderObject {
  // The scene being walked (an Edit::Scene in every render).
  std::shared_ptr<Effect::SceneTiming> scene;
  std::int32_t layer = 0;
  std::int32_t frame = 0;
  double framePosition = 0;  // the frame's time, fractional under a time control
  std::int32_t frameOffset = 0;
  std::int32_t index = 0;  // individual object index
  std::int32_t num = 1;    // individual object count
  std::int32_t frameShift = 0;  // subtracted from the object frame scripts see
  // The timing of the current object (the same object as currentObject
  // when a render walk set it).
  std::shared_ptr<Effect::ObjectTiming> object;
  std::shared_ptr<Edit::Object> currentObject;
  SectionTime section;
  // The objects whose effects apply: the owner first, then the filters
  // below it, then enclosing groups that carry filters.
  std::shared_ptr<std::vector<std::shared_ptr<Edit::Object>>> scopeObjects;
  Effect::OutputView view;
  // Placement that filters and scripts add to the object's own.
  float ox = 0, oy = 0, oz = 0;
  float rx = 0, ry = 0, rz = 0;  // degrees
  float zoomX = 1, zoomY = 1, zoomZ = 1;
  float cx = 0, cy = 0, cz = 0;
  float alpha = 1;
  float materialValue = 0.7f;
  std::int32_t blendMode = 0;
  Platform::Gpu::SamplerState* sampler = nullptr;
  std::uint8_t culling = 0;
  std::int32_t billboard = 0;
  Media::RenderBuffer* frameTarget = nullptr;
  std::shared_ptr<Edit::Object> cameraObject;
  std::shared_ptr<Edit::Object> groupObject;
  std::shared_ptr<Media::VertexList> vertexList;
  // The render's temporary image cache (a Render::ResourceCache in every
  // render walk).
  Effect::TempBufferMap* tempBuffers = nullptr;
  Anchor::AnchorList* anchors = nullptr;
  std::shared_ptr<PreInputBuffer> preInputBuffer;
  bool imagePlaced = false;
  // The object was placed in the camera's space by its own drawing (a
  // model): its output's anchors leave out the object's centre.
  bool cameraPlaced = false;
  bool fixedSize = false;  // the preview's focus frame keeps a fixed size
  bool placementRestDone = false;
  bool placementPositionDone = false;
  bool firstCameraScope = true;
  // Until the walk has queued its first clipping object; that object's
  // anchors include the icon that toggles the clipping view.
  bool firstClippingObject = true;
  bool extendedColor = false;

  // The placement the context carries, as the output view an output starts
  // from before it applies its own items.
  Effect::OutputView getPlacementView() const {
    Effect::OutputView v;
    v.x = ox, v.y = oy, v.z = oz;
    v.rotationX = rx, v.rotationY = ry, v.rotationZ = rz;
    v.scaleX = zoomX, v.scaleY = zoomY, v.scaleZ = zoomZ;
    v.centerX = cx, v.centerY = cy, v.centerZ = cz;
    v.alpha = alpha;
    v.materialValue = materialValue;
    v.blend = blendMode;
    v.sampler = sampler;
    v.culling = culling;
    v.billboard = billboard;
    v.target = frameTarget;
    v.cameraObject = cameraObject;
    v.groupObject = groupObject;
    return v;
  }
};

}  // namespace Render
