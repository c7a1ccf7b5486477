#pragma once
// The built-in shaders and the shared full-target quads.
// (later) The pixel shaders of the first group and the 3-D set, the compute
// shaders and the shared constant buffers.
#include "media/shader.h"
#include "media/vertex_buffer.h"

namespace Resource {

class ShaderList {
 public:
  ShaderList();
  ShaderList(const ShaderList&) = delete;
  ShaderList& operator=(const ShaderList&) = delete;

  Media::VertexShader quadPosVertexShader;
  Media::VertexShader quadPosUvVertexShader;
  Media::VertexBufferCommon quadPos;    // 4 vertices of (x, y, z)
  Media::VertexBufferCommon quadPosUv;  // 4 vertices of (x, y, z, u, v, alpha, unused)
};

}  // namespace Resource
