#pragma once
// The timing that effects read of an object and of its scene. The edit
// model's objects and scenes derive from these records, so effects and
// rendering reach them without the edit model.
#include <cstdint>
#include <vector>

namespace Effect {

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

}  // namespace Effect
