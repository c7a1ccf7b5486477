#pragma once
// What effects read of rendering: the per-object render context, an
// object's section position at a frame, the frame's named temporary buffers
// and the placement record of an output. The edit model's objects and scenes
// derive from the timing records below, so effect code reads them directly.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Media {
class ResourceBuffer;
class RenderBuffer;
}  // namespace Media
namespace Anchor {
class AnchorList;
}

namespace Effect {

class CameraControl;
class GroupControl;

// An object's frames: start, inclusive end and the section boundaries as
// offsets from the start (strictly increasing, each at least 1).
struct ObjectTiming {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::vector<std::int32_t> boundaries;
};

// A scene's identity and frame rate (frames per second = rate / scale).
struct SceneTiming {
  std::int32_t id = 0;
  std::int32_t rate = 30;
  std::int32_t scale = 1;
};

// Named temporary buffers of one frame, most recently used first.
class TempBufferMap {
 public:
  std::shared_ptr<Media::ResourceBuffer> find(const std::string& name);
  void insert(const std::string& name, std::shared_ptr<Media::ResourceBuffer> buffer);
  void clear();
  std::size_t size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<Media::ResourceBuffer>>;
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// Where and how an output draws its object.
struct OutputView {
  float x = 0, y = 0, z = 0;
  float rotationX = 0, rotationY = 0, rotationZ = 0;
  float scaleX = 1, scaleY = 1, scaleZ = 1;
  float centerX = 0, centerY = 0, centerZ = 0;
  float alpha = 1;
  std::int32_t blend = 0;
  Media::RenderBuffer* target = nullptr;
  std::shared_ptr<CameraControl> camera;
  std::shared_ptr<GroupControl> group;
};

}  // namespace Effect

namespace Render {

// An object's section at a frame.
struct SectionTime {
  std::int32_t index = 0;
  std::int32_t count = 1;
  double offset = 0;        // frames since the section's start point
  std::int32_t length = 1;  // frames to the next point, at least 1
  double progress = 0;      // over the whole object

  // position is the frame position (may be fractional); frame picks the
  // section.
  static void set(SectionTime& out, const Effect::ObjectTiming& object, std::int32_t frame, double position);
  // The whole object as one section.
  static void setWhole(SectionTime& out, const Effect::ObjectTiming& object, double position);
};

// The per-object render context.
struct RenderObject {
  std::shared_ptr<Effect::SceneTiming> scene;
  std::int32_t layer = 0;
  std::int32_t frame = 0;
  double framePosition = 0;
  std::int32_t frameOffset = 0;
  std::int32_t index = 0;  // individual object index
  std::int32_t num = 1;    // individual object count
  std::int32_t frameShift = 0;  // subtracted from the object frame scripts see
  std::shared_ptr<Effect::ObjectTiming> object;
  SectionTime section;
  Effect::OutputView view;
  // Placement that filters and scripts add to the object's own.
  float ox = 0, oy = 0, oz = 0;
  float rx = 0, ry = 0, rz = 0;  // degrees
  float zoomX = 1, zoomY = 1, zoomZ = 1;
  float cx = 0, cy = 0, cz = 0;
  float alpha = 1;
  Effect::TempBufferMap* tempBuffers = nullptr;
  Anchor::AnchorList* anchors = nullptr;
  bool extendedColor = false;
  bool fixedSize = false;
  bool clippingAnchor = false;
};

}  // namespace Render
