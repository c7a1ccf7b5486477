#pragma once
// A shader compiled at build time and carried in the program (see
// cmake/Shaders.cmake): SPIR-V that Device::createComputeShader and its
// siblings take as bytecode.
#include <cstddef>

#include "platform/gpu/types.h"

namespace Platform::Gpu {

struct EmbeddedShader {
  const char* name;
  ShaderStage stage;
  const unsigned char* code;
  std::size_t size;  // bytes
};

}  // namespace Platform::Gpu
