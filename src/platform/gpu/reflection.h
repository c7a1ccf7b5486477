#pragma once
// Internal: reflection with what the layer needs to bind a shader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/compiler.h"

namespace Platform::Gpu {

// Binding numbers of the registers in descriptor set 0: b# at 0 + #, t# at
// 16 + #, s# at 144 + #, u# at 160 + # (cmake/Shaders.cmake uses the same).
inline constexpr std::uint32_t kConstantBufferBase = 0;
inline constexpr std::uint32_t kTextureBase = 16;
inline constexpr std::uint32_t kSamplerBase = 144;
inline constexpr std::uint32_t kUavBase = 160;

// One binding the shader uses, with what the layer needs to fill it.
struct ShaderBinding {
  ResourceKind kind = ResourceKind::Unsupported;
  std::uint32_t slot = 0;
  std::uint32_t binding = 0;
  std::uint32_t variable = 0;       // SPIR-V id
  std::uint32_t storageFormat = 0;  // declared SPIR-V image format of a storage image
  std::uint32_t size = 0;           // bytes of a constant buffer
};

// A vertex or pixel shader variable of the stage interface.
struct InterfaceVariable {
  std::uint32_t id = 0;
  std::string semanticName;  // upper case
  std::uint32_t semanticIndex = 0;
  std::uint32_t location = 0;
  bool builtin = false;
  ComponentType componentType = ComponentType::Unknown;
};

// The input or output variables of a vertex or pixel shader as the code has
// them (the compiler keeps only those it uses).
HRESULT interfaceVariables(const std::uint32_t* code, std::size_t words, bool inputs,
                           std::vector<InterfaceVariable>* variables);

// E_INVALIDARG when the words are not a shader module with one entry point.
HRESULT reflectSpirv(const std::uint32_t* code, std::size_t words, ShaderReflection* reflection,
                     std::vector<ShaderBinding>* bindings);

}  // namespace Platform::Gpu
