// Batches, submission, waiting and the ordering of GPU work.
#include <algorithm>
#include <chrono>

#include "platform/gpu/context_impl.h"

namespace Platform::Gpu {
namespace {

constexpr VkDeviceSize kBlockSize = 8ull << 20;
constexpr VkDeviceSize kBatchUploadLimit = 64ull << 20;
constexpr std::uint32_t kBatchCommandLimit = 512;
constexpr VkDeviceSize kFreeBlockBudget = 128ull << 20;
// A driver reports a hung GPU itself; this only bounds a wait on a broken one.
constexpr std::uint64_t kWaitTimeoutNs = 600'000'000'000ull;

VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Makes every earlier write visible to later accesses of the given kind, and
// moves the images to the general layout.
void barrier(VkCommandBuffer commands, VkPipelineStageFlags2 stages, VkAccessFlags2 access, bool memory,
             const std::vector<VkImageMemoryBarrier2>& layouts = {}) {
  auto global = vkStruct<VkMemoryBarrier2>(VK_STRUCTURE_TYPE_MEMORY_BARRIER_2);
  global.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  global.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  global.dstStageMask = stages;
  global.dstAccessMask = access;
  auto dependency = vkStruct<VkDependencyInfo>(VK_STRUCTURE_TYPE_DEPENDENCY_INFO);
  dependency.memoryBarrierCount = memory ? 1 : 0;
  dependency.pMemoryBarriers = &global;
  dependency.imageMemoryBarrierCount = static_cast<std::uint32_t>(layouts.size());
  dependency.pImageMemoryBarriers = layouts.data();
  vkCmdPipelineBarrier2(commands, &dependency);
}

}  // namespace

ContextImpl::ContextImpl(std::shared_ptr<Core> core) : core_(std::move(core)) {}

HRESULT ContextImpl::initialize() {
  for (Batch& batch : batches_) {
    auto poolInfo = vkStruct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = core_->queueFamily;
    VkResult result = vkCreateCommandPool(core_->device, &poolInfo, nullptr, &batch.pool);
    if (result != VK_SUCCESS) {
      batch.pool = VK_NULL_HANDLE;
      return hresultFromVk(result);
    }
    auto info = vkStruct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    info.commandPool = batch.pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(core_->device, &info, &batch.commands);
    if (result != VK_SUCCESS) return hresultFromVk(result);
  }
  // What unbound slots read (zeros) and write.
  const std::pair<Format, VkImageUsageFlags> dummies[] = {
      {FORMAT_R16G16B16A16_FLOAT, VK_IMAGE_USAGE_SAMPLED_BIT},
      {FORMAT_R16G16B16A16_FLOAT, VK_IMAGE_USAGE_STORAGE_BIT},
      {FORMAT_R32_FLOAT, VK_IMAGE_USAGE_STORAGE_BIT}};
  for (const auto& [format, usage] : dummies) {
    std::unique_ptr<ImageAlloc> image;
    const HRESULT hr = core_->createImage(*findFormat(format), 1, 1, usage | VK_IMAGE_USAGE_TRANSFER_DST_BIT, &image);
    if (failed(hr)) return hr;
    const float zero[4] = {};
    clearImage(*image, zero);
    dummies_.push_back(std::move(image));
  }
  return S_OK;
}

ContextImpl::~ContextImpl() {
  finish();
  csShader_.reset();
  layout_.reset();
  vs_.reset();
  ps_.reset();
  rasterizer_.reset();
  blend_.reset();
  for (auto& v : vertexBuffers_) v.buffer.reset();
  for (auto& v : psResources_) v.reset();
  for (auto& v : psUavs_) v.reset();
  for (auto& v : targets_) v.reset();
  for (auto& s : psSamplers_) s.reset();
  for (auto& s : csSamplers_) s.reset();
  for (auto& b : vsConstants_) b.reset();
  for (auto& b : psConstants_) b.reset();
  for (auto& v : csResources_) v.reset();
  for (auto& v : csUavs_) v.reset();
  for (auto& b : csConstants_) b.reset();
  vkDeviceWaitIdle(core_->device);
  for (Batch& batch : batches_) {
    releaseBlocks(batch);
    if (batch.pool) vkDestroyCommandPool(core_->device, batch.pool, nullptr);
  }
  for (HostBlock& block : freeBlocks_) core_->destroyHostBlock(block);
  for (auto& image : dummies_) core_->recycleImage(std::move(image));
}

std::unique_lock<std::recursive_mutex> ContextImpl::lock() { return std::unique_lock<std::recursive_mutex>(mutex_); }

void ContextImpl::fail(HRESULT hr) {
  HRESULT expected = S_OK;
  core_->removed.compare_exchange_strong(expected, hr);
}

VkCommandBuffer ContextImpl::record(VkDeviceSize uploadBytes, bool draw, std::uint64_t pixels) {
  if (failed(core_->removed.load())) return VK_NULL_HANDLE;
  if (!draw) endRendering();
  if (recording_) {
    const Batch& batch = batches_[current_];
    if (batch.count >= kBatchCommandLimit ||
        (batch.count > 0 && (batch.uploaded + uploadBytes > kBatchUploadLimit || batch.pixels + pixels > kPiecePixels))) {
      submit();
    }
  }
  if (!recording_) begin();
  if (!recording_) return VK_NULL_HANDLE;
  Batch& batch = batches_[current_];
  ++batch.count;
  batch.uploaded += uploadBytes;
  batch.pixels += pixels;
  return batch.commands;
}

bool ContextImpl::recordPieces(std::uint32_t units, std::uint64_t unitPixels,
                               const std::function<void(std::uint32_t, std::uint32_t)>& piece) {
  const GiveWayFlag flag = giveWayFlag();
  const auto givesWay = [&] { return flag && flag->load(std::memory_order_relaxed); };
  unitPixels = std::max<std::uint64_t>(unitPixels, 1);
  if (std::uint64_t{units} * unitPixels <= kPiecePixels) {
    if (givesWay()) return false;
    piece(0, units);
    return true;
  }
  // The first piece is small: the pace of a shader is not known before it
  // runs, and a thousand taps a pixel are.
  std::uint64_t perPiece = std::max<std::uint64_t>(kPiecePixels / 16 / unitPixels, 1);
  for (std::uint32_t first = 0; first < units;) {
    if (givesWay()) return false;
    const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(units, first + perPiece));
    const auto begun = std::chrono::steady_clock::now();
    piece(first, end);
    wait(recordingSerial());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    // Grown or shrunk at most fourfold at a time: one slow piece (a busy
    // machine) does not make the rest tiny.
    const double scale = std::clamp(kPieceSeconds / std::max(took, 1e-4), 0.25, 4.0);
    perPiece = std::max<std::uint64_t>(static_cast<std::uint64_t>(static_cast<double>(end - first) * scale), 1);
    first = end;
  }
  return true;
}

void ContextImpl::begin() {
  Batch& batch = batches_[current_];
  wait(batch.serial);
  if (failed(core_->removed.load())) return;
  releaseBlocks(batch);
  vkResetCommandPool(core_->device, batch.pool, 0);
  auto info = vkStruct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
  info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  const VkResult result = vkBeginCommandBuffer(batch.commands, &info);
  if (result != VK_SUCCESS) {
    fail(hresultFromVk(result));
    return;
  }
  batch.serial = submitted_ + 1;
  batch.uploaded = 0;
  batch.count = 0;
  batch.pixels = 0;
  recording_ = true;
}

void ContextImpl::submit() {
  if (!recording_) return;
  endRendering();
  Batch& batch = batches_[current_];
  // Whatever the batch wrote becomes visible to the CPU once it completes.
  barrier(batch.commands, VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT | VK_ACCESS_2_HOST_WRITE_BIT, true);
  VkResult result = vkEndCommandBuffer(batch.commands);
  if (result == VK_SUCCESS) {
    auto commandInfo = vkStruct<VkCommandBufferSubmitInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO);
    commandInfo.commandBuffer = batch.commands;
    auto signal = vkStruct<VkSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO);
    signal.semaphore = core_->timeline;
    signal.value = batch.serial;
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    auto info = vkStruct<VkSubmitInfo2>(VK_STRUCTURE_TYPE_SUBMIT_INFO_2);
    info.commandBufferInfoCount = 1;
    info.pCommandBufferInfos = &commandInfo;
    info.signalSemaphoreInfoCount = 1;
    info.pSignalSemaphoreInfos = &signal;
    result = vkQueueSubmit2(core_->queue, 1, &info, VK_NULL_HANDLE);
  }
  if (result != VK_SUCCESS) fail(hresultFromVk(result));
  recording_ = false;
  submitted_ = batch.serial;
  current_ = (current_ + 1) % batches_.size();
  core_->collectGarbage(core_->completedSerial());
}

void ContextImpl::wait(std::uint64_t serial) {
  if (serial == 0) return;
  if (recording_ && serial >= batches_[current_].serial) submit();
  if (failed(core_->removed.load()) || core_->completedSerial() >= serial) return;
  auto info = vkStruct<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
  info.semaphoreCount = 1;
  info.pSemaphores = &core_->timeline;
  info.pValues = &serial;
  const VkResult result = vkWaitSemaphores(core_->device, &info, kWaitTimeoutNs);
  if (result == VK_TIMEOUT) {
    fail(DXGI_ERROR_DEVICE_REMOVED);
  } else if (result != VK_SUCCESS) {
    fail(hresultFromVk(result));
  }
  core_->collectGarbage(core_->completedSerial());
}

void ContextImpl::releaseBlocks(Batch& batch) {
  for (HostBlock& block : batch.blocks) freeBlocks_.push_back(block);
  batch.blocks.clear();
  batch.offset = 0;
  VkDeviceSize kept = 0;
  for (auto it = freeBlocks_.begin(); it != freeBlocks_.end();) {
    kept += it->size;
    if (kept > kFreeBlockBudget) {
      kept -= it->size;
      core_->destroyHostBlock(*it);
      it = freeBlocks_.erase(it);
    } else {
      ++it;
    }
  }
}

bool ContextImpl::allocate(VkDeviceSize size, VkDeviceSize alignment, Slice* slice) {
  Batch& batch = batches_[current_];
  if (!batch.blocks.empty()) {
    const HostBlock& block = batch.blocks.back();
    const VkDeviceSize offset = alignUp(batch.offset, alignment);
    if (offset + size <= block.size) {
      *slice = {block.buffer, offset, block.data + offset};
      batch.offset = offset + size;
      return true;
    }
  }
  HostBlock block;
  auto fit = freeBlocks_.end();
  for (auto it = freeBlocks_.begin(); it != freeBlocks_.end(); ++it) {
    if (it->size >= size && (fit == freeBlocks_.end() || it->size < fit->size)) fit = it;
  }
  if (fit != freeBlocks_.end()) {
    block = *fit;
    freeBlocks_.erase(fit);
  } else {
    // Made while a command records: no waiting for the device here.
    const HRESULT hr = core_->createHostBlock(std::max(kBlockSize, alignUp(size, 1ull << 20)), &block, false);
    if (failed(hr)) return false;
  }
  batch.blocks.push_back(block);
  batch.offset = size;
  *slice = {block.buffer, 0, block.data};
  return true;
}

void ContextImpl::prepare(const Use* uses, std::size_t count) {
  for (std::size_t i = 0; i < count && (!pending_.empty() || !pendingDraws_.empty()); ++i)
    settle(uses[i].tracked, uses[i].write);
  const std::uint64_t serial = recordingSerial();
  bool hazard = false;
  std::vector<VkImageMemoryBarrier2> layouts;
  for (std::size_t i = 0; i < count; ++i) {
    const Use& use = uses[i];
    const bool ordered = use.attachment && rendering_ &&
                         std::find(renderingTargets_.begin(), renderingTargets_.end(), use.image) !=
                             renderingTargets_.end();
    if (!ordered && (use.tracked->writeEpoch == epoch_ || (use.write && use.tracked->readEpoch == epoch_))) {
      hazard = true;
    }
    if (use.image && !use.image->ready) {
      auto barrier = vkStruct<VkImageMemoryBarrier2>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2);
      // A host image's first contents may come from the CPU.
      barrier.srcStageMask = use.image->host ? VK_PIPELINE_STAGE_2_HOST_BIT : VK_PIPELINE_STAGE_2_NONE;
      barrier.srcAccessMask = use.image->host ? VK_ACCESS_2_HOST_WRITE_BIT : VK_ACCESS_2_NONE;
      barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
      barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
      barrier.oldLayout = use.image->host ? VK_IMAGE_LAYOUT_PREINITIALIZED : VK_IMAGE_LAYOUT_UNDEFINED;
      barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
      barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      barrier.image = use.image->image;
      barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      layouts.push_back(barrier);
      use.image->ready = true;
    }
  }
  if (hazard || !layouts.empty()) {
    endRendering();
    barrier(batches_[current_].commands, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
            VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT, hazard, layouts);
    if (hazard) ++epoch_;
  }
  for (std::size_t i = 0; i < count; ++i) {
    Tracked& tracked = *uses[i].tracked;
    (uses[i].write ? tracked.writeEpoch : tracked.readEpoch) = epoch_;
    tracked.lastUse = serial;
  }
}

void ContextImpl::flush() {
  auto hold = lock();
  submit();
}

void ContextImpl::finish() {
  auto hold = lock();
  submit();
  wait(submitted_);
}

}  // namespace Platform::Gpu
