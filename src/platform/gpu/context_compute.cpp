// The compute stage: bindings, pipelines and dispatch.
#include <algorithm>
#include <cstring>

#include "platform/gpu/context_impl.h"
#include "platform/gpu/spirv_patch.h"

namespace Platform::Gpu {

void ContextImpl::csSetShader(std::shared_ptr<ComputeShader> shader) {
  auto hold = lock();
  csShader_ = std::static_pointer_cast<ComputeShaderImpl>(std::move(shader));
}

void ContextImpl::csSetShaderResources(std::uint32_t start, std::uint32_t count,
                                       const std::shared_ptr<ShaderResourceView>* views) {
  auto hold = lock();
  bind(csResources_, start, count, views);
}

void ContextImpl::csSetUnorderedAccessViews(std::uint32_t start, std::uint32_t count,
                                            const std::shared_ptr<UnorderedAccessView>* views) {
  auto hold = lock();
  bind(csUavs_, start, count, views);
}

void ContextImpl::csSetSamplers(std::uint32_t start, std::uint32_t count,
                                const std::shared_ptr<SamplerState>* samplers) {
  auto hold = lock();
  bind(csSamplers_, start, count, samplers);
}

void ContextImpl::csSetConstantBuffers(std::uint32_t start, std::uint32_t count,
                                       const std::shared_ptr<Buffer>* buffers) {
  auto hold = lock();
  bind(csConstants_, start, count, buffers);
}

ImageAlloc* ContextImpl::dummy(Format format, VkImageUsageFlags usage) {
  for (auto& image : dummies_) {
    if (image->format->format == format && (image->usage & usage) == usage) return image.get();
  }
  return nullptr;
}

bool ContextImpl::snapshot(BufferImpl* buffer, std::uint32_t declaredSize, VkDescriptorBufferInfo* info) {
  const VkDeviceSize limit = core_->properties.limits.maxUniformBufferRange;
  const VkDeviceSize size = buffer ? buffer->data.size() : 0;
  const VkDeviceSize range = std::min(limit, (std::max<VkDeviceSize>({size, declaredSize, 16}) + 15) / 16 * 16);
  return snapshotRange(buffer, range, core_->properties.limits.minUniformBufferOffsetAlignment, info);
}

bool ContextImpl::snapshotRange(BufferImpl* buffer, VkDeviceSize range, VkDeviceSize alignment,
                                VkDescriptorBufferInfo* info) {
  const VkDeviceSize size = buffer ? buffer->data.size() : 0;
  const std::uint64_t serial = recordingSerial();
  if (buffer && buffer->snapshot.serial == serial && buffer->snapshot.version == buffer->version &&
      buffer->snapshot.range >= range) {
    *info = {buffer->snapshot.buffer, buffer->snapshot.offset, range};
    return true;
  }
  Slice slice;
  if (!allocate(range, alignment, &slice)) return false;
  const VkDeviceSize copied = std::min(size, range);
  if (copied) std::memcpy(slice.data, buffer->data.data(), copied);
  std::memset(slice.data + copied, 0, range - copied);
  if (buffer) buffer->snapshot = {serial, buffer->version, range, slice.buffer, slice.offset};
  *info = {slice.buffer, slice.offset, range};
  return true;
}

void ContextImpl::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  auto hold = lock();
  const std::uint32_t* most = core_->properties.limits.maxComputeWorkGroupCount;
  if (!csShader_ || x == 0 || y == 0 || z == 0 || x > most[0] || y > most[1] || z > most[2]) return;
  if (core_->hostRendering && dispatchOnHost(x, y, z)) return;
  ComputeShaderImpl& shader = *csShader_;

  // The storage images' formats choose the pipeline. What a dispatch covers
  // is taken as the pixels of the largest image it writes, at most a line
  // of it for each thread.
  std::string formats;
  VkDeviceSize constantBytes = 0;
  std::uint64_t pixels = 0, side = 0;
  for (const ShaderBinding& b : shader.bindings) {
    if (b.kind == ResourceKind::UavTexture) {
      const ImageAlloc* image = imageOf(csUavs_[b.slot]);
      formats += static_cast<char>(image ? image->format->storageFormat
                                         : findFormat(storageStandIn(b.storageFormat))->storageFormat);
      if (image) {
        pixels = std::max(pixels, std::uint64_t{image->width} * image->height);
        side = std::max<std::uint64_t>(side, std::max(image->width, image->height));
      }
    } else if (b.kind == ResourceKind::ConstantBuffer) {
      constantBytes += std::max<VkDeviceSize>(b.size, 16) + 256;
    }
  }
  VkPipeline pipeline = computePipeline(shader, formats);
  if (!pipeline) return;
  const std::uint32_t* group = shader.reflection().threadGroupSize;
  const std::uint64_t threads = std::uint64_t{x} * y * z * group[0] * group[1] * group[2];
  pixels = std::min(pixels, threads * side);
  // A large dispatch goes in pieces of its groups along the axis with the most.
  const std::uint32_t groups[3] = {x, y, z};
  const std::size_t axis = static_cast<std::size_t>(std::max_element(groups, groups + 3) - groups);
  const std::uint64_t groupPixels = std::max<std::uint64_t>((pixels + groups[axis] - 1) / groups[axis], 1);
  const bool whole = recordPieces(groups[axis], groupPixels, [&](std::uint32_t first, std::uint32_t end) {
    std::uint32_t base[3] = {0, 0, 0}, count[3] = {x, y, z};
    base[axis] = first;
    count[axis] = end - first;
    recordDispatch(shader, pipeline, constantBytes, base, count, groupPixels * (end - first));
  });
  PassCount& counted = passCounts_[shader.name];
  ++(whole ? counted.device : counted.gaveWay);
}

void ContextImpl::recordDispatch(ComputeShaderImpl& shader, VkPipeline pipeline, VkDeviceSize constantBytes,
                                 const std::uint32_t base[3], const std::uint32_t count[3], std::uint64_t pixels) {
  VkCommandBuffer commands = record(constantBytes, false, pixels);
  if (!commands) return;

  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorImageInfo> images(shader.bindings.size());
  std::vector<VkDescriptorBufferInfo> buffers(shader.bindings.size());
  std::vector<Use> uses;
  for (std::size_t i = 0; i < shader.bindings.size(); ++i) {
    const ShaderBinding& b = shader.bindings[i];
    auto write = vkStruct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstBinding = b.binding;
    write.descriptorCount = 1;
    write.pImageInfo = &images[i];
    if (b.kind == ResourceKind::ConstantBuffer) {
      write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
      write.pImageInfo = nullptr;
      write.pBufferInfo = &buffers[i];
      if (!snapshot(static_cast<BufferImpl*>(csConstants_[b.slot].get()), b.size, &buffers[i])) return;
    } else if (b.kind == ResourceKind::Sampler) {
      write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
      images[i].sampler = samplerFor(csSamplers_[b.slot].get(), recordingSerial());
    } else if (b.kind == ResourceKind::Texture) {
      write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
      ImageAlloc* image = imageOf(csResources_[b.slot]);
      const bool alsoWritten = std::any_of(csUavs_.begin(), csUavs_.end(),
                                           [&](const auto& uav) { return image && imageOf(uav) == image; });
      if (!image || alsoWritten) image = dummy(FORMAT_R16G16B16A16_FLOAT, VK_IMAGE_USAGE_SAMPLED_BIT);
      if (!image) return;
      images[i] = {VK_NULL_HANDLE, image->sampledView, VK_IMAGE_LAYOUT_GENERAL};
      uses.push_back({image, false, image});
    } else {
      write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
      ImageAlloc* image = imageOf(csUavs_[b.slot]);
      if (!image) image = dummy(storageStandIn(b.storageFormat), VK_IMAGE_USAGE_STORAGE_BIT);
      if (!image) return;
      images[i] = {VK_NULL_HANDLE, image->storageView, VK_IMAGE_LAYOUT_GENERAL};
      uses.push_back({image, true, image});
    }
    writes.push_back(write);
  }
  prepare(uses.data(), uses.size());
  vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
  if (!writes.empty()) {
    core_->cmdPushDescriptorSet(commands, VK_PIPELINE_BIND_POINT_COMPUTE, shader.layout, 0,
                                static_cast<std::uint32_t>(writes.size()), writes.data());
  }
  vkCmdDispatchBase(commands, base[0], base[1], base[2], count[0], count[1], count[2]);
  shader.lastUse = recordingSerial();
}

VkPipeline ContextImpl::computePipeline(ComputeShaderImpl& shader, const std::string& formats) {
  auto hold = lock();
  if (auto found = shader.pipelines.find(formats); found != shader.pipelines.end()) return found->second;
  SpirvPatches patches;
  std::size_t next = 0;
  for (const ShaderBinding& b : shader.bindings) {
    if (b.kind == ResourceKind::UavTexture && next < formats.size()) {
      patches.storageFormats.push_back({b.variable, static_cast<std::uint8_t>(formats[next++])});
    }
  }
  patches.roundHalfImageWrites = core_->features.truncatingHalfStores;
  const std::vector<std::uint32_t> code = patchSpirv(shader.code, patches);
  auto moduleInfo = vkStruct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
  moduleInfo.codeSize = code.size() * 4;
  moduleInfo.pCode = code.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(core_->device, &moduleInfo, nullptr, &module) != VK_SUCCESS) return VK_NULL_HANDLE;
  auto info = vkStruct<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
  info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = module;
  info.stage.pName = shader.reflection().entryPoint.c_str();
  info.layout = shader.layout;
  // Large dispatches go in pieces of their groups.
  info.flags = VK_PIPELINE_CREATE_DISPATCH_BASE_BIT;
  VkPipeline pipeline = VK_NULL_HANDLE;
  const VkResult result = vkCreateComputePipelines(core_->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  vkDestroyShaderModule(core_->device, module, nullptr);
  if (result != VK_SUCCESS) return VK_NULL_HANDLE;
  shader.pipelines.emplace(formats, pipeline);
  return pipeline;
}

}  // namespace Platform::Gpu
