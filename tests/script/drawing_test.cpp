// obj.draw and obj.drawpoly: what reaches the object's output (into the
// frame) or the draw target, and the record tables of drawpoly. The
// built-in outputs that do the drawing are stood in for by a recorder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "media/vertex_list.h"
#include "script/neighbours.h"
#include "script_gpu_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

struct Drawn {
  Effect::OutputView placement;  // the copy's placement, or the target's
  std::shared_ptr<Media::VertexList> vertices;
  const Media::ResourceBuffer* image = nullptr;
  bool intoTarget = false;
};

// The lists are kept as copies: a list lives for its call only.
std::shared_ptr<Media::VertexList> copyOf(const Media::VertexList* vertices) {
  if (vertices == nullptr) return nullptr;
  auto kept = vertices->createEmpty();
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  kept->append(*vertices, identity, 1);
  return kept;
}

class Recorder : public Plugin::ScriptRenderAccess {
 public:
  void drawObject(Render::RenderObject& context, Media::ResourceBuffer* image) override {
    drawn.push_back({context.getPlacementView(), copyOf(context.vertexList.get()), image, false});
  }
  void drawOutputToBuffer(Render::RenderObject&, Media::ResourceBuffer& source, Media::ResourceBuffer&,
                          const Effect::OutputView& placement, Media::VertexList* vertices) override {
    drawn.push_back({placement, copyOf(vertices), &source, true});
  }
  std::vector<Drawn> drawn;
};

class DrawTest : public ScriptGpuTest {
 protected:
  Recorder recorder;
  System::Installer installed{Plugin::scriptNeighbours().render, &recorder};
};

template <typename List>
const List& listOf(const Drawn& drawn) {
  const auto* list = dynamic_cast<const List*>(drawn.vertices.get());
  EXPECT_NE(list, nullptr) << "another list class";
  static const List empty;
  return list != nullptr ? *list : empty;
}

TEST_P(DrawTest, DrawIntoTheFrameAddsToTheObjectsPlacementAndEndsTheOutput) {
  object = solid(4, 2, {1, 0, 0, 1});
  run("obj.ox = 5 obj.zoom = 2 obj.draw() obj.draw(10, 1, 2, 3, 0.5, 30, 40, 50) mes(obj.ox)");
  ASSERT_EQ(recorder.drawn.size(), 2u);
  EXPECT_EQ(recorder.drawn[0].placement.x, 5);
  EXPECT_EQ(recorder.drawn[0].placement.scaleX, 2);
  EXPECT_EQ(recorder.drawn[0].vertices, nullptr);
  const Effect::OutputView& second = recorder.drawn[1].placement;
  EXPECT_EQ(std::vector<float>({second.x, second.y, second.z, second.scaleX, second.scaleZ, second.alpha,
                                second.rotationX, second.rotationY, second.rotationZ}),
            std::vector<float>({15, 1, 2, 6, 6, 0.5f, 30, 40, 50}));
  EXPECT_EQ(object, nullptr) << "a drawn object is not drawn again by its output";

  object = solid(4, 2, {1, 0, 0, 1});
  EXPECT_EQ(run("local before = obj.ox obj.draw(1) mes(obj.ox - before)"), L"0") << "the arguments leave the fields alone";
  recorder.drawn.clear();
  object.reset();
  run("obj.draw(1)");
  EXPECT_TRUE(recorder.drawn.empty()) << "nothing to draw without an image";
}

TEST_P(DrawTest, DrawIntoTheTargetIgnoresThePlacementAndKeepsTheObject) {
  object = solid(4, 2, {1, 0, 0, 1});
  run("obj.setoption('drawtarget', 'tempbuffer', 16, 16) obj.ox = 50 obj.alpha = 0.2 obj.draw()"
      "obj.draw(1, 2, 3, 4, 0.5)");
  ASSERT_EQ(recorder.drawn.size(), 2u);
  EXPECT_TRUE(recorder.drawn[0].intoTarget);
  EXPECT_EQ(recorder.drawn[0].placement.x, 0);
  EXPECT_EQ(recorder.drawn[0].placement.alpha, 1);
  EXPECT_EQ(recorder.drawn[1].placement.y, 2);
  EXPECT_EQ(recorder.drawn[1].placement.scaleY, 4);
  EXPECT_EQ(recorder.drawn[1].placement.alpha, 0.5f);
  EXPECT_NE(object, nullptr) << "drawing into a buffer leaves the object to its output";
}

TEST_P(DrawTest, PerVertexRecordsMakeQuadsOrTriangles) {
  object = solid(4, 2, {1, 0, 0, 1});
  run("local t = {} for i = 1, 6 do t[i] = {i, 0, 0, 0.5, 0.25} end obj.drawpoly(t, 3, 0.5)");
  ASSERT_EQ(recorder.drawn.size(), 1u);
  const auto& triangles = listOf<Media::VertexListTrianglePosUv>(recorder.drawn[0]);
  ASSERT_EQ(triangles.vertices.size(), 6u);
  EXPECT_EQ(triangles.vertices[5].x, 6);
  EXPECT_EQ(triangles.vertices[5].u, 0.5f) << "per-vertex coordinates are taken as given";
  EXPECT_EQ(triangles.vertices[5].alpha, 1);
  EXPECT_EQ(recorder.drawn[0].placement.alpha, 0.5f);

  recorder.drawn.clear();
  object.reset();
  run("obj.drawpoly({{0,0,0, 1,0,0,1}, {1,0,0, 0,1,0,1}, {1,1,0, 0,0,1,1}, {0,1,0, 1,1,1,0.5}})"
      "obj.drawpoly({{0,0,0, 0,0, 0,0,1}, {1,0,0, 1,0, 0,0,1}, {1,1,0, 1,1, 0,0,1}, {0,1,0, 0,1, 0,0,1}})");
  ASSERT_EQ(recorder.drawn.size(), 1u) << "colours draw without an image; texture records do not";
  const auto& colours = listOf<Media::VertexListQuadPosColor>(recorder.drawn[0]);
  ASSERT_EQ(colours.vertices.size(), 4u);
  EXPECT_EQ(colours.vertices[3].a, 0.5f);

  recorder.drawn.clear();
  object = solid(4, 2, {1, 0, 0, 1});
  run("obj.drawpoly({{0,0,0, 0,0,1, 0,0,1,1}, {1,0,0, 0,1,0, 0,0,1,1}, {1,1,0, 1,0,0, 0,0,1,1}}, 3)"
      "obj.drawpoly({{0,0,0, 0,0, 0,0,1}, {1,0,0, 1,0, 0,0,1}, {1,1,0, 1,1, 0,0,1}, {0,1,0, 0,1, 0,0,1}})");
  ASSERT_EQ(recorder.drawn.size(), 2u);
  const auto& colourNormals = listOf<Media::VertexListTrianglePosColorNorm>(recorder.drawn[0]);
  ASSERT_EQ(colourNormals.vertices.size(), 3u);
  EXPECT_EQ(colourNormals.vertices[0].r, 0);
  EXPECT_EQ(colourNormals.vertices[0].nz, 1);
  const auto& textureNormals = listOf<Media::VertexListQuadPosUvNorm>(recorder.drawn[1]);
  ASSERT_EQ(textureNormals.vertices.size(), 4u);
  EXPECT_EQ(textureNormals.vertices[2].v, 1);
  EXPECT_EQ(textureNormals.vertices[2].nz, 1);
}

TEST_P(DrawTest, PerQuadRecordsCountTextureCoordinatesInPixels) {
  object = solid(4, 2, {1, 0, 0, 1});
  run("obj.drawpoly({{0,0,0, 1,0,0, 1,1,0, 0,1,0,  0,0, 4,0, 8,2, 0,2}}, 0.25)"
      "obj.drawpoly({{0,0,0, 1,0,0, 1,1,0, 0,1,0,  1,0,0,1, 0,1,0,1, 0,0,1,1, 1,1,1,1,"
      "              0,0,1, 0,0,1, 0,0,1, 0,0,-1}})");
  ASSERT_EQ(recorder.drawn.size(), 2u);
  const auto& quad = listOf<Media::VertexListQuadPosUv>(recorder.drawn[0]);
  ASSERT_EQ(quad.vertices.size(), 4u);
  EXPECT_EQ(quad.vertices[1].u, 1) << "the image width is its right edge";
  EXPECT_EQ(quad.vertices[2].u, 2) << "not clamped";
  EXPECT_EQ(quad.vertices[2].v, 1);
  EXPECT_EQ(recorder.drawn[0].placement.alpha, 0.25f);
  const auto& coloured = listOf<Media::VertexListQuadPosColorNorm>(recorder.drawn[1]);
  ASSERT_EQ(coloured.vertices.size(), 4u);
  EXPECT_EQ(coloured.vertices[2].b, 1);
  EXPECT_EQ(coloured.vertices[3].nz, -1);

  recorder.drawn.clear();
  object = solid(4, 2, {1, 0, 0, 1});
  run("obj.drawpoly({{0,0,0, 1,0,0, 1,1,0, 0,1,0,  1,0,0,1, 0,1,0,1, 0,0,1,0.5, 1,1,1,1}})"
      "obj.drawpoly({{0,0,0, 1,0,0, 1,1,0, 0,1,0,  0,0, 2,0, 4,2, 0,1,  0,0,1, 0,1,0, 1,0,0, 0,0,-1}})");
  ASSERT_EQ(recorder.drawn.size(), 2u);
  const auto& plainColours = listOf<Media::VertexListQuadPosColor>(recorder.drawn[0]);
  ASSERT_EQ(plainColours.vertices.size(), 4u);
  EXPECT_EQ(plainColours.vertices[1].g, 1);
  EXPECT_EQ(plainColours.vertices[2].a, 0.5f);
  const auto& textureNormals = listOf<Media::VertexListQuadPosUvNorm>(recorder.drawn[1]);
  ASSERT_EQ(textureNormals.vertices.size(), 4u);
  EXPECT_EQ(textureNormals.vertices[1].u, 0.5f);
  EXPECT_EQ(textureNormals.vertices[3].v, 0.5f);
  EXPECT_EQ(textureNormals.vertices[1].ny, 1);
  EXPECT_EQ(textureNormals.vertices[2].nx, 1);
  EXPECT_EQ(textureNormals.vertices[3].alpha, 1);
}

TEST_P(DrawTest, ThePlainFormClampsItsPixelCoordinates) {
  object = solid(4, 2, {1, 0, 0, 1});
  run("obj.drawpoly(-2,-1,0, 2,-1,0, 2,1,0, -2,1,0)"
      "obj.drawpoly(-2,-1,0, 2,-1,0, 2,1,0, -2,1,0,  -4,0, 2,0, 8,1, 0,9)"
      "obj.drawpoly(-2,-1,0, 2,-1,0, 2,1,0, -2,1,0,  0,0, 4,0, 4,2, 0,2, 0.5)");
  ASSERT_EQ(recorder.drawn.size(), 3u);
  const auto& whole = listOf<Media::VertexListQuadPosUv>(recorder.drawn[0]);
  ASSERT_EQ(whole.vertices.size(), 4u);
  EXPECT_EQ(whole.vertices[2].u, 1);
  EXPECT_EQ(whole.vertices[3].v, 1);
  const auto& clamped = listOf<Media::VertexListQuadPosUv>(recorder.drawn[1]);
  ASSERT_EQ(clamped.vertices.size(), 4u);
  EXPECT_EQ(clamped.vertices[0].u, 0);
  EXPECT_EQ(clamped.vertices[1].u, 0.5f);
  EXPECT_EQ(clamped.vertices[2].u, 1);
  EXPECT_EQ(clamped.vertices[3].v, 1);
  EXPECT_EQ(recorder.drawn[1].placement.alpha, 1) << "twenty arguments keep alpha 1";
  EXPECT_EQ(recorder.drawn[2].placement.alpha, 0.5f);
}

TEST_P(DrawTest, BadTablesRaiseTheirErrors) {
  object = solid(4, 2, {1, 0, 0, 1});
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"obj.drawpoly({1, 2, 3})", "argument not table"},
      {"local t = {} for i = 1, 6 do t[i] = {0,0,0,0,0} end obj.drawpoly(t)", "invalid vertex num (6/4)"},
      {"local t = {} for i = 1, 6 do t[i] = {0,0,0,0,0} end obj.drawpoly(t, 5)", "invalid vertex num (6/5)"},
      {"obj.drawpoly({{0,0,0,0,0,0}, {0,0,0,0,0,0}, {0,0,0,0,0,0}, {0,0,0,0,0,0}})", "invalid number of argument"},
      {"obj.drawpoly({{0,0,0,0,0}, {0,0,0,0,0}, {0,0,0,0}, {0,0,0,0,0}})", "invalid number of argument"},
      {"obj.drawpoly({{0,0,0,0,0}, {0,0,0,0,0}, 7, {0,0,0,0,0}})", "invalid number of argument"},
      {"obj.drawpoly({{0,0,0,0,0}, {0,0,0,0,'x'}, {0,0,0,0,0}, {0,0,0,0,0}})", "number expected"},
      {"obj.drawpoly(0,0,0, 0,0,0, 0,0,0, 0,0,0, 1,1)", "bad argument #15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(exceptionText([&] { run(c.call); }), HasSubstr(c.error));
  }
  EXPECT_TRUE(recorder.drawn.empty());
  EXPECT_THAT(exceptionText([&] { runMovement("obj.drawpoly({})", GetParam()); }), HasSubstr("not effect script."));
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, DrawTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
