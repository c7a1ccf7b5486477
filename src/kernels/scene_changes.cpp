// The scene changes' passes over the frame: the moved picture, its slices
// and its random lines. Each pixel takes one source texel or is discarded
// (the frame keeps its colour there), so each row goes to the output
// merger with the pixels it keeps.
#include <array>

#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

// Pixel (x, y) of the target takes source texel `from`, or nothing.
struct Pick {
  bool kept;
  std::int64_t x;
  std::int64_t y;
};

// Each pixel's pick: its texel loaded, or discarded.
template <typename PickOf>
void runPicks(const HostDraw& draw, PickOf pickOf) {
  const HostImage& source = draw.resources[0];
  runDiscarding(draw, [&](std::uint32_t x, std::uint32_t y, float* out) {
    const Pick pick = pickOf(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    if (pick.kept) loadOr0(source, pick.x, pick.y, out);
    return pick.kept;
  });
}

bool inside(const HostImage& image, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

void runOffset(const HostDraw& draw) {
  const auto offset = constantOf<std::array<std::int32_t, 2>>(draw.psConstants[0]);
  runPicks(draw, [&](std::int32_t x, std::int32_t y) {
    const std::int64_t sx = std::int64_t{x} + offset[0], sy = std::int64_t{y} + offset[1];
    return Pick{inside(draw.resources[0], sx, sy), sx, sy};
  });
}

struct Slice {
  std::int32_t offsetX;
  std::int32_t offsetY;
  std::int32_t divide;
};

// Rows move sideways, even ones right and odd ones left; then columns up
// and down the same way.
void runSlice(const HostDraw& draw) {
  const auto k = constantOf<Slice>(draw.psConstants[0]);
  const auto w = static_cast<std::int32_t>(draw.resources[0].width),
             h = static_cast<std::int32_t>(draw.resources[0].height);
  runPicks(draw, [&](std::int32_t px, std::int32_t py) {
    const std::int32_t row = py * k.divide / h;
    const std::int32_t x = row % 2 == 0 ? px - k.offsetX : px + k.offsetX;
    const std::int32_t column = x * k.divide / w;
    const std::int32_t y = column % 2 == 0 ? py - k.offsetY : py + k.offsetY;
    return Pick{inside(draw.resources[0], x, y), x, y};
  });
}

struct RandomLine {
  float ratio;
  std::int32_t divideX;
  std::int32_t divideY;
};

// A line is gone once its value in the shuffled ramp is below the progress.
void runRandomLine(const HostDraw& draw) {
  const auto k = constantOf<RandomLine>(draw.psConstants[0]);
  const auto w = static_cast<std::int32_t>(draw.resources[0].width),
             h = static_cast<std::int32_t>(draw.resources[0].height);
  runPicks(draw, [&](std::int32_t x, std::int32_t y) {
    const std::int32_t line = x * k.divideX / w + y * k.divideY / h;
    float value[4];
    loadOr0(draw.resources[1], line % 256, line / 256, value);
    return Pick{!(value[0] < k.ratio), x, y};
  });
}

// The divisions by the source's size need a source.
bool sourceSized(const HostDraw& draw) {
  return isFullTargetQuad(draw) && fitsFilter(draw) && draw.resources[0].width > 0 && draw.resources[0].height > 0;
}

constexpr HostKernel kOffset{&sourceSized, &runOffset, nullptr, nullptr};
constexpr HostKernel kSlice{&sourceSized, &runSlice, nullptr, nullptr};
constexpr HostKernel kRandomLine{&sourceSized, &runRandomLine, nullptr, nullptr};

}  // namespace

const HostKernel& sceneChangeOffset() { return kOffset; }
const HostKernel& sceneChangeSlice() { return kSlice; }
const HostKernel& sceneChangeRandomLine() { return kRandomLine; }

}  // namespace Kernels
