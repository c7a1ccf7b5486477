#pragma once
// The camera's guides in the preview: the floor grid, the axes through the
// target of the focused camera, and in free view the real camera's
// frustum. Every line is a 3-D segment cut at the near plane and widened on
// the screen to a quad with an anti-aliased edge; lines and faces go
// through the scope's depth and transparency merge, so objects hide them
// and they show through glass.
#include <array>
#include <memory>
#include <vector>

#include "effect/output_view.h"

namespace Media {
class PixelShader;
class RenderBuffer;
}  // namespace Media
namespace Platform::Gpu {
class Buffer;
}

namespace Effect {

using GuidePoint = std::array<float, 3>;

struct GuideSegment {
  GuidePoint from, to;
};
struct GuideFace {
  GuidePoint a, b, c;
};

// Guides of one colour and width, drawn in this order.
struct GuideBatch {
  std::array<float, 4> color;  // straight
  float width = 1;
  std::vector<GuideSegment> segments;
  std::vector<GuideFace> faces;
};

// Lines X = u and Z = u on the plane Y = 0 for u from -range to range in
// steps; none for a step that is not positive. A step so fine that a side
// would take more than kMaxGridLines lines keeps the range of the middle
// ones, so that a setting cannot stall the preview.
constexpr int kMaxGridLines = 1001;
GuideBatch floorGrid(float step, float range);
// The X, Z and Y axes through the point.
std::vector<GuideBatch> targetAxes(const GuidePoint& target);
// The real camera seen from the free view: eye to target, the edges of its
// picture (corners top-left, top-right, bottom-right, bottom-left at the
// focal distance), eye to each corner, and the four faces between the eye
// and the edges, the one through the lower edge light.
std::vector<GuideBatch> frustumGuides(const GuidePoint& eye, const GuidePoint& target,
                                      const std::array<GuidePoint, 4>& corners);

// The guides through the viewing matrix onto the frame and its depth and
// transparency images (focal is the viewing camera's, which scales the
// depths), with the guide shader and its constant buffer (colour, depth
// scale).
void drawGuides(Media::RenderBuffer& frame, Media::PixelShader& shader,
                const std::shared_ptr<Platform::Gpu::Buffer>& constant, const Matrix4& viewProjection, float focal,
                const std::vector<GuideBatch>& guides);

}  // namespace Effect
