#pragma once
// The kind of a render request. It is also the key of the request's queued
// task, so a newer preview can remove the older ones still waiting, and the
// event service hands it to the listeners of rendered frames. It sits here,
// below rendering, so that the event service can name it.
#include <cstdint>

namespace Render {

enum class RenderTaskType : std::int32_t {
  Preview = 1,   // the edited frame; a new one replaces older queued ones
  Playback = 2,
  Other = 3,     // file output, clipboard copy, pre-rendered inputs
};

}  // namespace Render
