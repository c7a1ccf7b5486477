#pragma once
// Internal: the Vulkan headers and the mapping of Vulkan results to HRESULTs.
#include <vulkan/vulkan.h>

#include "platform/gpu/types.h"

namespace Platform::Gpu {

// A Vulkan structure with its type set and every other member zero.
template <typename T>
T vkStruct(VkStructureType type) {
  T value{};
  value.sType = type;
  return value;
}

inline HRESULT hresultFromVk(VkResult result) {
  switch (result) {
    case VK_SUCCESS:
      return S_OK;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
    case VK_ERROR_FRAGMENTED_POOL:
    case VK_ERROR_FRAGMENTATION:
    case VK_ERROR_OUT_OF_POOL_MEMORY:
      return E_OUTOFMEMORY;
    case VK_ERROR_DEVICE_LOST:
      return DXGI_ERROR_DEVICE_REMOVED;
    case VK_ERROR_INCOMPATIBLE_DRIVER:
    case VK_ERROR_LAYER_NOT_PRESENT:
    case VK_ERROR_EXTENSION_NOT_PRESENT:
    case VK_ERROR_FEATURE_NOT_PRESENT:
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
      return DXGI_ERROR_UNSUPPORTED;
    default:
      return E_FAIL;
  }
}

}  // namespace Platform::Gpu
