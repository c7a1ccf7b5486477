#pragma once
// Numbers and descriptions of the GPU layer, in the shape of the Direct3D 11
// calls the renderer makes: DXGI format numbers, usages, bind and CPU-access
// flags, boxes and mapped memory. Nothing here depends on Vulkan.
#include <cfloat>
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
// Vertex element formats (input layouts only).
inline constexpr Format FORMAT_R32G32B32A32_FLOAT = 2;
inline constexpr Format FORMAT_R32G32B32A32_UINT = 3;
inline constexpr Format FORMAT_R32G32B32A32_SINT = 4;
inline constexpr Format FORMAT_R32G32B32_FLOAT = 6;
inline constexpr Format FORMAT_R32G32B32_UINT = 7;
inline constexpr Format FORMAT_R32G32B32_SINT = 8;
inline constexpr Format FORMAT_R32G32_FLOAT = 16;
inline constexpr Format FORMAT_R32G32_UINT = 17;
inline constexpr Format FORMAT_R32G32_SINT = 18;
inline constexpr Format FORMAT_R32_UINT = 42;
inline constexpr Format FORMAT_R32_SINT = 43;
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

// ---- Drawing ----------------------------------------------------------------

// One element of an input layout. Offsets of APPEND_ALIGNED_ELEMENT follow
// the previous element of the same slot without a gap.
inline constexpr std::uint32_t APPEND_ALIGNED_ELEMENT = 0xFFFFFFFF;
enum class InputClassification : std::uint32_t { PerVertex = 0, PerInstance = 1 };
struct InputElementDesc {
  const char* semanticName = nullptr;
  std::uint32_t semanticIndex = 0;
  Format format = FORMAT_UNKNOWN;
  std::uint32_t inputSlot = 0;
  std::uint32_t alignedByteOffset = APPEND_ALIGNED_ELEMENT;
  InputClassification inputSlotClass = InputClassification::PerVertex;
  std::uint32_t instanceDataStepRate = 0;
};

enum class PrimitiveTopology : std::uint32_t { Undefined = 0, TriangleList = 4, TriangleStrip = 5 };

// Blend factors and operations, with their D3D numbers.
enum class Blend : std::uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  BlendFactor = 14,
  InvBlendFactor = 15,
  Src1Alpha = 18,
  InvSrc1Alpha = 19,
};
enum class BlendOp : std::uint32_t { Add = 1, Max = 5 };

inline constexpr std::uint8_t COLOR_WRITE_ENABLE_RED = 1;
inline constexpr std::uint8_t COLOR_WRITE_ENABLE_GREEN = 2;
inline constexpr std::uint8_t COLOR_WRITE_ENABLE_BLUE = 4;
inline constexpr std::uint8_t COLOR_WRITE_ENABLE_ALPHA = 8;
inline constexpr std::uint8_t COLOR_WRITE_ENABLE_ALL = 15;

struct RenderTargetBlendDesc {
  bool blendEnable = false;
  Blend srcBlend = Blend::One;
  Blend destBlend = Blend::Zero;
  BlendOp blendOp = BlendOp::Add;
  Blend srcBlendAlpha = Blend::One;
  Blend destBlendAlpha = Blend::Zero;
  BlendOp blendOpAlpha = BlendOp::Add;
  std::uint8_t renderTargetWriteMask = COLOR_WRITE_ENABLE_ALL;
};

inline constexpr std::uint32_t kRenderTargetSlots = 8;

// Targets are single-sampled: alpha to coverage has nothing to act on.
struct BlendDesc {
  bool alphaToCoverageEnable = false;
  bool independentBlendEnable = false;  // off: renderTarget[0] applies to all
  RenderTargetBlendDesc renderTarget[kRenderTargetSlots];
};

enum class FillMode : std::uint32_t { Wireframe = 2, Solid = 3 };
enum class CullMode : std::uint32_t { None = 1, Front = 2, Back = 3 };

// There are no depth buffers, so the depth bias has nothing to act on; the
// scissor test is not offered (E_INVALIDARG).
struct RasterizerDesc {
  FillMode fillMode = FillMode::Solid;
  CullMode cullMode = CullMode::Back;
  bool frontCounterClockwise = false;
  std::int32_t depthBias = 0;
  float depthBiasClamp = 0;
  float slopeScaledDepthBias = 0;
  bool depthClipEnable = true;
  bool scissorEnable = false;
  bool multisampleEnable = false;
  bool antialiasedLineEnable = false;
};

enum class Filter : std::uint32_t { MinMagMipPoint = 0, MinMagMipLinear = 0x15 };
enum class TextureAddressMode : std::uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
enum class ComparisonFunc : std::uint32_t { Never = 1, Always = 8 };

// The border colour is transparent black (0, 0, 0, 0) or opaque (., ., ., 1)
// black or white; other colours are E_INVALIDARG.
struct SamplerDesc {
  Filter filter = Filter::MinMagMipLinear;
  TextureAddressMode addressU = TextureAddressMode::Clamp;
  TextureAddressMode addressV = TextureAddressMode::Clamp;
  TextureAddressMode addressW = TextureAddressMode::Clamp;
  float mipLODBias = 0;
  std::uint32_t maxAnisotropy = 1;
  ComparisonFunc comparisonFunc = ComparisonFunc::Never;
  float borderColor[4] = {1, 1, 1, 1};
  float minLOD = -FLT_MAX;
  float maxLOD = FLT_MAX;
};

// Pixels of the target; y grows downward, row 0 is the top of the target.
struct Viewport {
  float topLeftX = 0;
  float topLeftY = 0;
  float width = 0;
  float height = 0;
  float minDepth = 0;
  float maxDepth = 1;
};

// How fragments of one pixel reach rasterizer-ordered views in drawing
// order: inside a critical section of the shader (fragment interlock), or
// by drawing in batches of primitives that never share a pixel, with a
// barrier between batches; None when the device can do neither.
enum class OrderedViewPath { None, Interlock, SerialisedDraws };

// What the device guarantees beyond the base set.
struct FeatureOptions {
  // Fragments of one pixel reach rasterizer-ordered views in drawing order.
  bool rasterizerOrderedViews = false;
  OrderedViewPath orderedViewPath = OrderedViewPath::None;
  bool dualSourceBlend = false;
  bool wireframe = false;
};

}  // namespace Platform::Gpu
