#pragma once
// Internal: what stands behind the public objects.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/core.h"
#include "platform/gpu/reflection.h"
#include "platform/gpu/resources.h"

namespace Platform::Gpu {

class TextureImpl final : public Texture2D {
 public:
  TextureImpl(std::shared_ptr<Core> core, const Texture2DDesc& desc, const FormatInfo& format)
      : Texture2D(desc), core(std::move(core)), format(format) {}
  ~TextureImpl() override;

  std::shared_ptr<Core> core;
  const FormatInfo& format;
  std::unique_ptr<ImageAlloc> image;      // default and dynamic textures
  std::unique_ptr<StagingAlloc> staging;  // staging textures
  // While mapped: how, and the CPU rows handed out when they cannot be the
  // staging memory itself (dynamic textures, packed 4:2:2).
  bool mapped = false;
  MapType mapType = MapType::Read;
  std::vector<std::uint8_t> shadow;
  std::uint32_t shadowPitch = 0;
};

// Buffers live on the CPU; each GPU use takes a snapshot of the contents, so
// later writes never reach work recorded before them.
class BufferImpl final : public Buffer {
 public:
  explicit BufferImpl(const BufferDesc& desc) : Buffer(desc), data(desc.byteWidth) {}

  std::vector<std::uint8_t> data;
  std::uint64_t version = 0;  // counts changes of data
  bool mapped = false;
  // The last snapshot: valid while serial is the recording batch and
  // version unchanged.
  struct {
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    VkDeviceSize range = 0;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
  } snapshot;
};

template <typename Base>
class ViewImpl final : public Base {
 public:
  explicit ViewImpl(std::shared_ptr<Texture2D> texture) : Base(std::move(texture)) {}
  ImageAlloc& image() const { return *static_cast<TextureImpl&>(*this->texture()).image; }
};

class ComputeShaderImpl final : public ComputeShader {
 public:
  ComputeShaderImpl(std::shared_ptr<Core> core, ShaderReflection reflection)
      : ComputeShader(std::move(reflection)), core(std::move(core)) {}
  ~ComputeShaderImpl() override;

  std::shared_ptr<Core> core;
  std::vector<std::uint32_t> code;
  std::vector<ShaderBinding> bindings;
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  // Pipelines by the formats of the bound storage images (one byte each);
  // used under the context lock.
  std::map<std::string, VkPipeline> pipelines;
  std::atomic<std::uint64_t> lastUse{0};
};

}  // namespace Platform::Gpu
