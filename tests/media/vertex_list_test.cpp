// Vertex lists: quads and triangles drawn through the plain pipelines, the
// shared quad buffers and their vertex order, face normals, appending with a
// matrix, and the shared image quad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media/shader_list.h"
#include "media/vertex_list.h"
#include "media_fixture.h"
#include "support/test_support.h"

namespace MediaTesting {
namespace {

class VertexLists : public MediaGpuTest {
 protected:
  static Resource::ShaderList& list() { return *Media::neighbours().shared.shaderList; }

  // Draws the list with its plain pipeline into a cleared w x h target whose
  // centre is the origin (pixels, y downward), with the image at t0.
  std::vector<float> drawPlain(Media::VertexList& vertices, std::uint32_t w, std::uint32_t h,
                               Media::ResourceBuffer* texture = nullptr, std::int32_t blend = 0,
                               Media::ResourceBuffer* frameCopy = nullptr, const std::vector<float>& start = {}) {
    auto target = image(w, h, start.empty() ? std::vector<float>(w * h * 4, 0) : start);
    Resource::ObjectConstant constant{};
    constant.projection[0][0] = 2.0f / w;
    constant.projection[1][1] = -2.0f / h;
    constant.projection[2][2] = 1;
    constant.projection[3][3] = 1;
    constant.alpha = 1;
    constant.blend = blend;
    context().updateSubresource(*list().objectConstant, nullptr, &constant, 0, 0);
    context().vsSetConstantBuffers(0, 1, &list().objectConstant);
    context().psSetConstantBuffers(0, 1, &list().objectConstant);
    service().bindRasterizerState(rasterizers().get(0));
    service().bindBlendState(blends().get(3));
    service().bindPixelSampler(samplers().get(0));
    service().setResourceRenderTarget(*target);
    std::shared_ptr<Gpu::ShaderResourceView> views[2];
    if (texture) {
      texture->createShaderResourceView();
      views[0] = texture->shaderResourceView;
    }
    if (frameCopy) {
      frameCopy->createShaderResourceView();
      views[1] = frameCopy->shaderResourceView;
    }
    context().psSetShaderResources(0, 2, views);
    vertices.bindPlainPipeline();
    vertices.draw();
    context().psSetShaderResources(0, 2, nullptr);
    context().omSetRenderTargets(0, nullptr);
    return pixels(*target->texture);
  }
};

std::vector<float> picture(std::uint32_t w, std::uint32_t h) {
  std::vector<float> p;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    const float a = i % 3 == 0 ? 0.5f : 1.0f;
    p.insert(p.end(), {static_cast<float>(i % 8) / 8 * a, static_cast<float>(i / 8) / 8 * a, 0.25f * a, a});
  }
  return p;
}

Media::XYZ_COL colour(float x, float y, float r, float g, float b, float a = 1) { return {x, y, 0, r, g, b, a}; }

// Which of the two colours (or none) covers each pixel of an 8 x 4 target.
std::string coverage(const std::vector<float>& p) {
  std::string map;
  for (std::size_t i = 0; i < p.size(); i += 4) map += p[i + 3] == 0 ? '.' : p[i] == 1 ? 'r' : p[i + 1] == 1 ? 'g' : '?';
  return map;
}

TEST_F(VertexLists, TheImageQuadDrawsThePictureOneToOne) {
  const auto values = picture(8, 6);
  auto texture = image(8, 6, values);
  Media::VertexListQuadPosUvCommon& quad = Media::VertexListQuadPosUvCommon::get(8, 6);
  const auto drawn = drawPlain(quad, 8, 6, texture.get());
  ASSERT_EQ(drawn.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(drawn[i], values[i], 1e-3f) << i;
  // The shared strip holds the corners in the order 0, 1, 3, 2.
  Media::XYZ_UV strip[4];
  std::memcpy(strip, list().quadUv.cpuCopy.data(), sizeof strip);
  const float expected[4][2] = {{-4, -3}, {4, -3}, {-4, 3}, {4, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(strip[i].x, expected[i][0]);
    EXPECT_EQ(strip[i].y, expected[i][1]);
  }

  // With a blend mode the pixel is composed against the frame copy.
  auto frame = image(8, 6, std::vector<float>(8 * 6 * 4, 0.25f));
  const auto added = drawPlain(quad, 8, 6, texture.get(), 1, frame.get());
  for (std::size_t i = 0; i < values.size(); i += 4) {
    const float a = values[i + 3];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(added[i + c], 0.25f * a + values[i + c], 2e-3f);
    EXPECT_NEAR(added[i + 3], a, 1e-3f);
  }
}

TEST_F(VertexLists, OnlyWholePrimitivesAreDrawn) {
  Media::VertexListQuadPosColor quads;
  // Two quads of 2 x 2 pixels in the left half, then two lone vertices.
  quads.vertices = {colour(-4, -2, 1, 0, 0), colour(-2, -2, 1, 0, 0), colour(-2, 0, 1, 0, 0), colour(-4, 0, 1, 0, 0),
                    colour(-2, 0, 0, 1, 0),  colour(0, 0, 0, 1, 0),   colour(0, 2, 0, 1, 0),   colour(-2, 2, 0, 1, 0)};
  const std::string two = "rr......"
                          "rr......"
                          "..gg...."
                          "..gg....";
  EXPECT_EQ(coverage(drawPlain(quads, 8, 4)), two);
  quads.vertices.push_back(colour(2, -2, 1, 0, 0));
  quads.vertices.push_back(colour(4, -2, 1, 0, 0));
  EXPECT_EQ(coverage(drawPlain(quads, 8, 4)), two);

  // Two triangles make the right half; the seventh vertex is left out.
  Media::VertexListTrianglePosColor triangles;
  triangles.vertices = {colour(0, -2, 0, 1, 0), colour(4, -2, 0, 1, 0), colour(0, 2, 0, 1, 0),
                        colour(0, 2, 0, 1, 0),  colour(4, -2, 0, 1, 0), colour(4, 2, 0, 1, 0), colour(-4, -2, 1, 0, 0)};
  EXPECT_EQ(coverage(drawPlain(triangles, 8, 4)), "....gggg....gggg....gggg....gggg");

  // Colours are straight alpha and drawn premultiplied.
  Media::VertexListQuadPosColor one;
  one.vertices = {colour(-4, -2, 1, 0.5f, 0, 0.5f), colour(4, -2, 1, 0.5f, 0, 0.5f), colour(4, 2, 1, 0.5f, 0, 0.5f),
                  colour(-4, 2, 1, 0.5f, 0, 0.5f)};
  const auto p = drawPlain(one, 8, 4);
  EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 4), (std::vector<float>{0.5f, 0.25f, 0, 0.5f}));

  // Without a whole primitive nothing is drawn; the leftover can be dropped.
  Media::VertexListTrianglePosColor short_;
  short_.vertices = {colour(-4, -2, 1, 0, 0), colour(4, -2, 1, 0, 0)};
  EXPECT_FALSE(short_.isEmpty());
  EXPECT_EQ(coverage(drawPlain(short_, 8, 4)), std::string(32, '.'));
  short_.dropUnfinished();
  EXPECT_TRUE(short_.isEmpty());
  triangles.dropUnfinished();
  EXPECT_EQ(triangles.vertices.size(), 6u);
}

struct Normal {
  float x, y, z;
};

// The single quad drawn with normals, as the shared 40-byte strip holds it.
std::vector<Media::XYZ_UV_NORM> stripWithNormals(Media::VertexList& quad) {
  Resource::ShaderList& l = *Media::neighbours().shared.shaderList;
  Media::ResourceBuffer target(4, 4);
  Media::Direct3DService::Get()->setResourceRenderTarget(target);
  quad.bindPlainPipeline();
  std::vector<Media::XYZ_UV_NORM> strip(4);
  quad.drawWithNormal();
  Media::Direct3DService::Get()->context->omSetRenderTargets(0, nullptr);
  std::memcpy(strip.data(), l.quadUvNormal.cpuCopy.data(), 4 * 40);
  return strip;
}

TEST_F(VertexLists, FaceNormalsAndFoldedQuads) {
  Media::VertexListQuadPosUv flat;
  flat.vertices = {{-1, -1, 0, 0, 0, 1, 0}, {1, -1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 1, 1, 0}};
  for (const auto& v : stripWithNormals(flat)) {
    EXPECT_EQ(v.nx, 0);
    EXPECT_EQ(v.ny, 0);
    EXPECT_EQ(v.nz, -1);  // towards the viewer
  }
  // Folded along the diagonal 1-3: split along 0-2, the corners taken from 1.
  Media::VertexListQuadPosUv folded;
  folded.vertices = {{-1, -1, 0, 0, 0, 1, 0}, {1, -1, 0, 1, 0, 1, 0}, {-0.5f, -0.5f, 1, 1, 1, 1, 0}, {-1, 1, 0, 0, 1, 1, 0}};
  const auto strip = stripWithNormals(folded);
  const float k = 1 / std::sqrt(3.0f);
  const int order[4] = {1, 2, 0, 3};  // the strip 0, 1, 3, 2 of (p1, p2, p3, p0)
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(strip[i].x, folded.vertices[order[i]].x) << i;
    EXPECT_EQ(strip[i].u, folded.vertices[order[i]].u) << i;
    EXPECT_NEAR(strip[i].nx, k, 1e-6f);
    EXPECT_NEAR(strip[i].ny, k, 1e-6f);
    EXPECT_NEAR(strip[i].nz, -k, 1e-6f);
  }
  // Stored normals are drawn as they are.
  Media::VertexListQuadPosUvNorm stored;
  stored.vertices = {{-1, -1, 0, 0, 2, 0, 0, 0, 1, 0}, {1, -1, 0, 0, 2, 0, 1, 0, 1, 0},
                     {-0.5f, -0.5f, 1, 0, 2, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 2, 0, 0, 1, 1, 0}};
  for (const auto& v : stripWithNormals(stored)) EXPECT_EQ(v.ny, 2);
  EXPECT_EQ(stripWithNormals(stored)[2].x, -1);  // corner 3: not split
}

TEST_F(VertexLists, AppendMovesVerticesAndScalesAlpha) {
  Media::VertexListQuadPosColor colours;
  colours.vertices = {colour(1, 2, 0.5f, 0.5f, 0.5f, 0.5f)};
  Media::VertexListTrianglePosUv target;
  const Media::Matrix4 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  target.append(colours, identity, 0.5f);
  EXPECT_TRUE(target.isEmpty());  // another record type

  Media::VertexListQuadPosUv uv;
  uv.vertices = {{1, 2, 3, 0.25f, 0.75f, 0.8f, 7}, {-1, 0, 1, 1, 0, 1, 0}};
  target.append(uv, identity, 0.5f);
  ASSERT_EQ(target.vertices.size(), 2u);
  EXPECT_EQ(target.vertices[0].x, 1);
  EXPECT_EQ(target.vertices[0].z, 3);
  EXPECT_EQ(target.vertices[0].alpha, 0.4f);
  EXPECT_EQ(target.vertices[0].u, 0.25f);
  EXPECT_EQ(target.vertices[0].unused, 7);
  Media::VertexListQuadPosColor moreColours;
  moreColours.append(colours, identity, 0.5f);
  EXPECT_EQ(moreColours.vertices[0].a, 0.25f);
  EXPECT_EQ(moreColours.vertices[0].r, 0.5f);

  // A translation with a perspective w = 1 + z / 2; normals are the moved
  // end point less the moved point.
  const Media::Matrix4 perspective = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0.5f}, {10, 0, 0, 1}};
  Media::VertexListTrianglePosColorNorm normals;
  normals.vertices = {{2, 4, 2, 0, 0, 2, 1, 1, 1, 1}};
  normals.append(normals, perspective, 1);  // onto itself
  ASSERT_EQ(normals.vertices.size(), 2u);
  const auto& moved = normals.vertices[1];
  EXPECT_FLOAT_EQ(moved.x, 6);  // (2 + 10) / 2
  EXPECT_FLOAT_EQ(moved.y, 2);
  EXPECT_FLOAT_EQ(moved.z, 1);
  // End point (2, 4, 4) -> (12, 4, 4) / 3.
  EXPECT_FLOAT_EQ(moved.nx, 4 - 6);
  EXPECT_FLOAT_EQ(moved.ny, 4.0f / 3 - 2);
  EXPECT_FLOAT_EQ(moved.nz, 4.0f / 3 - 1);
}

TEST_F(VertexLists, SharedImageQuadAndEmptyLists) {
  const auto& quad = Media::VertexListQuadPosUvCommon::get(100, 50);
  ASSERT_EQ(quad.vertices.size(), 4u);
  EXPECT_EQ(quad.vertices[0].x, -50);
  EXPECT_EQ(quad.vertices[0].y, -25);
  EXPECT_EQ(quad.vertices[2].x, 50);
  EXPECT_EQ(quad.vertices[2].y, 25);
  EXPECT_EQ(quad.vertices[2].u, 1);
  EXPECT_EQ(quad.vertices[2].v, 1);
  EXPECT_EQ(quad.vertices[3].alpha, 1);
  const auto empty = quad.createEmpty();
  EXPECT_TRUE(empty->isEmpty());
  EXPECT_NE(dynamic_cast<Media::VertexListQuadPosUv*>(empty.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Media::VertexListQuadPosUvCommon*>(empty.get()), nullptr);
  EXPECT_NE(dynamic_cast<Media::VertexListTrianglePosColorNorm*>(Media::VertexListTrianglePosColorNorm().createEmpty().get()),
            nullptr);
}

}  // namespace
}  // namespace MediaTesting
