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
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gpu/context.h"
#include "platform/gpu/core.h"
#include "platform/gpu/objects.h"

namespace Platform::Gpu {

// A host image's rows as kernels read them.
inline HostImage hostView(const ImageAlloc& image) {
  return {image.host, image.hostPitch, image.width, image.height, image.format->format};
}

// Binding helpers of the stages.
template <typename T, std::size_t N>
inline void bind(std::array<std::shared_ptr<T>, N>& slots, std::uint32_t start, std::uint32_t count,
          const std::shared_ptr<T>* objects) {
  for (std::uint32_t i = 0; i < count && start + i < N; ++i) slots[start + i] = objects ? objects[i] : nullptr;
}

inline ImageAlloc* imageOf(const std::shared_ptr<UnorderedAccessView>& view) {
  return view ? &static_cast<ViewImpl<UnorderedAccessView>&>(*view).image() : nullptr;
}

inline ImageAlloc* imageOf(const std::shared_ptr<ShaderResourceView>& view) {
  return view ? &static_cast<ViewImpl<ShaderResourceView>&>(*view).image() : nullptr;
}

inline ImageAlloc* imageOf(const std::shared_ptr<RenderTargetView>& view) {
  return view ? &static_cast<ViewImpl<RenderTargetView>&>(*view).image() : nullptr;
}

class ContextImpl final : public Context {
 public:
  explicit ContextImpl(std::shared_ptr<Core> core);
  ~ContextImpl() override;
  HRESULT initialize();

  std::unique_lock<std::recursive_mutex> lock() override;
  void updateSubresource(Resource& destination, const Box* box, const void* data, std::uint32_t rowPitch,
                         std::uint32_t depthPitch) override;
  HRESULT writeTexture(Texture2D& destination, const Box* box, const void* data, std::uint32_t rowPitch) override;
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
  void csSetSamplers(std::uint32_t startSlot, std::uint32_t count,
                     const std::shared_ptr<SamplerState>* samplers) override;

  void iaSetInputLayout(std::shared_ptr<InputLayout> layout) override;
  void iaSetPrimitiveTopology(PrimitiveTopology topology) override;
  void iaSetVertexBuffers(std::uint32_t startSlot, std::uint32_t count, const std::shared_ptr<Buffer>* buffers,
                          const std::uint32_t* strides, const std::uint32_t* offsets) override;
  void vsSetShader(std::shared_ptr<VertexShader> shader) override;
  void vsSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count,
                            const std::shared_ptr<Buffer>* buffers) override;
  void psSetShader(std::shared_ptr<PixelShader> shader) override;
  void psSetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                            const std::shared_ptr<ShaderResourceView>* views) override;
  void psSetSamplers(std::uint32_t startSlot, std::uint32_t count,
                     const std::shared_ptr<SamplerState>* samplers) override;
  void psSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count,
                            const std::shared_ptr<Buffer>* buffers) override;
  void rsSetState(std::shared_ptr<RasterizerState> state) override;
  void rsSetViewports(std::uint32_t count, const Viewport* viewports) override;
  void omSetRenderTargets(std::uint32_t count, const std::shared_ptr<RenderTargetView>* views) override;
  void omSetRenderTargetsAndUnorderedAccessViews(std::uint32_t count, const std::shared_ptr<RenderTargetView>* views,
                                                 std::uint32_t uavStartSlot, std::uint32_t uavCount,
                                                 const std::shared_ptr<UnorderedAccessView>* uavs) override;
  void omSetBlendState(std::shared_ptr<BlendState> state, const float blendFactor[4],
                       std::uint32_t sampleMask) override;
  void draw(std::uint32_t vertexCount, std::uint32_t start) override;
  void setOrderedBatches(const std::uint32_t* firstPrimitives, std::uint32_t count) override;
  void omGetRenderTargets(std::uint32_t count, std::shared_ptr<RenderTargetView>* views) override;
  void omGetUnorderedAccessViews(std::uint32_t startSlot, std::uint32_t count,
                                 std::shared_ptr<UnorderedAccessView>* views) override;
  void psGetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                            std::shared_ptr<ShaderResourceView>* views) override;
  void flush() override;
  void finish() override;
  // Runs the host draws that wait, so that the images they keep alive (of
  // owners that let go of them) can be freed, finishes, and frees the
  // upload memory kept for reuse: what the device's memory bound waits for
  // before it refuses.
  void finishHeld();

  // Uploads rows of CPU data (rowPitch bytes apart, in the texture's CPU
  // layout) into a region of a device texture; E_OUTOFMEMORY when the
  // upload memory cannot be had, and the rows from there on are not written.
  HRESULT upload(TextureImpl& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                 const void* data, std::uint32_t rowPitch);
  HostImage hostImage(Texture2D& texture) override;
  std::map<std::string, PassCount> passCounts() override;
  void resetPassCounts() override;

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
    std::uint64_t pixels = 0;   // what its draws and dispatches cover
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
    bool attachment = false;  // a render target: the open rendering orders its writes
  };
  struct VertexBinding {
    std::shared_ptr<Buffer> buffer;
    std::uint32_t stride = 0;
    std::uint32_t offset = 0;
  };
  struct DrawSetup;
  struct DrawCall;

  // The command buffer to record one command into, after submitting a full
  // batch; null when the device has stopped. Ends an open rendering unless
  // the command is a draw. A batch is full at 512 commands, 64 MiB of
  // uploads or kPiecePixels of pixels (a command of `pixels` pixels).
  VkCommandBuffer record(VkDeviceSize uploadBytes, bool draw = false, std::uint64_t pixels = 0);
  // Work over many pixels goes to the device in pieces, each waited for
  // before the next is recorded: the device holds one piece at a time, so
  // that every wait for it is short, and the work that records it can give
  // way between two. What a pixel costs depends on the shader, so a piece's
  // size follows the pace of the one before, to take about kPieceSeconds.
  // Work over at most kPiecePixels goes whole.
  static constexpr std::uint64_t kPiecePixels = std::uint64_t{1} << 20;
  static constexpr double kPieceSeconds = 0.04;
  // Records work over `units` units that cannot be cut (rows, groups) of
  // about `unitPixels` pixels each, piece(first, end) recording units
  // [first, end), looking before each piece at the flag of the work on this
  // thread: true when all were recorded, false when it gave way (the rest
  // is not).
  bool recordPieces(std::uint32_t units, std::uint64_t unitPixels,
                    const std::function<void(std::uint32_t, std::uint32_t)>& piece);
  // The pipeline's key in the setup: everything that shapes it.
  void keyPipeline(DrawSetup& setup, bool serialised) const;
  // The vertex buffers the call's pipeline reads, and the upload memory a
  // piece takes; false when one is missing.
  bool readVertices(DrawCall& call) const;
  // One piece of a draw: the rows the scissor holds.
  void recordDraw(const DrawCall& call, const VkRect2D& scissor, std::uint64_t pixels);
  // One piece of a dispatch: count groups from base.
  void recordDispatch(ComputeShaderImpl& shader, VkPipeline pipeline, VkDeviceSize constantBytes,
                      const std::uint32_t base[3], const std::uint32_t count[3], std::uint64_t pixels);
  void endRendering();
  void beginRendering(const std::vector<ImageAlloc*>& targets, std::uint32_t width, std::uint32_t height);
  GraphicsProgram* graphicsProgram(PixelShaderImpl& ps, VertexShaderImpl& vs);
  VkPipeline graphicsPipeline(const DrawSetup& setup);
  template <typename DrawBatch>
  void drawSerialised(DrawSetup& setup, VkPipeline pipeline, const std::optional<std::vector<std::uint32_t>>& batches,
                      std::uint32_t vertexCount, std::uint32_t start, const DrawBatch& drawBatch);
  bool snapshotRange(BufferImpl* buffer, VkDeviceSize range, VkDeviceSize alignment, VkDescriptorBufferInfo* info);
  bool allocate(VkDeviceSize size, VkDeviceSize alignment, Slice* slice);
  void prepare(std::initializer_list<Use> uses) { prepare(uses.begin(), uses.size()); }
  void prepare(const Use* uses, std::size_t count);
  void begin();
  void submit();
  void wait(std::uint64_t serial);
  std::uint64_t recordingSerial() const { return recording_ ? batches_[current_].serial : 0; }
  void releaseBlocks(Batch& batch);

  // The flag of the work on the calling thread (give_way.h); null when none.
  GiveWayFlag giveWayFlag() const { return core_->giveWay ? core_->giveWay() : nullptr; }
  // The flag that waiting work runs under: the calling thread's when each
  // of `recorded` (the flags the work was recorded under) is that one, else
  // none: what other work recorded runs whole.
  GiveWayFlag ownFlag(const std::vector<GiveWayFlag>& recorded) const;

  // Host rendering (context_host.cpp): each returns false, having done
  // nothing, when the work must go to the device; the others count the pass.
  void waitForHost(const Tracked* const* tracked, std::size_t count);
  bool drawOnHost(std::uint32_t vertexCount, std::uint32_t start, std::uint32_t left, std::uint32_t top,
                  std::uint32_t right, std::uint32_t bottom);
  bool dispatchOnHost(std::uint32_t x, std::uint32_t y, std::uint32_t z);
  bool copyOnHost(TextureImpl& to, std::uint32_t dx, std::uint32_t dy, TextureImpl& from, std::uint32_t sx,
                  std::uint32_t sy, std::uint32_t width, std::uint32_t height);
  bool clearOnHost(ImageAlloc& image, const float values[4]);
  bool uploadOnHost(ImageAlloc& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                    const void* data, std::uint32_t rowPitch);
  // Deferred host passes (context_pending.cpp): a pass whose kernel may
  // wait is recorded with its images; any other use of those images runs
  // it first (settle), the chain behind an image as one.
  struct PendingPass {
    std::unique_ptr<HostDeferredPass> pass;
    std::shared_ptr<Texture2D> source, target;  // kept alive while pending
    std::string shader;                         // "" for a copy
    GiveWayFlag giveWay;                        // of the work that recorded it
  };
  bool deferOnHost(PendingPass pass);
  // Runs the chain that makes `source` when `next` (source to target)
  // would make it too long, hold more images than can be reused
  // (kHostRecycleBudget) or keep more than its bound beside them
  // (HostDeferredPass::chainBytes): what a frame holds then does not grow
  // with its filters.
  void endChainBefore(const ImageAlloc* source, const ImageAlloc* target, const HostDeferredPass& next);
  // The charge of what running chain[0 .. count) as one keeps beside its
  // images, and the threads it may run on: all of them when the charge is
  // given, else only this one, having charged nothing (the chain still
  // runs as one, so that its bytes do not depend on the budget).
  HostThreads chargeChain(const HostDeferredPass* const* chain, std::size_t count, const HostImage& source,
                          const HostImage& target, MemoryShare* share);
  // A whole-image copy between host images of one format waits like a
  // pass: a chain that reads the copy reads its source instead.
  bool deferCopy(TextureImpl& to, TextureImpl& from);
  // The pending passes that make pending_[index]'s target, first to last.
  std::vector<std::size_t> chainOf(std::size_t index) const;
  // What a host pass may read for `image`: the source of the copies that
  // wait to write it, else the image itself.
  const ImageAlloc* readThrough(const ImageAlloc* image) const;
  // Each image that a host pass only reads (touched, !writes) read through
  // its waiting copies, in `resources` too.
  void readThroughCopies(HostImage* resources, std::vector<const Tracked*>& touched, const std::vector<bool>& writes);
  // Deferred host draws: the draws on one target wait together until
  // something else uses it or changes what they read, then run as one.
  struct PendingDraw {
    std::unique_ptr<HostDeferredDraw> draw;
    std::shared_ptr<Texture2D> source;
    std::string shader;
    GiveWayFlag giveWay;  // of the work that recorded it
  };
  struct PendingDraws {
    std::shared_ptr<Texture2D> target;
    std::vector<PendingDraw> draws;
    std::optional<std::array<float, 4>> clear;  // the target cleared first
    VkDeviceSize held = 0;                      // bytes of the images the draws keep alive
  };
  bool deferDraw(PendingDraw draw, std::shared_ptr<Texture2D> target);
  // A clear of a working-format host image waits for the draws after it,
  // which then clear each band of rows as they draw it.
  bool deferClear(const std::shared_ptr<Texture2D>& texture, const float values[4]);
  // Runs the draws waiting on `target` (none: nothing), or those on every
  // target where a draw reads `image`.
  void runDrawsOn(const Tracked* target);
  void runDrawsReading(const Tracked* image);
  void runDraws(std::size_t group);
  // Before a use of `image`: runs what waits to write it and, when the use
  // writes, what waits to read it (`whole`: the use overwrites it all, so
  // the passes that waited to write it are dropped).
  void settle(const Tracked* image, bool write, bool whole = false);
  void settlePasses(const Tracked* image, bool write, bool whole);
  void materialise(std::size_t index);
  void dropDeadPending();
  // The sampler of a bound state (marked as used by the batch), or the
  // default one.
  VkSampler samplerFor(SamplerState* state, std::uint64_t serial) const;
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
  std::array<std::shared_ptr<SamplerState>, kSamplerSlots> csSamplers_;

  std::shared_ptr<InputLayoutImpl> layout_;
  PrimitiveTopology topology_ = PrimitiveTopology::Undefined;
  std::array<VertexBinding, kVertexBufferSlots> vertexBuffers_;
  std::shared_ptr<VertexShaderImpl> vs_;
  std::array<std::shared_ptr<Buffer>, kConstantBufferSlots> vsConstants_;
  std::shared_ptr<PixelShaderImpl> ps_;
  std::array<std::shared_ptr<ShaderResourceView>, kShaderResourceSlots> psResources_;
  std::array<std::shared_ptr<SamplerState>, kSamplerSlots> psSamplers_;
  std::array<std::shared_ptr<Buffer>, kConstantBufferSlots> psConstants_;
  std::shared_ptr<RasterizerState> rasterizer_;
  bool hasViewport_ = false;
  Viewport viewport_;
  std::array<std::shared_ptr<RenderTargetView>, kRenderTargetSlots> targets_;
  std::array<std::shared_ptr<UnorderedAccessView>, kUnorderedAccessSlots> psUavs_;
  std::shared_ptr<BlendState> blend_;
  float blendFactor_[4] = {1, 1, 1, 1};
  // For the next ordered draw; unset: one primitive per batch.
  std::optional<std::vector<std::uint32_t>> orderedBatches_;

  // The open dynamic rendering, if any: its targets and size.
  bool rendering_ = false;
  std::vector<ImageAlloc*> renderingTargets_;
  std::uint32_t renderingWidth_ = 0;
  std::uint32_t renderingHeight_ = 0;

  std::map<std::string, PassCount> passCounts_;

  std::vector<PendingPass> pending_;
  std::vector<PendingDraws> pendingDraws_;

  // 1 x 1 images read and written through unbound slots.
  std::vector<std::unique_ptr<ImageAlloc>> dummies_;
};

}  // namespace Platform::Gpu
