#pragma once
#include <cstdint>

namespace Render {

// The kind of a render request; also the key of its queued task.
enum class RenderTaskType : std::int32_t {
  Preview = 1,   // the edited frame; a new one replaces older queued ones
  Playback = 2,
  Other = 3,     // file output, clipboard copy, pre-rendered inputs
};

}  // namespace Render
