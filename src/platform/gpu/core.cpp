// Instance, adapter choice and device creation.
#include <cstring>

#include "platform/gpu/core.h"

namespace Platform::Gpu {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

VKAPI_ATTR VkBool32 VKAPI_CALL onDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  auto* core = static_cast<Core*>(user);
  if (core->onValidationMessage && data && data->pMessage) core->onValidationMessage(data->pMessage);
  return VK_FALSE;
}

VkDebugUtilsMessengerCreateInfoEXT messengerInfo(Core* core) {
  auto info = vkStruct<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
  info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  // Not the performance advice: it asks for per-use layouts, and the layer
  // keeps every image in the general layout on purpose.
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  info.pfnUserCallback = onDebugMessage;
  info.pUserData = core;
  return info;
}

bool hasLayer(const char* name) {
  std::uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  for (const auto& layer : layers) {
    if (std::strcmp(layer.layerName, name) == 0) return true;
  }
  return false;
}

bool hasDeviceExtension(VkPhysicalDevice physical, const char* name) {
  std::uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> extensions(count);
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data());
  for (const auto& extension : extensions) {
    if (std::strcmp(extension.extensionName, name) == 0) return true;
  }
  return false;
}

// The feature structures the layer asks of a device, chained.
struct FeatureChain {
  VkPhysicalDeviceFeatures2 base = vkStruct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
  VkPhysicalDeviceVulkan12Features v12 =
      vkStruct<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
  VkPhysicalDeviceVulkan13Features v13 =
      vkStruct<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
  FeatureChain() {
    base.pNext = &v12;
    v12.pNext = &v13;
  }
  FeatureChain(const FeatureChain&) = delete;
  FeatureChain& operator=(const FeatureChain&) = delete;
  bool required() const {
    return v12.scalarBlockLayout && v12.timelineSemaphore && v13.synchronization2 && v13.dynamicRendering &&
           v13.maintenance4;
  }
};

// Lower is better: discrete, integrated, virtual, other, software.
int rank(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return 0;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return 1;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 4;
    default:
      return 3;
  }
}

}  // namespace

HRESULT Core::initialize(const DeviceOptions& options) {
  onValidationMessage = options.onValidationMessage;
  HRESULT hr = createInstance(options);
  if (succeeded(hr)) hr = chooseAdapter(options);
  if (succeeded(hr)) hr = createDevice();
  serialisedOrder = options.serialisedOrder;
  // Only a software device keeps its images in host memory, where the CPU
  // reaches them as fast as the device does.
  using RenderPath = DeviceOptions::RenderPath;
  hostRendering = succeeded(hr) && adapter.software && options.renderPath != RenderPath::Gpu;
  hostKernels = options.hostKernels;
  giveWay = options.giveWay;
  adapter.hostRendering = hostRendering;
  if (features.pixelInterlock && !options.serialisedOrder) {
    orderedViewPath = OrderedViewPath::Interlock;
  } else if (features.fragmentStores) {
    orderedViewPath = OrderedViewPath::SerialisedDraws;
  }
  return hr;
}

HRESULT Core::createInstance(const DeviceOptions& options) {
  auto app = vkStruct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
  app.pApplicationName = "tavren2";
  app.apiVersion = VK_API_VERSION_1_3;
  auto info = vkStruct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
  info.pApplicationInfo = &app;
  const char* extension = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
  const VkDebugUtilsMessengerCreateInfoEXT debugInfo = messengerInfo(this);
  if (options.validation) {
    if (!hasLayer(kValidationLayer)) return DXGI_ERROR_UNSUPPORTED;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &kValidationLayer;
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = &extension;
    info.pNext = &debugInfo;
  }
  VkResult result = vkCreateInstance(&info, nullptr, &instance);
  if (result != VK_SUCCESS) {
    instance = VK_NULL_HANDLE;
    return result == VK_ERROR_INCOMPATIBLE_DRIVER ? DXGI_ERROR_UNSUPPORTED : hresultFromVk(result);
  }
  if (options.validation) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
    if (!create) return DXGI_ERROR_UNSUPPORTED;
    result = create(instance, &debugInfo, nullptr, &messenger);
    if (result != VK_SUCCESS) return hresultFromVk(result);
  }
  return S_OK;
}

HRESULT Core::chooseAdapter(const DeviceOptions& options) {
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance, &count, nullptr);
  std::vector<VkPhysicalDevice> candidates(count);
  vkEnumeratePhysicalDevices(instance, &count, candidates.data());
  int best = 1000;
  for (VkPhysicalDevice candidate : candidates) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(candidate, &props);
    if (props.apiVersion < VK_API_VERSION_1_3) continue;
    if (options.adapter == DeviceOptions::Adapter::Software && props.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU) {
      continue;
    }
    if (!hasDeviceExtension(candidate, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME)) continue;
    FeatureChain features;
    vkGetPhysicalDeviceFeatures2(candidate, &features.base);
    if (!features.required()) continue;
    std::uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, families.data());
    std::uint32_t family = familyCount;
    for (std::uint32_t i = 0; i < familyCount; ++i) {
      const VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
      if ((families[i].queueFlags & wanted) == wanted) {
        family = i;
        break;
      }
    }
    if (family == familyCount || rank(props.deviceType) >= best) continue;
    best = rank(props.deviceType);
    physical = candidate;
    queueFamily = family;
    properties = props;
  }
  if (!physical) return DXGI_ERROR_UNSUPPORTED;
  vkGetPhysicalDeviceMemoryProperties(physical, &memoryProperties);
  adapter.name = properties.deviceName;
  adapter.software = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  auto driver = vkStruct<VkPhysicalDeviceDriverProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES);
  auto query = vkStruct<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
  query.pNext = &driver;
  vkGetPhysicalDeviceProperties2(physical, &query);
  features.truncatingHalfStores = driver.driverID == VK_DRIVER_ID_MESA_LLVMPIPE;
  return S_OK;
}

HRESULT Core::createDevice() {
  FeatureChain offered;
  vkGetPhysicalDeviceFeatures2(physical, &offered.base);
  FeatureChain wanted;
  wanted.v12.scalarBlockLayout = VK_TRUE;
  wanted.v12.timelineSemaphore = VK_TRUE;
  wanted.v13.synchronization2 = VK_TRUE;
  wanted.v13.dynamicRendering = VK_TRUE;
  wanted.v13.maintenance4 = VK_TRUE;
  // HLSL's discard compiles to a demote; every 1.3 device has it.
  wanted.v13.shaderDemoteToHelperInvocation = VK_TRUE;
  // Optional: what the drawing paths use when the device has it.
  VkPhysicalDeviceFeatures& f = wanted.base.features;
  f.shaderStorageImageExtendedFormats = offered.base.features.shaderStorageImageExtendedFormats;
  f.dualSrcBlend = offered.base.features.dualSrcBlend;
  f.independentBlend = offered.base.features.independentBlend;
  f.fragmentStoresAndAtomics = offered.base.features.fragmentStoresAndAtomics;
  f.fillModeNonSolid = offered.base.features.fillModeNonSolid;
  features.fillModeNonSolid = f.fillModeNonSolid;
  features.extendedStorageFormats = f.shaderStorageImageExtendedFormats;
  features.dualSourceBlend = f.dualSrcBlend;
  features.independentBlend = f.independentBlend;
  features.fragmentStores = f.fragmentStoresAndAtomics;

  const float priority = 1.0f;
  auto queueInfo = vkStruct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
  queueInfo.queueFamilyIndex = queueFamily;
  queueInfo.queueCount = 1;
  queueInfo.pQueuePriorities = &priority;
  std::vector<const char*> extensions{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
  // Rasterizer-ordered views: only a device that orders the fragments of a
  // pixel can keep that promise.
  auto interlock = vkStruct<VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT>(
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADER_INTERLOCK_FEATURES_EXT);
  if (hasDeviceExtension(physical, VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME)) {
    auto query = vkStruct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    auto offeredInterlock = interlock;
    query.pNext = &offeredInterlock;
    vkGetPhysicalDeviceFeatures2(physical, &query);
    if (offeredInterlock.fragmentShaderPixelInterlock) {
      interlock.fragmentShaderPixelInterlock = VK_TRUE;
      wanted.v13.pNext = &interlock;
      extensions.push_back(VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME);
      features.pixelInterlock = true;
    }
  }
  auto info = vkStruct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
  info.pNext = &wanted.base;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queueInfo;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  VkResult result = vkCreateDevice(physical, &info, nullptr, &device);
  if (result != VK_SUCCESS) {
    device = VK_NULL_HANDLE;
    return hresultFromVk(result);
  }
  vkGetDeviceQueue(device, queueFamily, 0, &queue);
  cmdPushDescriptorSet =
      reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(vkGetDeviceProcAddr(device, "vkCmdPushDescriptorSetKHR"));
  if (!cmdPushDescriptorSet) return DXGI_ERROR_UNSUPPORTED;

  auto timelineType = vkStruct<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
  timelineType.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  auto semaphoreInfo = vkStruct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
  semaphoreInfo.pNext = &timelineType;
  result = vkCreateSemaphore(device, &semaphoreInfo, nullptr, &timeline);
  if (result != VK_SUCCESS) return hresultFromVk(result);

  // What an unbound sampler slot reads with: linear filtering, clamped.
  auto samplerInfo = vkStruct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
  samplerInfo.magFilter = VK_FILTER_LINEAR;
  samplerInfo.minFilter = VK_FILTER_LINEAR;
  samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  samplerInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  samplerInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  samplerInfo.maxLod = VK_LOD_CLAMP_NONE;
  result = vkCreateSampler(device, &samplerInfo, nullptr, &defaultSampler);
  return hresultFromVk(result);
}

std::uint64_t Core::completedSerial() {
  std::uint64_t value = 0;
  if (vkGetSemaphoreCounterValue(device, timeline, &value) != VK_SUCCESS) return 0;
  return value;
}

Core::~Core() {
  if (device) {
    vkDeviceWaitIdle(device);
    collectGarbage(~std::uint64_t{0});
    for (auto& image : images_) destroyImage(*image);
    for (auto& staging : stagings_) destroyHostBlock(staging->block);
    if (defaultSampler) vkDestroySampler(device, defaultSampler, nullptr);
    if (timeline) vkDestroySemaphore(device, timeline, nullptr);
    vkDestroyDevice(device, nullptr);
  }
  if (messenger) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance) vkDestroyInstance(instance, nullptr);
}

}  // namespace Platform::Gpu
