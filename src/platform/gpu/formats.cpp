#include "platform/gpu/formats.h"

namespace Platform::Gpu {
namespace {

constexpr VkComponentMapping kIdentity = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                          VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
constexpr VkComponentMapping kAlphaOnly = {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
                                           VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_R};
constexpr VkComponentMapping kOpaque = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                        VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_ONE};

constexpr FormatInfo kFormats[] = {
    {FORMAT_R16G16B16A16_FLOAT, VK_FORMAT_R16G16B16A16_SFLOAT, 8, kIdentity, kSpvRgba16f, 10, false},
    {FORMAT_R32G32B32A32_FLOAT, VK_FORMAT_R32G32B32A32_SFLOAT, 16, kIdentity, kSpvRgba32f, 2, false},
    {FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_UNORM, 8, kIdentity, kSpvRgba16, 10, false},
    {FORMAT_R16G16B16A16_SNORM, VK_FORMAT_R16G16B16A16_SNORM, 8, kIdentity, kSpvRgba16Snorm, 10, false},
    {FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, 4, kIdentity, kSpvRgba8, 28, false},
    {FORMAT_R32_FLOAT, VK_FORMAT_R32_SFLOAT, 4, kIdentity, kSpvR32f, 41, false},
    {FORMAT_A8_UNORM, VK_FORMAT_R8_UNORM, 1, kAlphaOnly, kSpvR8, 65, false},
    {FORMAT_G8R8_G8B8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, 4, kOpaque, 0, 69, true},
    {FORMAT_B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, 4, kIdentity, 0, 87, false},
    {FORMAT_B8G8R8X8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, 4, kOpaque, 0, 88, false},
};

}  // namespace

const FormatInfo* findFormat(Format format) {
  for (const auto& info : kFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

std::uint32_t cpuRowBytes(const FormatInfo& info, std::uint32_t width) {
  return info.packed422 ? (width + 1) / 2 * 4 : width * info.texelBytes;
}

Format storageStandIn(std::uint32_t declared) {
  // R32f, R16f, R16, R8, R16Snorm, R8Snorm and the one-channel integer formats
  constexpr std::uint32_t kSingleChannel[] = {3, 9, 14, 15, 19, 20, 24, 28, 29, 33, 38, 39, 40, 41};
  for (std::uint32_t format : kSingleChannel) {
    if (format == declared) return FORMAT_R32_FLOAT;
  }
  return FORMAT_R16G16B16A16_FLOAT;
}

bool isExtendedStorageFormat(std::uint32_t storageFormat) { return storageFormat > 5; }

void expand422(const std::uint8_t* packed, std::uint8_t* texels, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint8_t* pair = packed + x / 2 * 4;
    std::uint8_t* t = texels + x * 4;
    t[0] = pair[1];
    t[1] = pair[x % 2 * 2];
    t[2] = pair[3];
    t[3] = 255;
  }
}

void pack422(const std::uint8_t* texels, std::uint8_t* packed, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; x += 2) {
    const std::uint8_t* t = texels + x * 4;
    std::uint8_t* pair = packed + x / 2 * 4;
    pair[0] = t[1];
    pair[1] = t[0];
    pair[2] = x + 1 < width ? t[5] : t[1];
    pair[3] = t[2];
  }
}

}  // namespace Platform::Gpu
