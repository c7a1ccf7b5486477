#pragma once
// Internal: how each DXGI format of the layer is kept in Vulkan.
#include <cstdint>

#include "platform/gpu/types.h"
#include "platform/gpu/vk.h"

namespace Platform::Gpu {

struct FormatInfo {
  Format format;
  VkFormat vkFormat;          // what the image holds
  std::uint32_t texelBytes;   // bytes of one texel of the image
  VkComponentMapping swizzle; // how shaders read it
  std::uint32_t storageFormat;  // SPIR-V image format of a storage view; 0: none
  Format family;              // formats that copy into each other share it
  bool packed422;             // CPU side is packed 4:2:2, the image one texel per pixel
};

// Null for a format the layer does not know.
const FormatInfo* findFormat(Format format);

// Bytes of one row of width pixels as the CPU sees it.
std::uint32_t cpuRowBytes(const FormatInfo& info, std::uint32_t width);

// SPIR-V image formats the layer uses for storage images.
inline constexpr std::uint32_t kSpvRgba32f = 1;
inline constexpr std::uint32_t kSpvRgba16f = 2;
inline constexpr std::uint32_t kSpvR32f = 3;
inline constexpr std::uint32_t kSpvRgba8 = 4;
inline constexpr std::uint32_t kSpvRgba16 = 10;
inline constexpr std::uint32_t kSpvR8 = 15;
inline constexpr std::uint32_t kSpvRgba16Snorm = 16;

// The working-format or R32_FLOAT stand-in for a storage image the shader
// declares with this SPIR-V format: one channel or four, as it declares.
Format storageStandIn(std::uint32_t declared);

// Whether a SPIR-V image format needs the extended storage formats.
bool isExtendedStorageFormat(std::uint32_t storageFormat);

// Expands packed 4:2:2 rows (Y0 U Y1 V) to one (U, Y, V, 255) texel per
// pixel, and packs them back (chroma of the even pixel of each pair).
void expand422(const std::uint8_t* packed, std::uint8_t* texels, std::uint32_t width);
void pack422(const std::uint8_t* texels, std::uint8_t* packed, std::uint32_t width);

}  // namespace Platform::Gpu
