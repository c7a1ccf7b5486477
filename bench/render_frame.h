#pragma once
// Renders a frame of the current scene on the video worker and waits for it
// (a file's frame, or the preview's with its anchors and guides).
#include <cstdint>
#include <future>

#include "render/render_worker.h"
#include "system/render_task_type.h"

inline void renderFrame(Render::RenderVideoWorker& worker, std::int32_t frame,
                        Render::RenderTaskType type = Render::RenderTaskType::Other) {
  std::promise<void> done;
  worker.requestRenderingFrame(type, frame,
                               [&done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done.set_value(); });
  done.get_future().wait();
}
