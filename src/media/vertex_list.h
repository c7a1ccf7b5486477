#pragma once
// Vertex lists: quads or triangles of one vertex record, drawn through the
// plain, depth or lighting pipeline of the shader list, with or without
// normals.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/vertex_buffer.h"

namespace Media {

// Vertex records: positions in the object's local space, texture
// coordinates 0 to 1 across the image.
struct XYZ_UV {
  float x, y, z, u, v, alpha, unused;
};
struct XYZ_COL {
  float x, y, z, r, g, b, a;
};
struct XYZ_UV_NORM {
  float x, y, z, nx, ny, nz, u, v, alpha, unused;
};
struct XYZ_COL_NORM {
  float x, y, z, nx, ny, nz, r, g, b, a;
};
static_assert(sizeof(XYZ_UV) == 28 && sizeof(XYZ_COL) == 28);
static_assert(sizeof(XYZ_UV_NORM) == 40 && sizeof(XYZ_COL_NORM) == 40);

// Row-vector 4 x 4 matrix: a point (x, y, z, 1) times it.
using Matrix4 = float[4][4];

class VertexList {
 public:
  virtual ~VertexList() = default;
  // As 28-byte vertices (normals dropped) with the bound pipeline.
  virtual void draw() = 0;
  // As 40-byte vertices: stored normals, or one per primitive.
  virtual void drawWithNormal() = 0;
  virtual void bindPlainPipeline() = 0;
  virtual void bindDepthPipeline() = 0;
  virtual void bindLightingPipeline() = 0;
  virtual std::shared_ptr<VertexList> createEmpty() const = 0;
  // No vertex at all; a list holding only an unfinished primitive is not
  // empty, though it draws nothing (draws leave out a trailing unfinished
  // primitive).
  virtual bool isEmpty() const = 0;
  // Removes the vertices of a trailing unfinished primitive.
  virtual void dropUnfinished() = 0;
  // Appends the other list's vertices moved by the matrix (with the
  // perspective divide), alphas times the factor; nothing when it holds
  // another record.
  virtual void append(const VertexList& other, const Matrix4& matrix, float alphaFactor) = 0;
};

template <typename Vertex>
class VertexListTemplate : public VertexList {
 public:
  void bindPlainPipeline() override;
  void bindDepthPipeline() override;
  void bindLightingPipeline() override;
  bool isEmpty() const override { return vertices.empty(); }
  void append(const VertexList& other, const Matrix4& matrix, float alphaFactor) override;

  std::vector<Vertex> vertices;
};

enum class Primitive { Quad, Triangle };

template <typename Vertex, Primitive kind>
class VertexListOf : public VertexListTemplate<Vertex> {
 public:
  static constexpr std::size_t kSize = kind == Primitive::Quad ? 4 : 3;  // vertices per primitive
  void draw() override;
  void drawWithNormal() override;
  void dropUnfinished() override { this->vertices.resize(this->vertices.size() - this->vertices.size() % kSize); }
  std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<VertexListOf>(); }
};

using VertexListQuadPosUv = VertexListOf<XYZ_UV, Primitive::Quad>;
using VertexListQuadPosColor = VertexListOf<XYZ_COL, Primitive::Quad>;
using VertexListQuadPosUvNorm = VertexListOf<XYZ_UV_NORM, Primitive::Quad>;
using VertexListQuadPosColorNorm = VertexListOf<XYZ_COL_NORM, Primitive::Quad>;
using VertexListTrianglePosUv = VertexListOf<XYZ_UV, Primitive::Triangle>;
using VertexListTrianglePosColor = VertexListOf<XYZ_COL, Primitive::Triangle>;
using VertexListTrianglePosUvNorm = VertexListOf<XYZ_UV_NORM, Primitive::Triangle>;
using VertexListTrianglePosColorNorm = VertexListOf<XYZ_COL_NORM, Primitive::Triangle>;

extern template class VertexListTemplate<XYZ_UV>;
extern template class VertexListTemplate<XYZ_COL>;
extern template class VertexListTemplate<XYZ_UV_NORM>;
extern template class VertexListTemplate<XYZ_COL_NORM>;
extern template class VertexListOf<XYZ_UV, Primitive::Quad>;
extern template class VertexListOf<XYZ_COL, Primitive::Quad>;
extern template class VertexListOf<XYZ_UV_NORM, Primitive::Quad>;
extern template class VertexListOf<XYZ_COL_NORM, Primitive::Quad>;
extern template class VertexListOf<XYZ_UV, Primitive::Triangle>;
extern template class VertexListOf<XYZ_COL, Primitive::Triangle>;
extern template class VertexListOf<XYZ_UV_NORM, Primitive::Triangle>;
extern template class VertexListOf<XYZ_COL_NORM, Primitive::Triangle>;

// The shared quad of an image drawn without a custom list: refilled by
// every get, so callers draw it at once.
class VertexListQuadPosUvCommon : public VertexListQuadPosUv {
 public:
  // The w x h rectangle centred on the origin, y and v growing downward.
  static VertexListQuadPosUvCommon& get(float width, float height);
  std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<VertexListQuadPosUv>(); }
};

}  // namespace Media
