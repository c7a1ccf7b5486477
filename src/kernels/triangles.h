#pragma once
// Internal: triangles rasterised as the device does, for the kernels of the
// object pipelines and the camera's passes. Vertices come in clip space
// with their attributes; triangles are cut at the depth planes (0 <= z <=
// w), culled by winding after the cut, their corners snapped to the
// rasteriser's 1/256-pixel grid, and their pixels picked by pixel centre
// and the top-left rule. Attributes are interpolated over the corners as
// placed, with perspective where the vertices' w differ; the window depth
// is linear on the screen, as the device's SV_Position.z.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gpu/host.h"

namespace Kernels {

using Platform::Gpu::HostDraw;

// A vertex as the vertex shader leaves it: what the shaders of these
// pipelines pass on.
struct ShadedVertex {
  float clip[4];
  float uv[2];
  float alpha;
  float colour[4];
  float normal[3];
};

// A vertex input of the draw's layout: the element of a semantic (index 0).
struct VertexInput {
  const Platform::Gpu::HostVertexElement* element = nullptr;
  std::uint32_t components = 0;
};
VertexInput vertexInput(const HostDraw& draw, const char* semantic);
// Reads vertex v's floats of the input into out; what the element lacks
// reads (0, 0, 0, 1). False when the element or its bytes are missing.
bool readInput(const HostDraw& draw, const VertexInput& input, std::uint32_t v, float out[4]);

// The drawable triangles of a draw: its vertices and those the cut added,
// three indices each in drawing order, turned clockwise on the target.
struct Mesh {
  std::vector<ShadedVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<std::uint8_t> front;  // per triangle: it faces the viewer
  bool perspective = false;         // the vertices' w differ
};

// Cuts, culls and orders the draw's primitives over `vertices` (those of
// draw.startVertex on). False when a corner lies farther off the target
// than the grid's integers reach: such draws stay on the device.
bool assemble(const HostDraw& draw, std::vector<ShadedVertex> vertices, Mesh& mesh);

// A corner on the grid, in 1/256 pixels.
struct Snapped {
  std::int64_t x, y;
};

// A corner on the target, in pixels.
struct Screen {
  double x, y;
};

// One triangle ready for its rows: snapped corners, edge rules and the
// plane of its attributes over the screen.
struct Triangle {
  Snapped p[3];
  bool topLeft[3];  // edge i runs from p[i] to p[(i + 1) % 3]
  // Attributes are interpolated over the corners as placed, before the
  // snap: the plane of their weights.
  Screen at[3];
  double invArea;
  const ShadedVertex* v[3];
  float depth[3];  // window depth of the corners
  bool front = true;
  std::int64_t top, bottom, left, right;  // pixel bounds, inclusive-exclusive
  // Texture coordinates that step one texel per pixel, texel centres on
  // pixel centres: pixel (x, y) shows texel (x + shiftX, y + shiftY) as it
  // is, and every pixel the same vertex alpha.
  bool aligned = false;
  std::int64_t shiftX = 0, shiftY = 0;
  // Without perspective the texture coordinates step alike everywhere.
  float stepX[2] = {0, 0}, stepY[2] = {0, 0};

  bool inside(std::int64_t px, std::int64_t py) const;  // pixel centre in 1/256 units
  // Screen-space weights of the corners at the pixel centre (x, y).
  void weights(double x, double y, double w[3]) const;
};

// The mesh's triangle t.
Triangle makeTriangle(const HostDraw& draw, const Mesh& mesh, std::size_t t);

// The attributes of one pixel.
struct Attributes {
  float uv[2];
  float alpha;
  float colour[4];
  float normal[3];
  float depth;  // window depth, linear on the screen
};
void interpolate(const Triangle& t, double x, double y, bool perspective, Attributes& a);
// The texture coordinates of an affine triangle at (x, y), unrounded: in a
// picture thousands of texels wide a float's last bit is a thousandth of
// a texel.
void textureAt(const Triangle& t, double x, double y, double uv[2]);

// The pixels of row y inside the triangle: [first, end).
bool span(const Triangle& t, std::int64_t y, std::int64_t& first, std::int64_t& end);

// fn(triangle, y, first, end) for every span of the triangles, rows in
// bands over the kernels' threads; within a band the triangles keep their
// order, so the fragments of a pixel arrive as drawn. Where fn only notes
// the spans, `spread` false keeps the bands on the calling thread: waking
// the others costs more than that work.
using SpanFn = std::function<void(const Triangle&, std::int64_t, std::int64_t, std::int64_t)>;
void forEachSpan(const HostDraw& draw, const std::vector<Triangle>& triangles, const SpanFn& fn, bool spread = true);

}  // namespace Kernels
