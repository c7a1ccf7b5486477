#pragma once
// Internal: plain drawing of pictures that map pixels onto texels one to
// one (object_draw.cpp), kept until the frame is used. The draws waiting
// on one frame then run together (row_draws.cpp): each tile of the frame
// is cleared if the clear waits too, blended with every layer in order
// while it stays in the cache, and written once; a blurred picture's rows
// come straight from the passes that make it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/host.h"

namespace Kernels {

// What one such draw covers: frame pixel (x, y) takes the picture's texel
// (x + shiftX, y + shiftY) at `opacity`, over the frame.
struct PlainRows {
  std::int64_t shiftX = 0, shiftY = 0;
  float opacity = 1;
  // Spans [x0, x1) of frame rows top, top + 1, ...: those of row top + i
  // are spans[starts[i] .. starts[i + 1]), in drawing order.
  std::uint32_t top = 0;
  std::vector<std::uint32_t> starts;
  struct Span {
    std::int32_t x0, x1;
  };
  std::vector<Span> spans;
};

std::unique_ptr<Platform::Gpu::HostDeferredDraw> deferPlainRows(PlainRows rows);

}  // namespace Kernels
