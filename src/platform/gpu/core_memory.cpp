// Memory, images, staging blocks, their reuse and their deferred destruction.
#include "platform/gpu/core.h"

#include <algorithm>

#include "platform/os/memory.h"

namespace Platform::Gpu {
namespace {

// Released images and staging blocks kept for reuse, at most this many
// bytes. Where the CPU renders (kHostRecycleBudget), images are pages of
// main memory that a frame fills anew: every layer's images live until
// the frame is drawn, and those not kept come back as fresh pages the
// next frame faults in.
constexpr VkDeviceSize kRecycleBudget = 256ull << 20;
// Of those, images never taken back: a frame's sizes recur from the next
// frame on, while a widening chain's never do and would otherwise fill the
// whole budget with images nothing asks for again.
constexpr VkDeviceSize kNeverReusedBudget = 256ull << 20;
// Sizes remembered as asked for and not found: a frame's widening chains
// ask for a few hundred.
constexpr std::size_t kMissedSizes = 4096;
constexpr std::uint32_t kStagingPitchAlignment = 256;

}  // namespace

bool Core::isHostMemory(std::uint32_t typeIndex) const {
  if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ||
      properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU) {
    return true;
  }
  return !(memoryProperties.memoryTypes[typeIndex].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
}

void Core::setMemoryCharge(MemoryCharge charge) {
  std::lock_guard<std::mutex> lock(chargeMutex_);
  charge_ = std::move(charge);
}

bool Core::chargeHost(std::uint64_t bytes, MemoryShare* share) {
  MemoryCharge charge;
  {
    std::lock_guard<std::mutex> lock(chargeMutex_);
    charge = charge_;
  }
  if (!charge) return true;
  *share = charge(bytes);
  return *share != nullptr;
}

HRESULT Core::tryAllocate(const VkMemoryAllocateInfo& info, bool charged, Memory* memory) {
  MemoryShare share;
  if (charged && !chargeHost(info.allocationSize, &share)) return E_OUTOFMEMORY;
  const bool inHeap = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  // What the heap holds free goes back before the process grows past its bound.
  if (inHeap) Platform::noteBlockToTake(info.allocationSize);
  VkDeviceMemory allocated = VK_NULL_HANDLE;
  if (vkAllocateMemory(device, &info, nullptr, &allocated) != VK_SUCCESS) return E_OUTOFMEMORY;
  memoryInUse_.fetch_add(info.allocationSize, std::memory_order_relaxed);
  *memory = Memory{allocated, info.allocationSize, std::move(share), inHeap};
  return S_OK;
}

HRESULT Core::allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                       VkMemoryPropertyFlags preferred, bool mayWait, Memory* memory) {
  std::uint32_t chosen = VK_MAX_MEMORY_TYPES;
  for (std::uint32_t i = 0; i < memoryProperties.memoryTypeCount; ++i) {
    const VkMemoryPropertyFlags flags = memoryProperties.memoryTypes[i].propertyFlags;
    if (!(requirements.memoryTypeBits & (1u << i)) || (flags & required) != required) continue;
    if (chosen == VK_MAX_MEMORY_TYPES) chosen = i;
    if ((flags & preferred) == preferred) {
      chosen = i;
      break;
    }
  }
  if (chosen == VK_MAX_MEMORY_TYPES) return E_OUTOFMEMORY;
  auto info = vkStruct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  info.allocationSize = requirements.size;
  info.memoryTypeIndex = chosen;
  const bool charged = isHostMemory(chosen);
  // What the device has finished with goes before anything new is taken.
  collectGarbage(completedSerial());
  // Released memory that the device still uses is held no longer than
  // what is kept for reuse: passes recorded far ahead of the device would
  // otherwise keep every image they made until it caught up.
  if (mayWait && waitForDevice && awaitingBytes_.load(std::memory_order_relaxed) > recycleBudget()) {
    waitForDevice();
    collectGarbage(completedSerial());
  }
  // Near the bound, what is kept for reuse goes before anything new is taken.
  if (Platform::memoryIsShort()) {
    std::unique_lock<std::mutex> lock(recycleMutex_);
    trimRecycled(lock, 0);
  }
  if (succeeded(tryAllocate(info, charged, memory))) return S_OK;
  reclaimMemory(mayWait);
  return tryAllocate(info, charged, memory);
}

void Core::freeMemory(Memory& memory) {
  if (memory.memory) {
    if (memory.hugePages) Platform::withdrawHugePages(memory.mapped, memory.bytes);
    // What the budget no longer counts leaves the process too.
    if (memory.inHeap) Platform::noteFreedBlock(memory.mapped, memory.bytes);
    vkFreeMemory(device, memory.memory, nullptr);
    memoryInUse_.fetch_sub(memory.bytes, std::memory_order_relaxed);
  }
  memory = Memory{};
}

void Core::reclaimMemory(bool wait) {
  // The waiting work first: what it held comes back to the pool.
  if (wait && waitForDevice) waitForDevice();
  {
    std::unique_lock<std::mutex> lock(recycleMutex_);
    trimRecycled(lock, 0);
  }
  collectGarbage(completedSerial());
}

HRESULT Core::createHostBlock(VkDeviceSize size, HostBlock* block, bool mayWait) {
  *block = HostBlock{};
  auto info = vkStruct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
               VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vkCreateBuffer(device, &info, nullptr, &block->buffer) != VK_SUCCESS) {
    block->buffer = VK_NULL_HANDLE;
    return E_OUTOFMEMORY;
  }
  VkMemoryRequirements requirements;
  vkGetBufferMemoryRequirements(device, block->buffer, &requirements);
  HRESULT hr = allocate(requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                        VK_MEMORY_PROPERTY_HOST_CACHED_BIT, mayWait, &block->memory);
  void* data = nullptr;
  if (succeeded(hr) && (vkBindBufferMemory(device, block->buffer, block->memory.memory, 0) != VK_SUCCESS ||
                        vkMapMemory(device, block->memory.memory, 0, VK_WHOLE_SIZE, 0, &data) != VK_SUCCESS)) {
    hr = E_OUTOFMEMORY;
  }
  if (failed(hr)) {
    destroyHostBlock(*block);
    return hr;
  }
  block->data = static_cast<std::uint8_t*>(data);
  block->memory.mapped = block->data;
  block->size = size;
  return S_OK;
}

void Core::destroyHostBlock(HostBlock& block) {
  if (block.buffer) vkDestroyBuffer(device, block.buffer, nullptr);
  freeMemory(block.memory);
  block = HostBlock{};
}

bool Core::hostImageFits(const FormatInfo& format, std::uint32_t width, std::uint32_t height,
                         VkImageUsageFlags usage) {
  if (!hostRendering) return false;
  VkImageFormatProperties limits;
  if (vkGetPhysicalDeviceImageFormatProperties(physical, format.vkFormat, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_LINEAR,
                                               usage, 0, &limits) != VK_SUCCESS) {
    return false;
  }
  return width <= limits.maxExtent.width && height <= limits.maxExtent.height;
}

HRESULT Core::bindImageMemory(ImageAlloc& image, bool host) {
  VkMemoryRequirements requirements;
  vkGetImageMemoryRequirements(device, image.image, &requirements);
  // A host image is read and written by the CPU's kernels: cached memory.
  const VkMemoryPropertyFlags required =
      host ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT : 0;
  const VkMemoryPropertyFlags preferred =
      host ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  HRESULT hr = allocate(requirements, required, preferred, true, &image.memory);
  if (succeeded(hr) && vkBindImageMemory(device, image.image, image.memory.memory, 0) != VK_SUCCESS) {
    hr = E_OUTOFMEMORY;
  }
  if (failed(hr) || !host) return hr;
  void* data = nullptr;
  if (vkMapMemory(device, image.memory.memory, 0, VK_WHOLE_SIZE, 0, &data) != VK_SUCCESS) return E_OUTOFMEMORY;
  // Passes read and write it whole at every frame while it lives; it asks
  // for none once its memory goes back to the heap.
  image.memory.mapped = static_cast<std::uint8_t*>(data);
  if (image.memory.inHeap) {
    image.memory.hugePages = true;
    Platform::adviseHugePages(data, image.memory.bytes);
  }
  const VkImageSubresource color{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
  VkSubresourceLayout layout;
  vkGetImageSubresourceLayout(device, image.image, &color, &layout);
  image.host = static_cast<std::uint8_t*>(data) + layout.offset;
  image.hostPitch = static_cast<std::uint32_t>(layout.rowPitch);
  return S_OK;
}

HRESULT Core::createImage(const FormatInfo& format, std::uint32_t width, std::uint32_t height,
                          VkImageUsageFlags usage, std::unique_ptr<ImageAlloc>* created) {
  auto image = std::make_unique<ImageAlloc>();
  image->format = &format;
  image->width = width;
  image->height = height;
  image->usage = usage;
  const bool host = hostImageFits(format, width, height, usage);
  auto info = vkStruct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format.vkFormat;
  info.extent = {width, height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = host ? VK_IMAGE_TILING_LINEAR : VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // A host image's contents may be written by the CPU before the GPU first
  // uses it; its move to the general layout must keep them.
  info.initialLayout = host ? VK_IMAGE_LAYOUT_PREINITIALIZED : VK_IMAGE_LAYOUT_UNDEFINED;
  VkResult result = vkCreateImage(device, &info, nullptr, &image->image);
  if (result != VK_SUCCESS) {
    image->image = VK_NULL_HANDLE;
    return hresultFromVk(result);
  }
  HRESULT hr = bindImageMemory(*image, host);

  // One view for each use, each limited to that use.
  struct ViewKind {
    VkImageUsageFlagBits usage;
    VkImageView* view;
    bool swizzled;
  };
  const ViewKind kinds[] = {{VK_IMAGE_USAGE_SAMPLED_BIT, &image->sampledView, true},
                            {VK_IMAGE_USAGE_STORAGE_BIT, &image->storageView, false},
                            {VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, &image->attachmentView, false}};
  for (const ViewKind& kind : kinds) {
    if (failed(hr) || !(usage & kind.usage)) continue;
    auto viewUsage = vkStruct<VkImageViewUsageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO);
    viewUsage.usage = kind.usage;
    auto viewInfo = vkStruct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    viewInfo.pNext = &viewUsage;
    viewInfo.image = image->image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format.vkFormat;
    if (kind.swizzled) viewInfo.components = format.swizzle;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    result = vkCreateImageView(device, &viewInfo, nullptr, kind.view);
    if (result != VK_SUCCESS) {
      *kind.view = VK_NULL_HANDLE;
      hr = hresultFromVk(result);
    }
  }
  if (failed(hr)) {
    destroyImage(*image);
    return hr;
  }
  *created = std::move(image);
  return S_OK;
}

void Core::destroyImage(ImageAlloc& image) {
  for (VkImageView view : {image.sampledView, image.storageView, image.attachmentView}) {
    if (view) vkDestroyImageView(device, view, nullptr);
  }
  if (image.image) vkDestroyImage(device, image.image, nullptr);
  freeMemory(image.memory);
}

HRESULT Core::createStaging(const FormatInfo& format, std::uint32_t width, std::uint32_t height,
                            std::unique_ptr<StagingAlloc>* result) {
  const std::uint32_t rowBytes = width * format.texelBytes;
  const std::uint32_t pitch = (rowBytes + kStagingPitchAlignment - 1) / kStagingPitchAlignment * kStagingPitchAlignment;
  auto staging = takeStaging(pitch, width, height);
  if (!staging) {
    staging = std::make_unique<StagingAlloc>();
    const HRESULT hr = createHostBlock(VkDeviceSize{pitch} * height, &staging->block);
    if (failed(hr)) return hr;
    staging->rowPitch = pitch;
    staging->width = width;
    staging->height = height;
  }
  *result = std::move(staging);
  return S_OK;
}

std::unique_ptr<ImageAlloc> Core::takeImage(const FormatInfo& format, std::uint32_t width, std::uint32_t height,
                                            VkImageUsageFlags usage) {
  std::lock_guard<std::mutex> lock(recycleMutex_);
  for (auto it = images_.begin(); it != images_.end(); ++it) {
    ImageAlloc& image = **it;
    if (image.format == &format && image.width == width && image.height == height && image.usage == usage) {
      auto taken = std::move(*it);
      images_.erase(it);
      recycledBytes_ -= taken->memory.bytes;
      if (!taken->reused) neverReusedBytes_ -= taken->memory.bytes;
      taken->reused = true;
      return taken;
    }
  }
  noteMissedSize(format, width, height, usage);
  return nullptr;
}

void Core::noteMissedSize(const FormatInfo& format, std::uint32_t width, std::uint32_t height,
                          VkImageUsageFlags usage) {
  for (MissedSize& missed : missedSizes_) {
    if (missed.format == &format && missed.width == width && missed.height == height && missed.usage == usage) {
      missed.recurs = true;
      return;
    }
  }
  missedSizes_.push_back({&format, width, height, usage, false});
  if (missedSizes_.size() > kMissedSizes) missedSizes_.pop_front();
}

VkDeviceSize Core::recycleBudget() const {
  // Near the process's bound, released memory goes back rather than wait.
  if (Platform::memoryIsShort()) return 0;
  return hostRendering ? kHostRecycleBudget : kRecycleBudget;
}

void Core::recycleImage(std::unique_ptr<ImageAlloc> image) {
  std::unique_lock<std::mutex> lock(recycleMutex_);
  // A size asked for again after it was not kept recurs, whatever filled
  // the share first: kept, a steady frame takes it back from the next on.
  if (!image->reused) {
    image->reused = std::any_of(missedSizes_.begin(), missedSizes_.end(), [&](const MissedSize& missed) {
      return missed.recurs && missed.format == image->format && missed.width == image->width &&
             missed.height == image->height && missed.usage == image->usage;
    });
  }
  recycledBytes_ += image->memory.bytes;
  if (!image->reused) neverReusedBytes_ += image->memory.bytes;
  images_.push_back(std::move(image));
  // Past their share, a new size is not kept: the first of a frame's new
  // sizes are, and the next frame takes them back, so each frame keeps
  // more of its sizes; dropping the oldest instead would drop the sizes a
  // frame asks for first, and no frame would ever take one back.
  if (!images_.back()->reused && neverReusedBytes_ > std::min(recycleBudget(), kNeverReusedBudget))
    dropRecycledImage(std::prev(images_.end()));
  trimRecycled(lock, recycleBudget());
}

std::unique_ptr<StagingAlloc> Core::takeStaging(std::uint32_t rowPitch, std::uint32_t width, std::uint32_t height) {
  std::lock_guard<std::mutex> lock(recycleMutex_);
  for (auto it = stagings_.begin(); it != stagings_.end(); ++it) {
    StagingAlloc& staging = **it;
    if (staging.rowPitch == rowPitch && staging.width == width && staging.height == height) {
      auto taken = std::move(*it);
      stagings_.erase(it);
      recycledBytes_ -= taken->block.size;
      return taken;
    }
  }
  return nullptr;
}

void Core::recycleStaging(std::unique_ptr<StagingAlloc> staging) {
  std::unique_lock<std::mutex> lock(recycleMutex_);
  recycledBytes_ += staging->block.size;
  stagings_.push_back(std::move(staging));
  trimRecycled(lock, recycleBudget());
}

void Core::dropRecycledImage(std::deque<std::unique_ptr<ImageAlloc>>::iterator it) {
  std::shared_ptr<ImageAlloc> image(std::move(*it));
  images_.erase(it);
  recycledBytes_ -= image->memory.bytes;
  if (!image->reused) neverReusedBytes_ -= image->memory.bytes;
  destroyAwaited(image->lastUse, image->memory.bytes, [this, image] { destroyImage(*image); });
}

void Core::trimRecycled(std::unique_lock<std::mutex>&, VkDeviceSize budget) {
  while (recycledBytes_ > budget && !(images_.empty() && stagings_.empty())) {
    if (!images_.empty()) {
      dropRecycledImage(images_.begin());
    } else {
      std::shared_ptr<StagingAlloc> staging(std::move(stagings_.front()));
      stagings_.pop_front();
      recycledBytes_ -= staging->block.size;
      destroyAwaited(staging->lastUse, staging->block.size, [this, staging] { destroyHostBlock(staging->block); });
    }
  }
}

void Core::destroyLater(std::uint64_t serial, std::function<void()> destroy) {
  if (serial <= completedSerial()) {
    destroy();
    return;
  }
  std::lock_guard<std::mutex> lock(garbageMutex_);
  garbage_.emplace_back(serial, std::move(destroy));
}

void Core::destroyAwaited(std::uint64_t serial, VkDeviceSize bytes, std::function<void()> destroy) {
  awaitingBytes_.fetch_add(bytes, std::memory_order_relaxed);
  destroyLater(serial, [this, bytes, destroy = std::move(destroy)] {
    destroy();
    awaitingBytes_.fetch_sub(bytes, std::memory_order_relaxed);
  });
}

void Core::collectGarbage(std::uint64_t completed) {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lock(garbageMutex_);
    for (auto it = garbage_.begin(); it != garbage_.end();) {
      if (it->first <= completed) {
        due.push_back(std::move(it->second));
        it = garbage_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& destroy : due) destroy();
}

std::uint32_t Core::formatSupport(const FormatInfo& format) const {
  VkFormatProperties props;
  vkGetPhysicalDeviceFormatProperties(physical, format.vkFormat, &props);
  const VkFormatFeatureFlags f = props.optimalTilingFeatures;
  auto has = [f](VkFormatFeatureFlags bits) { return (f & bits) == bits; };
  std::uint32_t support = FORMAT_SUPPORT_CPU_LOCKABLE;
  if (has(VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_TRANSFER_SRC_BIT |
          VK_FORMAT_FEATURE_TRANSFER_DST_BIT) &&
      properties.limits.maxImageDimension2D >= kMaxTextureSide) {
    support |= FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_SHADER_LOAD;
    if (has(VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)) support |= FORMAT_SUPPORT_SHADER_SAMPLE;
  }
  if (format.packed422 || !(support & FORMAT_SUPPORT_TEXTURE2D)) return support;
  if (has(VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) support |= FORMAT_SUPPORT_RENDER_TARGET;
  if (has(VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT)) support |= FORMAT_SUPPORT_BLENDABLE;
  if (has(VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) && format.storageFormat != 0 &&
      (features.extendedStorageFormats || !isExtendedStorageFormat(format.storageFormat))) {
    support |= FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW;
  }
  return support;
}

}  // namespace Platform::Gpu
