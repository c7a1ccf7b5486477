#pragma once
// Run-time HLSL compilation and reflection, in the shape of D3DCompile and
// D3DReflect. Bytecode is SPIR-V; registers keep their numbers (b#, t#, s#
// and u# become slots of the same number).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/types.h"

namespace Platform::Gpu {

// Compile flags with their D3DCompile numbers. Strictness is always on and
// optimising is left to the driver; warnings fail the compile only when
// asked.
inline constexpr std::uint32_t COMPILE_ENABLE_STRICTNESS = 0x800;
inline constexpr std::uint32_t COMPILE_OPTIMIZATION_LEVEL3 = 0x8000;
inline constexpr std::uint32_t COMPILE_WARNINGS_ARE_ERRORS = 0x40000;

// Compiles HLSL (shader model 5.0 syntax) for the profile "ps_5_0",
// "vs_5_0" or "cs_5_0" at the given entry point. sourceName names the text in
// messages and anchors #include "file" (relative to its folder; "\" and "/"
// both separate folders). On failure returns E_FAIL and the compiler's
// message in *messages (empty when the compiler gave none); on success
// returns S_OK, the SPIR-V in *bytecode and any warnings in *messages.
HRESULT compileShader(std::string_view source, const std::string& sourceName, const std::string& entryPoint,
                      const std::string& profile, std::uint32_t flags, std::vector<std::uint32_t>* bytecode,
                      std::string* messages);

// Component types with their D3D numbers.
enum class ComponentType : std::uint32_t { Unknown = 0, UInt32 = 1, SInt32 = 2, Float32 = 3 };

// One parameter of an input or output signature, in declaration order.
// System values have their usual spelling ("SV_Position", "SV_Target");
// other semantics come upper-cased ("TEXCOORD"), so compare them without
// regard to case. A trailing number is the semantic index.
struct SignatureParameter {
  std::string semanticName;
  std::uint32_t semanticIndex = 0;
  ComponentType componentType = ComponentType::Unknown;
  std::uint8_t mask = 0;            // 1, 3, 7 or 15 for 1 to 4 components
  std::uint32_t registerIndex = 0;  // location; 0 for system values
  bool systemValue = false;
};

// Resource kinds with their D3D numbers.
enum class ResourceKind : std::uint32_t {
  ConstantBuffer = 0,
  Texture = 2,
  Sampler = 3,
  UavTexture = 4,    // RWTexture2D
  Unsupported = 99,  // buffers of structures, arrays of resources, ...
};

struct BoundResource {
  std::string name;
  ResourceKind kind = ResourceKind::Unsupported;
  std::uint32_t slot = 0;  // the register number
  std::uint32_t size = 0;  // bytes of a constant buffer's declared contents
};

struct ShaderReflection {
  ShaderStage stage = ShaderStage::Compute;
  std::string entryPoint;
  std::vector<SignatureParameter> inputs;
  std::vector<SignatureParameter> outputs;
  std::vector<BoundResource> resources;  // those the code uses
  std::uint32_t threadGroupSize[3] = {1, 1, 1};  // of a compute shader
};

// Reflects SPIR-V bytecode: E_INVALIDARG when it is not a single-entry
// shader module.
HRESULT reflectShader(const void* bytecode, std::size_t size, ShaderReflection* reflection);

}  // namespace Platform::Gpu
