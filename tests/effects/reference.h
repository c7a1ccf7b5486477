#pragma once
// CPU references of object drawing: where a frame pixel samples the image
// (the inverse placement at z = 0 without x or y rotation), the footprint
// supersampling of the drawing shader with bilinear border sampling, and the
// blend modes composed over the destination.
#include <array>
#include <cstdint>

#include "frame_fixture.h"

namespace EffectsTesting {

using Rgba = std::array<float, 4>;

struct Placement {
  float x = 0, y = 0;    // position
  float cx = 0, cy = 0;  // centre
  float rotation = 0;    // about z, degrees
  float scaleX = 1, scaleY = 1;
};

// What the shader samples at a frame pixel: nothing outside the image's
// quad, and no verdict for a pixel centre too near the quad's edge to say
// on which side the rasterizer puts it.
struct Sample {
  enum Where { kOutside, kEdge, kInside } where = kOutside;
  Rgba value{};
};
Sample sampleAt(const Picture& image, const Placement& placement, std::int32_t frameWidth,
                             std::int32_t frameHeight, std::int32_t px, std::int32_t py, std::int32_t maxGrid = 16);

// The pixel that drawing with the mode and opacity v leaves over d.
Rgba blendOver(std::int32_t mode, const Rgba& s, const Rgba& d, float v);

}  // namespace EffectsTesting
