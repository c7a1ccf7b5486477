#pragma once
// Internal: the Vulkan device and what every object of the layer shares with
// it. Objects hold the Core through a shared_ptr, so it outlives them all.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/formats.h"
#include "platform/gpu/host.h"
#include "platform/gpu/vk.h"

namespace Platform::Gpu {

// Released host images (the CPU path's) kept for reuse, at most this many
// bytes; draws that wait on a frame hold at most as much, so that their
// images all come back as pages the next frame reuses.
inline constexpr VkDeviceSize kHostRecycleBudget = 1024ull << 20;

// Device memory with what it costs: its bytes, and the share of the
// owner's budget that host memory holds (Device::setMemoryCharge).
struct Memory {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize bytes = 0;
  MemoryShare share;
  bool inHeap = false;  // a block of the process's heap (a software device's)
  std::uint8_t* mapped = nullptr;  // where a heap block is mapped
  bool hugePages = false;          // the block asks for them
};

// Host-visible memory behind one VkBuffer, mapped for its whole life.
struct HostBlock {
  VkBuffer buffer = VK_NULL_HANDLE;
  Memory memory;
  std::uint8_t* data = nullptr;
  VkDeviceSize size = 0;
};

// What the context knows of an image or a staging block to order the GPU's
// accesses: the barrier epochs of its last read and write (changed only under
// the context lock) and the batch that last used it.
struct Tracked {
  std::uint64_t readEpoch = 0;
  std::uint64_t writeEpoch = 0;
  std::atomic<std::uint64_t> lastUse{0};
};

// A device image in the general layout with the views its usage allows.
struct ImageAlloc : Tracked {
  VkImage image = VK_NULL_HANDLE;
  Memory memory;
  VkImageView sampledView = VK_NULL_HANDLE;
  VkImageView storageView = VK_NULL_HANDLE;
  VkImageView attachmentView = VK_NULL_HANDLE;
  const FormatInfo* format = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  VkImageUsageFlags usage = 0;
  bool ready = false;  // moved to the general layout
  // Its size recurs: it was taken back from the released ones, or made
  // after its size was asked for and not found before.
  bool reused = false;
  // Host images (linear, mapped for their life): their first texel and
  // the bytes between rows; null for images the CPU cannot reach.
  std::uint8_t* host = nullptr;
  std::uint32_t hostPitch = 0;
};

// The CPU-side image of a staging texture: rows of rowPitch bytes, texels as
// the device image holds them.
struct StagingAlloc : Tracked {
  HostBlock block;
  std::uint32_t rowPitch = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class Core {
 public:
  Core() = default;
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Instance, adapter and device; DXGI_ERROR_UNSUPPORTED without one fit.
  HRESULT initialize(const DeviceOptions& options);

  // Host blocks for the context's own uploads are made while it records,
  // when it cannot wait for the device (mayWait false).
  HRESULT createHostBlock(VkDeviceSize size, HostBlock* block, bool mayWait = true);
  void destroyHostBlock(HostBlock& block);
  HRESULT createImage(const FormatInfo& format, std::uint32_t width, std::uint32_t height, VkImageUsageFlags usage,
                      std::unique_ptr<ImageAlloc>* image);
  HRESULT createStaging(const FormatInfo& format, std::uint32_t width, std::uint32_t height,
                        std::unique_ptr<StagingAlloc>* staging);

  // Released images and staging blocks wait here for a new texture of the
  // same shape; the context orders the new owner's work after the old one's.
  std::unique_ptr<ImageAlloc> takeImage(const FormatInfo& format, std::uint32_t width, std::uint32_t height,
                                        VkImageUsageFlags usage);
  void recycleImage(std::unique_ptr<ImageAlloc> image);
  std::unique_ptr<StagingAlloc> takeStaging(std::uint32_t rowPitch, std::uint32_t width, std::uint32_t height);
  void recycleStaging(std::unique_ptr<StagingAlloc> staging);

  // Destroys once the batch `serial` has completed on the GPU: at once
  // when it has.
  void destroyLater(std::uint64_t serial, std::function<void()> destroy);
  // Runs what is due; called by the context as batches complete, and
  // before memory is allocated.
  void collectGarbage(std::uint64_t completed);

  // Memory (device.h): the charge for host memory, the bytes allocated and
  // not yet freed, and the return of what is held idle: the released
  // objects kept for reuse and what the device has finished with; with
  // wait, after the device has finished all the work given to it (through
  // waitForDevice, which the device sets: the context runs what waits and
  // finishes).
  void setMemoryCharge(MemoryCharge charge);
  // Charges host memory of so many bytes (none without a charge); false
  // when the charge is refused.
  bool chargeHost(std::uint64_t bytes, MemoryShare* share);
  std::uint64_t memoryInUse() const { return memoryInUse_.load(std::memory_order_relaxed); }
  void reclaimMemory(bool wait);
  std::function<void()> waitForDevice;

  std::uint64_t completedSerial();

  // FORMAT_SUPPORT_* bits: what the device does with the format.
  std::uint32_t formatSupport(const FormatInfo& format) const;

  // Host rendering: images in linear, mapped host memory where the device
  // can use them so, and the kernels that run shaders on the CPU.
  bool hostRendering = false;
  HostKernelLookup hostKernels = nullptr;
  std::atomic<bool> hostKernelsEnabled{true};
  // The flag of the work on the calling thread (give_way.h).
  GiveWayLookup giveWay = nullptr;

  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queueFamily = 0;
  VkPhysicalDeviceProperties properties{};
  VkPhysicalDeviceMemoryProperties memoryProperties{};
  struct {
    bool extendedStorageFormats = false;
    bool dualSourceBlend = false;
    bool independentBlend = false;
    bool fragmentStores = false;
    bool fillModeNonSolid = false;
    bool pixelInterlock = false;  // fragments of a pixel in order
    // Stores to half-float images round toward zero (lavapipe, measured):
    // pipelines round what they store to the nearest half first.
    bool truncatingHalfStores = false;
  } features;
  OrderedViewPath orderedViewPath = OrderedViewPath::None;
  std::atomic<bool> serialisedOrder{false};  // every primitive a batch of its own (tests)
  std::atomic<std::uint64_t> nextId{1};  // of shaders and layouts
  PFN_vkCmdPushDescriptorSetKHR cmdPushDescriptorSet = nullptr;
  VkSemaphore timeline = VK_NULL_HANDLE;  // batch n signals n
  VkSampler defaultSampler = VK_NULL_HANDLE;
  AdapterInfo adapter;
  std::function<void(const std::string&)> onValidationMessage;
  std::atomic<HRESULT> removed{S_OK};

 private:
  HRESULT createInstance(const DeviceOptions& options);
  HRESULT chooseAdapter(const DeviceOptions& options);
  HRESULT createDevice();
  // Memory of a type with the required flags (the preferred ones when
  // there is such a type). Over the bound (the charge refused, or the
  // device has no more) it first gives back what is held idle, waiting for
  // the device when it may, and tries once more. When it may wait, it
  // first waits for the device while released memory the device still
  // uses passes the recycle budget.
  HRESULT allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                   VkMemoryPropertyFlags preferred, bool mayWait, Memory* memory);
  // One try: the charge, then the device's memory.
  HRESULT tryAllocate(const VkMemoryAllocateInfo& info, bool charged, Memory* memory);
  void freeMemory(Memory& memory);
  // Whether memory of the type is host memory: all of a software or
  // integrated device's, else what is not local to the device.
  bool isHostMemory(std::uint32_t typeIndex) const;
  void destroyImage(ImageAlloc& image);
  // Whether an image of the format and usage can be linear and mapped.
  bool hostImageFits(const FormatInfo& format, std::uint32_t width, std::uint32_t height, VkImageUsageFlags usage);
  HRESULT bindImageMemory(ImageAlloc& image, bool host);
  // Drops the oldest released objects beyond the budget (all: budget 0).
  void trimRecycled(std::unique_lock<std::mutex>& lock, VkDeviceSize budget);
  void dropRecycledImage(std::deque<std::unique_ptr<ImageAlloc>>::iterator it);
  // What released objects kept for reuse may take: kHostRecycleBudget
  // where the CPU renders.
  VkDeviceSize recycleBudget() const;
  // destroyLater for memory of so many bytes, counted while it waits.
  void destroyAwaited(std::uint64_t serial, VkDeviceSize bytes, std::function<void()> destroy);

  std::mutex garbageMutex_;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> garbage_;
  std::mutex recycleMutex_;
  std::deque<std::unique_ptr<ImageAlloc>> images_;
  std::deque<std::unique_ptr<StagingAlloc>> stagings_;
  VkDeviceSize recycledBytes_ = 0;
  VkDeviceSize neverReusedBytes_ = 0;  // of images_, those of sizes not known to recur
  // Sizes asked for and not found among the released images, the latest
  // last, each marked once asked for again: then it recurs.
  struct MissedSize {
    const FormatInfo* format;
    std::uint32_t width, height;
    VkImageUsageFlags usage;
    bool recurs;
  };
  std::deque<MissedSize> missedSizes_;
  // Notes a size not found; one noted before recurs.
  void noteMissedSize(const FormatInfo& format, std::uint32_t width, std::uint32_t height, VkImageUsageFlags usage);
  std::atomic<VkDeviceSize> awaitingBytes_{0};  // released, waiting for the device
  std::mutex chargeMutex_;
  MemoryCharge charge_;
  std::atomic<std::uint64_t> memoryInUse_{0};
};

}  // namespace Platform::Gpu
