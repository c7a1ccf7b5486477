#pragma once
// Batches of triangles that never cover one pixel, for devices that keep
// rasterizer-ordered views in order by drawing batch after batch
// (Platform::Gpu::Context::setOrderedBatches).
//
// Two triangles may share a batch when a line separates them: every vertex
// of each lies on its own side by more than the rasterizer's snapping can
// move it, except vertices that both triangles share exactly, which the
// rasterizer places identically, and whose pixels the fill rule gives to
// one of them. So the two halves of a quad, or the neighbours in a mesh,
// share a batch; a triangle that overlaps an earlier one of the batch
// starts the next. A triangle that reaches behind the eye conflicts with
// every other.
#include <array>
#include <cstdint>
#include <vector>

namespace Media {

// Clip-space positions (x, y, z, w), three per triangle in drawing order,
// of a target of width x height pixels; the first triangle of every batch
// after the first.
std::vector<std::uint32_t> orderedBatchStarts(const std::vector<std::array<float, 4>>& clip, float width,
                                              float height);

}  // namespace Media
