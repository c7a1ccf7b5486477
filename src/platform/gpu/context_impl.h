#pragma once
// Internal: the immediate context. Work goes into batches (a command buffer
// with its upload memory); a batch is submitted when a result is wanted or
// when it is full, and signals its serial on the core's timeline semaphore.
//
// Ordering: every image is in the general layout. Each command states what it
// reads and writes (prepare()); a global memory barrier goes in before a
// command that touches what an earlier command wrote, or writes what one
// read, since the last barrier. Buffers need none: the GPU reads snapshots
// of them taken when the command is recorded.
#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu/context.h"
#include "platform/gpu/core.h"
#include "platform/gpu/objects.h"

namespace Platform::Gpu {

class ContextImpl final : public Context {
 public:
  explicit ContextImpl(std::shared_ptr<Core> core);
  ~ContextImpl() override;
  HRESULT initialize();

  std::unique_lock<std::recursive_mutex> lock() override;
  void updateSubresource(Resource& destination, const Box* box, const void* data, std::uint32_t rowPitch,
                         std::uint32_t depthPitch) override;
  void copyResource(Resource& destination, Resource& source) override;
  void copySubresourceRegion(Resource& destination, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                             Resource& source, const Box* sourceBox) override;
  void clearRenderTargetView(RenderTargetView& view, const float rgba[4]) override;
  void clearUnorderedAccessViewFloat(UnorderedAccessView& view, const float values[4]) override;
  HRESULT map(Resource& resource, MapType type, MappedSubresource* mapped) override;
  void unmap(Resource& resource) override;
  void csSetShader(std::shared_ptr<ComputeShader> shader) override;
  void csSetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                            const std::shared_ptr<ShaderResourceView>* views) override;
  void csSetUnorderedAccessViews(std::uint32_t startSlot, std::uint32_t count,
                                 const std::shared_ptr<UnorderedAccessView>* views) override;
  void csSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count,
                            const std::shared_ptr<Buffer>* buffers) override;
  void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override;
  void flush() override;
  void finish() override;

  // Uploads rows of CPU data (rowPitch bytes apart, in the texture's CPU
  // layout) into a region of a device texture.
  void upload(TextureImpl& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
              const void* data, std::uint32_t rowPitch);
  // Builds the compute pipeline for the formats of the storage images
  // (one byte each, in binding order); null on failure.
  VkPipeline computePipeline(ComputeShaderImpl& shader, const std::string& storageFormats);

 private:
  struct Batch {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    std::uint64_t serial = 0;  // of its last recording
    std::vector<HostBlock> blocks;
    VkDeviceSize offset = 0;    // in blocks.back()
    VkDeviceSize uploaded = 0;  // bytes of upload memory used
    std::uint32_t count = 0;    // commands recorded
  };
  struct Slice {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    std::uint8_t* data = nullptr;
  };
  struct Use {
    Tracked* tracked;
    bool write;
    ImageAlloc* image;  // to move to the general layout before its first use
  };

  // The command buffer to record one command into, after submitting a full
  // batch; null when the device has stopped.
  VkCommandBuffer record(VkDeviceSize uploadBytes);
  bool allocate(VkDeviceSize size, VkDeviceSize alignment, Slice* slice);
  void prepare(std::initializer_list<Use> uses) { prepare(uses.begin(), uses.size()); }
  void prepare(const Use* uses, std::size_t count);
  void begin();
  void submit();
  void wait(std::uint64_t serial);
  std::uint64_t recordingSerial() const { return recording_ ? batches_[current_].serial : 0; }
  void releaseBlocks(Batch& batch);
  void fail(HRESULT hr);

  void copyTexture(TextureImpl& destination, std::uint32_t dx, std::uint32_t dy, TextureImpl& source,
                   std::uint32_t sx, std::uint32_t sy, std::uint32_t width, std::uint32_t height);
  void clearImage(ImageAlloc& image, const float values[4]);
  bool snapshot(BufferImpl* buffer, std::uint32_t declaredSize, VkDescriptorBufferInfo* info);
  ImageAlloc* dummy(Format format, VkImageUsageFlags usage);

  std::recursive_mutex mutex_;
  std::shared_ptr<Core> core_;
  std::array<Batch, 3> batches_;
  std::size_t current_ = 0;
  bool recording_ = false;
  std::uint64_t submitted_ = 0;  // serial of the last submitted batch
  std::uint64_t epoch_ = 1;      // barriers so far, plus one
  std::vector<HostBlock> freeBlocks_;

  std::shared_ptr<ComputeShaderImpl> csShader_;
  std::array<std::shared_ptr<ShaderResourceView>, kShaderResourceSlots> csResources_;
  std::array<std::shared_ptr<UnorderedAccessView>, kUnorderedAccessSlots> csUavs_;
  std::array<std::shared_ptr<Buffer>, kConstantBufferSlots> csConstants_;

  // 1 x 1 images read and written through unbound slots.
  std::vector<std::unique_ptr<ImageAlloc>> dummies_;
};

}  // namespace Platform::Gpu
