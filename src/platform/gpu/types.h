#pragma once
// Numbers and descriptions of the GPU layer, in the shape of the Direct3D 11
// calls the renderer makes: DXGI format numbers, usages, bind and CPU-access
// flags, boxes and mapped memory. Nothing here depends on Vulkan.
#include <cstdint>

#include "platform/os/error.h"

namespace Platform::Gpu {

using Platform::HRESULT;

// DXGI format numbers. Only these formats exist in the layer.
using Format = std::uint32_t;
inline constexpr Format FORMAT_UNKNOWN = 0;
inline constexpr Format FORMAT_R16G16B16A16_FLOAT = 10;  // the working format
inline constexpr Format FORMAT_R16G16B16A16_UNORM = 11;
inline constexpr Format FORMAT_R16G16B16A16_SNORM = 13;
inline constexpr Format FORMAT_R8G8B8A8_UNORM = 28;
inline constexpr Format FORMAT_R32_FLOAT = 41;
// Masks. Stored as one 8-bit channel; shaders read it as alpha (0, 0, 0, a)
// and a clear or a storage write takes the alpha value.
inline constexpr Format FORMAT_A8_UNORM = 65;
// Packed 4:2:2 pictures (bytes Y0 U Y1 V per pair of pixels). Shaders read
// each pixel as (U, Y, V, 1); uploads and read-backs use the packed bytes.
inline constexpr Format FORMAT_G8R8_G8B8_UNORM = 69;
inline constexpr Format FORMAT_B8G8R8A8_UNORM = 87;
inline constexpr Format FORMAT_B8G8R8X8_UNORM = 88;  // shaders read alpha as 1

// Answer bits of Device::checkFormatSupport.
inline constexpr std::uint32_t FORMAT_SUPPORT_TEXTURE2D = 0x20;
inline constexpr std::uint32_t FORMAT_SUPPORT_SHADER_LOAD = 0x100;
inline constexpr std::uint32_t FORMAT_SUPPORT_SHADER_SAMPLE = 0x200;
inline constexpr std::uint32_t FORMAT_SUPPORT_RENDER_TARGET = 0x4000;
inline constexpr std::uint32_t FORMAT_SUPPORT_BLENDABLE = 0x8000;
inline constexpr std::uint32_t FORMAT_SUPPORT_CPU_LOCKABLE = 0x20000;
inline constexpr std::uint32_t FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW = 0x2000000;

// Largest side of a 2-D texture.
inline constexpr std::uint32_t kMaxTextureSide = 16384;

enum class Usage : std::uint32_t {
  Default = 0,  // GPU only; written with updateSubresource and copies
  Dynamic = 2,  // CPU writes with map(MapType::WriteDiscard), GPU reads
  Staging = 3,  // CPU reads and writes with map; copies only, no views
};

inline constexpr std::uint32_t BIND_VERTEX_BUFFER = 0x1;
inline constexpr std::uint32_t BIND_CONSTANT_BUFFER = 0x4;
inline constexpr std::uint32_t BIND_SHADER_RESOURCE = 0x8;
inline constexpr std::uint32_t BIND_RENDER_TARGET = 0x20;
inline constexpr std::uint32_t BIND_UNORDERED_ACCESS = 0x80;

inline constexpr std::uint32_t CPU_ACCESS_WRITE = 0x10000;
inline constexpr std::uint32_t CPU_ACCESS_READ = 0x20000;

// One mip level, array size one, single-sampled.
struct Texture2DDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = FORMAT_UNKNOWN;
  Usage usage = Usage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
};

struct BufferDesc {
  std::uint32_t byteWidth = 0;
  Usage usage = Usage::Default;  // Default or Dynamic
  std::uint32_t bindFlags = 0;   // BIND_CONSTANT_BUFFER or BIND_VERTEX_BUFFER
  std::uint32_t cpuAccessFlags = 0;
};

// Initial contents: rows of rowPitch bytes (textures) or byteWidth bytes
// (buffers). slicePitch is accepted and not needed for 2-D data.
struct SubresourceData {
  const void* data = nullptr;
  std::uint32_t rowPitch = 0;
  std::uint32_t slicePitch = 0;
};

// A region [left, right) x [top, bottom) x [front, back); pixels for
// textures, bytes (left, right) for buffers.
struct Box {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t front = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  std::uint32_t back = 1;
};

enum class MapType : std::uint32_t {
  Read = 1,
  Write = 2,
  ReadWrite = 3,
  WriteDiscard = 4,
};

struct MappedSubresource {
  void* data = nullptr;
  std::uint32_t rowPitch = 0;
  std::uint32_t depthPitch = 0;
};

enum class ShaderStage : std::uint32_t { Vertex, Pixel, Compute };

}  // namespace Platform::Gpu
