#pragma once
// What effects read of rendering: the per-object render context, an
// object's section position at a frame, the frame's named temporary buffers
// and the placement record of an output. The edit model's objects and scenes
// derive from the timing records below, so effect code reads them directly.
// Everything here is inline: the effect framework reads it without linking
// the render library.
#include <algorithm>
#include <cmath>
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
namespace Media {
class VertexList;
}
namespace Anchor {
class AnchorList;
}
namespace Edit {
class Object;
class Scene;
}  // namespace Edit
namespace Platform::Gpu {
class SamplerState;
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

// Named temporary buffers of one render, most recently used first. Each
// entry costs its pixels; storing trims from the least recently used end
// while the total exceeds the capacity, but never the entry just stored: a
// buffer larger than the whole capacity stays until the next store.
class TempBufferMap {
 public:
  explicit TempBufferMap(std::int64_t capacity = INT64_MAX) : capacity_(capacity) {}
  TempBufferMap(const TempBufferMap&) = delete;
  TempBufferMap& operator=(const TempBufferMap&) = delete;

  std::shared_ptr<Media::ResourceBuffer> find(const std::string& name) {
    const auto it = index_.find(name);
    if (it == index_.end()) return {};
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->buffer;
  }
  void insert(const std::string& name, std::shared_ptr<Media::ResourceBuffer> buffer, std::int64_t cost = 0) {
    erase(name);
    entries_.push_front(Entry{cost, std::move(buffer), name});
    index_.emplace(name, entries_.begin());
    totalCost_ += cost;
    trim();
  }
  void erase(const std::string& name) {
    const auto it = index_.find(name);
    if (it == index_.end()) return;
    totalCost_ -= it->second->cost;
    entries_.erase(it->second);
    index_.erase(it);
  }
  void clear() {
    index_.clear();
    entries_.clear();
    totalCost_ = 0;
  }
  std::size_t size() const { return entries_.size(); }
  std::int64_t getTotalCost() const { return totalCost_; }
  std::int64_t getCapacity() const { return capacity_; }

 private:
  struct Entry {
    std::int64_t cost;
    std::shared_ptr<Media::ResourceBuffer> buffer;
    std::string name;
  };
  void trim() {
    while (totalCost_ > capacity_ && entries_.size() > 1) {
      totalCost_ -= entries_.back().cost;
      index_.erase(entries_.back().name);
      entries_.pop_back();
    }
  }
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::int64_t capacity_;
  std::int64_t totalCost_ = 0;
};

// A 4 x 4 matrix of row vectors: a point p maps to p * M.
struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4 translation(float x, float y, float z) {
    Matrix4 r;
    r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
    return r;
  }
  static Matrix4 scaling(float x, float y, float z) {
    Matrix4 r;
    r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
    return r;
  }
  // Angles in degrees.
  static Matrix4 rotationX(float degrees) {
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    Matrix4 r;
    r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
    return r;
  }
  static Matrix4 rotationY(float degrees) {
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    Matrix4 r;
    r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
    return r;
  }
  static Matrix4 rotationZ(float degrees) {
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    Matrix4 r;
    r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c;
    return r;
  }
  Matrix4 operator*(const Matrix4& b) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[i][k] * b.m[k][j];
        r.m[i][j] = sum;
      }
    return r;
  }
  void transform(const float in[4], float out[4]) const {
    for (int j = 0; j < 4; ++j) out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
  }
};

// Where and how an output draws its object.
struct OutputView {
  float x = 0, y = 0, z = 0;
  float rotationX = 0, rotationY = 0, rotationZ = 0;
  float scaleX = 1, scaleY = 1, scaleZ = 1;
  float centerX = 0, centerY = 0, centerZ = 0;
  float alpha = 1;
  float materialValue = 0.7f;
  std::int32_t blend = 0;
  Platform::Gpu::SamplerState* sampler = nullptr;
  std::uint8_t culling = 0;
  std::int32_t billboard = 0;
  Media::RenderBuffer* target = nullptr;
  std::shared_ptr<Edit::Object> cameraObject;
  std::shared_ptr<Edit::Object> groupObject;
  // Kept for effects that hold their control effects directly.
  std::shared_ptr<CameraControl> camera;
  std::shared_ptr<GroupControl> group;

  Matrix4 getRotationMatrix() const {
    return Matrix4::scaling(scaleX, scaleY, scaleZ) * Matrix4::rotationZ(rotationZ) * Matrix4::rotationY(rotationY) *
           Matrix4::rotationX(rotationX);
  }
  Matrix4 getLocalMatrix() const {
    return Matrix4::translation(-centerX, -centerY, -centerZ) * getRotationMatrix() * Matrix4::translation(x, y, z);
  }
  // Clip space of a frame target of that size, w = 1024 at the object.
  Matrix4 getScreenMatrix(float width, float height) const {
    Matrix4 p;
    p.m[0][0] = 2048 / width;
    p.m[1][1] = -2048 / height;
    p.m[2][2] = 0;
    p.m[2][3] = 1;
    p.m[3][2] = 51.2f;
    p.m[3][3] = 0;
    return Matrix4::translation(-x, -y, 1024) * p * Matrix4::translation(2 * x / width, -2 * y / height, 0);
  }
};

}  // namespace Effect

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
  bool fixedSize = false;  // the preview's focus frame keeps a fixed size
  bool placementRestDone = false;
  bool placementPositionDone = false;
  bool firstCameraScope = true;
  bool firstClippingObject = true;
  bool extendedColor = false;
  bool clippingAnchor = false;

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
