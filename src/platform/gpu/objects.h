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

// Shared ownership lets a deferred host pass keep the images it copies.
class TextureImpl final : public Texture2D, public std::enable_shared_from_this<TextureImpl> {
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
  std::string name;
  const HostKernel* hostKernel = nullptr;
};

// Binding numbers of vertex-shader constant buffers in a drawing pipeline.
inline constexpr std::uint32_t kVertexConstantBase = 192;

// What both drawing stages keep of their code.
struct StageCode {
  std::uint64_t id = 0;  // unique for the device's life; keys pipelines
  std::vector<std::uint32_t> code;
  std::vector<ShaderBinding> bindings;
  std::vector<InterfaceVariable> inputs;
  std::vector<InterfaceVariable> outputs;
  bool orderedViews = false;  // its storage images are rasterizer-ordered
};

class VertexShaderImpl final : public VertexShader {
 public:
  VertexShaderImpl(ShaderReflection reflection, StageCode stage)
      : VertexShader(std::move(reflection)), stage(std::move(stage)) {}
  StageCode stage;
  std::string name;
};

// Pipelines of one vertex shader paired with this pixel shader, by the
// state that shapes them; used under the context lock.
struct GraphicsProgram {
  // The bindings of both stages; the vertex shader's constant buffers moved
  // to kVertexConstantBase + slot.
  std::vector<ShaderBinding> bindings;
  std::vector<bool> vertexStage;
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::map<std::string, VkPipeline> pipelines;
};

class PixelShaderImpl final : public PixelShader {
 public:
  PixelShaderImpl(std::shared_ptr<Core> core, ShaderReflection reflection, StageCode stage)
      : PixelShader(std::move(reflection)), core(std::move(core)), stage(std::move(stage)) {}
  ~PixelShaderImpl() override;

  std::shared_ptr<Core> core;
  StageCode stage;
  std::map<std::uint64_t, GraphicsProgram> programs;  // by vertex shader id
  std::atomic<std::uint64_t> lastUse{0};
  std::string name;
  const HostKernel* hostKernel = nullptr;
};

class InputLayoutImpl final : public InputLayout {
 public:
  struct Element {
    std::string semanticName;  // upper case
    std::uint32_t semanticIndex = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    std::uint32_t slot = 0;
    std::uint32_t offset = 0;
    bool perInstance = false;
  };
  std::uint64_t id = 0;
  std::vector<Element> elements;
  std::vector<HostVertexElement> hostElements;  // the same, for host kernels
};

class BlendStateImpl final : public BlendState {
 public:
  explicit BlendStateImpl(const BlendDesc& desc) : BlendState(desc) {}
};

class RasterizerStateImpl final : public RasterizerState {
 public:
  explicit RasterizerStateImpl(const RasterizerDesc& desc) : RasterizerState(desc) {}
};

class SamplerStateImpl final : public SamplerState {
 public:
  SamplerStateImpl(std::shared_ptr<Core> core, const SamplerDesc& desc) : SamplerState(desc), core(std::move(core)) {}
  ~SamplerStateImpl() override;

  std::shared_ptr<Core> core;
  VkSampler sampler = VK_NULL_HANDLE;
  std::atomic<std::uint64_t> lastUse{0};
};

}  // namespace Platform::Gpu
