// obj.draw and obj.drawpoly: the object image drawn by the script itself,
// into the frame through the object's output or into the draw target.
#include <cstdio>
#include <memory>
#include <vector>

#include "media/gpu_image.h"
#include "media/vertex_list.h"
#include "script/neighbours.h"
#include "script/obj_functions.h"
#include "script/script_buffers.h"
#include "script/script_call.h"
#include "script/script_memory.h"

namespace Plugin::ObjFunctions {

namespace {

int argumentCount(Lua::State* L) { return lua().lua_gettop(L); }

// The placement that drawing into a buffer starts from: neutral, with the
// context's blend mode and sampler.
Effect::OutputView targetPlacement(const Render::RenderObject& context) {
  Effect::OutputView view;
  view.blend = context.blendMode;
  view.sampler = context.sampler;
  return view;
}

// The object image into the frame with the copy's placement.
void drawIntoFrame(ScriptPluginInstance& run, Render::RenderObject& copy) {
  scriptRenderAccess().drawObject(copy, run.image.get());
  run.drawState = 1;
}

// Vertex records as the script gives them, by record length.
struct RecordKind {
  bool texture = false;
  bool normal = false;
  bool perQuad = false;
};

bool recordKindOf(std::size_t length, RecordKind& kind) {
  switch (length) {
    case 5: kind = {true, false, false}; return true;
    case 7: kind = {false, false, false}; return true;
    case 8: kind = {true, true, false}; return true;
    case 10: kind = {false, true, false}; return true;
    case 20: kind = {true, false, true}; return true;
    case 28: kind = {false, false, true}; return true;
    case 32: kind = {true, true, true}; return true;
    case 40: kind = {false, true, true}; return true;
    default: return false;
  }
}

// One vertex from the record's values: position, then texture
// coordinates or a colour, then a normal; per-quad records keep each part
// per corner.
struct Corner {
  float position[3];
  float attribute[4];  // u, v or r, g, b, a
  float normal[3];
};

Corner cornerOf(const std::vector<float>& values, const RecordKind& kind, std::size_t corner, float width,
                float height) {
  Corner c{};
  const std::size_t attributes = kind.texture ? 2 : 4;
  if (!kind.perQuad) {
    for (std::size_t i = 0; i < 3; ++i) c.position[i] = values[i];
    for (std::size_t i = 0; i < attributes; ++i) c.attribute[i] = values[3 + i];
    if (kind.normal)
      for (std::size_t i = 0; i < 3; ++i) c.normal[i] = values[3 + attributes + i];
    return c;
  }
  for (std::size_t i = 0; i < 3; ++i) c.position[i] = values[corner * 3 + i];
  const std::size_t attributeStart = 12 + corner * attributes;
  for (std::size_t i = 0; i < attributes; ++i) c.attribute[i] = values[attributeStart + i];
  if (kind.texture) {
    // Per-quad texture coordinates are in pixels.
    c.attribute[0] /= width;
    c.attribute[1] /= height;
  }
  if (kind.normal) {
    const std::size_t normalStart = 12 + 4 * attributes + corner * 3;
    for (std::size_t i = 0; i < 3; ++i) c.normal[i] = values[normalStart + i];
  }
  return c;
}

template <typename Vertex>
Vertex vertexOf(const Corner& c);
template <>
Media::XYZ_UV vertexOf(const Corner& c) {
  return {c.position[0], c.position[1], c.position[2], c.attribute[0], c.attribute[1], 1, 0};
}
template <>
Media::XYZ_COL vertexOf(const Corner& c) {
  return {c.position[0], c.position[1], c.position[2], c.attribute[0], c.attribute[1], c.attribute[2], c.attribute[3]};
}
template <>
Media::XYZ_UV_NORM vertexOf(const Corner& c) {
  return {c.position[0], c.position[1], c.position[2], c.normal[0], c.normal[1], c.normal[2],
          c.attribute[0], c.attribute[1], 1,             0};
}
template <>
Media::XYZ_COL_NORM vertexOf(const Corner& c) {
  return {c.position[0],  c.position[1],  c.position[2],  c.normal[0],   c.normal[1],
          c.normal[2],    c.attribute[0], c.attribute[1], c.attribute[2], c.attribute[3]};
}

// The numbers of the record at the top of the stack, each through the
// number check; false when it is no table or has another length.
bool readRecord(Lua::State* L, std::size_t length, std::vector<float>& values) {
  values.clear();
  if (lua().lua_type(L, -1) != Lua::kTypeTable) return false;
  const int table = lua().lua_gettop(L);
  lua().lua_pushnil(L);
  while (lua().lua_next(L, table) != 0) {
    values.push_back(static_cast<float>(checkNumber(L, -1)));
    lua().pop(L, 1);
  }
  return values.size() == length;
}

// The table at argument 1 as a list of the record kind; none when a record
// does not fit.
template <typename Vertex, Media::Primitive kPrimitive>
std::shared_ptr<Media::VertexList> buildList(Lua::State* L, std::size_t count, std::size_t length,
                                             const RecordKind& kind, float width, float height) {
  auto list = std::make_shared<Media::VertexListOf<Vertex, kPrimitive>>();
  const std::size_t vertices = kind.perQuad ? count * 4 : count;
  chargeMemory(L, static_cast<std::uint64_t>(vertices) * sizeof(Vertex));
  list->vertices.reserve(vertices);
  std::vector<float> values;
  values.reserve(length);
  for (std::size_t i = 1; i <= count; ++i) {
    lua().lua_pushinteger(L, static_cast<Lua::Integer>(i));
    lua().lua_gettable(L, 1);
    const bool read = readRecord(L, length, values);
    lua().pop(L, 1);
    if (!read) return nullptr;
    for (std::size_t corner = 0; corner < (kind.perQuad ? 4u : 1u); ++corner) {
      list->vertices.push_back(vertexOf<Vertex>(cornerOf(values, kind, corner, width, height)));
    }
  }
  return list;
}

template <typename Vertex>
std::shared_ptr<Media::VertexList> buildOf(Lua::State* L, std::size_t count, std::size_t length,
                                           const RecordKind& kind, bool triangles, float width, float height) {
  if (triangles) return buildList<Vertex, Media::Primitive::Triangle>(L, count, length, kind, width, height);
  return buildList<Vertex, Media::Primitive::Quad>(L, count, length, kind, width, height);
}

std::shared_ptr<Media::VertexList> buildFromTable(Lua::State* L, std::size_t count, std::size_t length,
                                                  const RecordKind& kind, bool triangles, float width,
                                                  float height) {
  if (kind.texture && kind.normal) return buildOf<Media::XYZ_UV_NORM>(L, count, length, kind, triangles, width, height);
  if (kind.texture) return buildOf<Media::XYZ_UV>(L, count, length, kind, triangles, width, height);
  if (kind.normal) return buildOf<Media::XYZ_COL_NORM>(L, count, length, kind, triangles, width, height);
  return buildOf<Media::XYZ_COL>(L, count, length, kind, triangles, width, height);
}

// The table form; none (nothing to draw) for texture records without an
// image.
std::shared_ptr<Media::VertexList> tableList(Lua::State* L, const Media::ResourceBuffer* image, float& alpha) {
  const std::size_t count = lua().lua_objlen(L, 1);
  lua().lua_pushinteger(L, 1);
  lua().lua_gettable(L, 1);
  const bool isTable = lua().lua_type(L, -1) == Lua::kTypeTable;
  const std::size_t length = isTable ? lua().lua_objlen(L, -1) : 0;
  lua().pop(L, 1);
  if (!isTable) raiseError("argument not table");
  const int arguments = argumentCount(L);
  std::int32_t perPolygon = 4;
  if (length >= 20) {
    if (arguments >= 2) alpha = static_cast<float>(checkNumber(L, 2));
  } else {
    if (arguments >= 2) perPolygon = checkInt32(L, 2);
    if (arguments >= 3) alpha = static_cast<float>(checkNumber(L, 3));
    if ((perPolygon != 3 && perPolygon != 4) || count % static_cast<std::size_t>(perPolygon) != 0) {
      char message[64];
      std::snprintf(message, sizeof message, "invalid vertex num (%d/%d)", static_cast<int>(count), perPolygon);
      raiseError(message);
    }
  }
  RecordKind kind;
  if (!recordKindOf(length, kind)) raiseError("invalid number of argument");
  if (kind.texture && !hasPixels(image)) return nullptr;
  const float width = image != nullptr ? static_cast<float>(image->width) : 1.0f;
  const float height = image != nullptr ? static_cast<float>(image->height) : 1.0f;
  auto list = buildFromTable(L, count, length, kind, perPolygon == 3, width, height);
  if (list == nullptr) raiseError("invalid number of argument");
  return list;
}

// The plain form: one quad over the image, texture coordinates in pixels
// clamped to the image. Each thread keeps its own quad, as scripts of the
// two plugins draw on several threads at once.
std::shared_ptr<Media::VertexList> plainList(Lua::State* L, const Media::ResourceBuffer& image, float& alpha) {
  thread_local const auto quad = std::make_shared<Media::VertexListQuadPosUv>();
  float position[12];
  for (int i = 0; i < 12; ++i) position[i] = static_cast<float>(checkNumber(L, i + 1));
  float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const int arguments = argumentCount(L);
  if (arguments >= 13) {
    for (int i = 0; i < 8; ++i) {
      const double side = i % 2 == 0 ? image.width : image.height;
      uv[i] = static_cast<float>(std::clamp(checkNumber(L, 13 + i) / side, 0.0, 1.0));
    }
    if (arguments >= 21) alpha = static_cast<float>(checkNumber(L, 21));
  }
  quad->vertices.resize(4);
  for (int corner = 0; corner < 4; ++corner) {
    const float* p = position + corner * 3;
    quad->vertices[corner] = {p[0], p[1], p[2], uv[corner * 2], uv[corner * 2 + 1], 1, 0};
  }
  return quad;
}

}  // namespace

int draw(Lua::State* L) {
  ScriptPluginInstance& run = running();
  if (!hasPixels(run.image.get())) return 0;
  double value[8];
  const int present = std::min(argumentCount(L), 8);
  for (int i = 0; i < present; ++i) value[i] = checkNumber(L, i + 1);
  Render::RenderObject& context = run.getRenderVideoTarget();
  const auto has = [&](int i) { return i < present; };
  const auto f = [&](int i) { return static_cast<float>(value[i]); };
  if (run.drawTarget != nullptr) {
    Effect::OutputView view = targetPlacement(context);
    if (has(0)) view.x = f(0);
    if (has(1)) view.y = f(1);
    if (has(2)) view.z = f(2);
    if (has(3)) view.scaleX = view.scaleY = view.scaleZ = f(3);
    if (has(4)) view.alpha = f(4);
    if (has(5)) view.rotationX = f(5);
    if (has(6)) view.rotationY = f(6);
    if (has(7)) view.rotationZ = f(7);
    run.drawToBuffer(*run.image, *run.drawTarget, view, nullptr);
    return 0;
  }
  run.pullObj();
  Render::RenderObject copy = context;
  if (has(0)) copy.ox += f(0);
  if (has(1)) copy.oy += f(1);
  if (has(2)) copy.oz += f(2);
  if (has(3)) copy.zoomX *= f(3), copy.zoomY *= f(3), copy.zoomZ *= f(3);
  if (has(4)) copy.alpha *= f(4);
  if (has(5)) copy.rx += f(5);
  if (has(6)) copy.ry += f(6);
  if (has(7)) copy.rz += f(7);
  drawIntoFrame(run, copy);
  return 0;
}

int drawpoly(Lua::State* L) {
  ScriptPluginInstance& run = running();
  Render::RenderObject& context = run.getRenderVideoTarget();
  run.pullObj();
  Render::RenderObject copy = context;
  float alpha = 1;
  std::shared_ptr<Media::VertexList> list;
  if (lua().lua_type(L, 1) == Lua::kTypeTable) {
    list = tableList(L, run.image.get(), alpha);
  } else if (hasPixels(run.image.get())) {
    list = plainList(L, *run.image, alpha);
  }
  if (list == nullptr) return 0;
  if (run.drawTarget != nullptr) {
    Effect::OutputView view = targetPlacement(context);
    view.alpha = alpha;
    // A colour list may draw without an image: the target's pipeline takes
    // an empty source then.
    Media::ResourceBuffer none;
    run.drawToBuffer(run.image != nullptr ? *run.image : none, *run.drawTarget, view, list.get());
    return 0;
  }
  copy.alpha *= alpha;
  copy.vertexList = std::move(list);
  drawIntoFrame(run, copy);
  return 0;
}

}  // namespace Plugin::ObjFunctions
