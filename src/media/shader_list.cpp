#include "media/shader_list.h"

#include "builtinShaders.h"

namespace Resource {
namespace {

void load(Media::VertexShader& shader, const char* name) {
  const Platform::Gpu::EmbeddedShader* code = builtinShaders(name);
  shader.loadFromMemory(code->code, code->size);
}

}  // namespace

ShaderList::ShaderList() {
  static const float kQuadPos[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  // The texture's top row maps to the top of the target.
  static const float kQuadPosUv[4][7] = {
      {-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0}};
  Media::VertexBufferCommon::create(quadPos, kQuadPos, 4, sizeof kQuadPos[0]);
  Media::VertexBufferCommon::create(quadPosUv, kQuadPosUv, 4, sizeof kQuadPosUv[0]);
  load(quadPosVertexShader, "quad_pos");
  load(quadPosUvVertexShader, "quad_pos_uv");
}

}  // namespace Resource
