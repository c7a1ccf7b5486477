#pragma once
// Renders a frame of the current scene on the video worker and waits for it
// (a file's frame, or the preview's with its anchors and guides), made as a
// user of the frame finds it, and keeps it when asked (a frame of a timed
// run, checked after it); or renders it and reads it back, for a frame
// check.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "render/render_worker.h"
#include "system/render_task_type.h"

// A frame kept from a timed run: its pixels, read after the time it was
// made by.
struct KeptFrame {
  std::chrono::steady_clock::time_point made;
  std::shared_ptr<Media::ImageBuffer> image;
};

inline void renderFrame(Render::RenderVideoWorker& worker, std::int32_t frame,
                        Render::RenderTaskType type = Render::RenderTaskType::Other, KeptFrame* kept = nullptr) {
  std::promise<void> done;
  worker.requestRenderingFrame(type, frame, [&](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
    // Work that waits for the frame's first use runs now, as it would for
    // the preview or a file; a frame no one reads would drop it.
    if (target.texture) target.service->context->hostImage(*target.texture);
    if (kept != nullptr) {
      kept->made = std::chrono::steady_clock::now();
      kept->image = target.readImage();
    }
    done.set_value();
  });
  done.get_future().wait();
}

// The frame's pixels in the target's format, read on the request thread
// while the target is still the worker's.
inline std::shared_ptr<Media::ImageBuffer> renderFrameImage(Render::RenderVideoWorker& worker, std::int32_t frame,
                                                            Render::RenderTaskType type = Render::RenderTaskType::Other) {
  std::promise<std::shared_ptr<Media::ImageBuffer>> done;
  worker.requestRenderingFrame(type, frame, [&done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
    done.set_value(target.readImage());
  });
  return done.get_future().get();
}
