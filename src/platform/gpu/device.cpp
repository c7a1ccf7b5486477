// The device: creation of objects.
#include "platform/gpu/device.h"

#include <cstring>

#include "platform/gpu/context_impl.h"
#include "platform/gpu/objects.h"
#include "platform/gpu/reflection.h"

namespace Platform::Gpu {
namespace {

constexpr std::uint32_t kMaxConstantBufferBytes = 65536;

class DeviceImpl final : public Device {
 public:
  explicit DeviceImpl(std::shared_ptr<Core> core) : core_(std::move(core)), context_(core_) {}
  HRESULT initialize() { return context_.initialize(); }

  const AdapterInfo& adapterInfo() const override { return core_->adapter; }
  Context& immediateContext() override { return context_; }
  HRESULT removedReason() const override { return core_->removed.load(); }

  HRESULT checkFormatSupport(Format format, std::uint32_t* support) const override {
    if (!support) return E_INVALIDARG;
    *support = 0;
    const FormatInfo* info = findFormat(format);
    if (!info) return E_FAIL;
    *support = core_->formatSupport(*info);
    return S_OK;
  }

  HRESULT createTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData,
                          std::shared_ptr<Texture2D>* texture) override;
  HRESULT createBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                       std::shared_ptr<Buffer>* buffer) override;
  HRESULT createShaderResourceView(const std::shared_ptr<Texture2D>& texture,
                                   std::shared_ptr<ShaderResourceView>* view) override {
    return createView(texture, BIND_SHADER_RESOURCE, view);
  }
  HRESULT createRenderTargetView(const std::shared_ptr<Texture2D>& texture,
                                 std::shared_ptr<RenderTargetView>* view) override {
    return createView(texture, BIND_RENDER_TARGET, view);
  }
  HRESULT createUnorderedAccessView(const std::shared_ptr<Texture2D>& texture,
                                    std::shared_ptr<UnorderedAccessView>* view) override {
    return createView(texture, BIND_UNORDERED_ACCESS, view);
  }
  HRESULT createComputeShader(const void* bytecode, std::size_t size,
                              std::shared_ptr<ComputeShader>* shader) override;

 private:
  template <typename V>
  HRESULT createView(const std::shared_ptr<Texture2D>& texture, std::uint32_t bind, std::shared_ptr<V>* view) {
    if (!view) return E_INVALIDARG;
    view->reset();
    if (!texture || !(texture->desc().bindFlags & bind) ||
        static_cast<TextureImpl&>(*texture).core != core_) {
      return E_INVALIDARG;
    }
    *view = std::make_shared<ViewImpl<V>>(texture);
    return S_OK;
  }

  HRESULT checkTexture(const Texture2DDesc& desc, const FormatInfo** format) const;

  std::shared_ptr<Core> core_;
  ContextImpl context_;
};

HRESULT DeviceImpl::checkTexture(const Texture2DDesc& desc, const FormatInfo** format) const {
  *format = findFormat(desc.format);
  if (!*format || desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureSide ||
      desc.height > kMaxTextureSide) {
    return E_INVALIDARG;
  }
  const std::uint32_t support = core_->formatSupport(**format);
  const std::uint32_t bind = desc.bindFlags;
  const std::uint32_t cpu = desc.cpuAccessFlags;
  const std::uint32_t knownBinds = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS;
  if (!(support & FORMAT_SUPPORT_TEXTURE2D) || (bind & ~knownBinds) ||
      ((bind & BIND_RENDER_TARGET) && !(support & FORMAT_SUPPORT_RENDER_TARGET)) ||
      ((bind & BIND_UNORDERED_ACCESS) && !(support & FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW))) {
    return E_INVALIDARG;
  }
  switch (desc.usage) {
    case Usage::Default:
      return cpu == 0 ? S_OK : E_INVALIDARG;
    case Usage::Dynamic:
      return cpu == CPU_ACCESS_WRITE && !(bind & (BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS)) ? S_OK : E_INVALIDARG;
    case Usage::Staging:
      return bind == 0 && cpu != 0 && !(cpu & ~(CPU_ACCESS_READ | CPU_ACCESS_WRITE)) ? S_OK : E_INVALIDARG;
  }
  return E_INVALIDARG;
}

HRESULT DeviceImpl::createTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData,
                                    std::shared_ptr<Texture2D>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  const FormatInfo* format = nullptr;
  HRESULT hr = checkTexture(desc, &format);
  if (failed(hr)) return hr;
  auto texture = std::make_shared<TextureImpl>(core_, desc, *format);
  if (desc.usage == Usage::Staging) {
    hr = core_->createStaging(*format, desc.width, desc.height, &texture->staging);
    if (failed(hr)) return hr;
    if (initialData && initialData->data) {
      MappedSubresource mapped;
      context_.map(*texture, MapType::Write, &mapped);
      const std::uint32_t rowBytes = cpuRowBytes(*format, desc.width);
      for (std::uint32_t row = 0; row < desc.height && mapped.data; ++row) {
        std::memcpy(static_cast<std::uint8_t*>(mapped.data) + std::size_t{row} * mapped.rowPitch,
                    static_cast<const std::uint8_t*>(initialData->data) + std::size_t{row} * initialData->rowPitch,
                    rowBytes);
      }
      context_.unmap(*texture);
    }
  } else {
    VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (desc.bindFlags & BIND_SHADER_RESOURCE) usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.bindFlags & BIND_RENDER_TARGET) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc.bindFlags & BIND_UNORDERED_ACCESS) usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    texture->image = core_->takeImage(*format, desc.width, desc.height, usage);
    if (!texture->image) {
      hr = core_->createImage(*format, desc.width, desc.height, usage, &texture->image);
      if (failed(hr)) return hr;
    }
    if (initialData && initialData->data) {
      context_.upload(*texture, 0, 0, desc.width, desc.height, initialData->data, initialData->rowPitch);
    }
  }
  *result = std::move(texture);
  return S_OK;
}

HRESULT DeviceImpl::createBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                                 std::shared_ptr<Buffer>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  const std::uint32_t bind = desc.bindFlags;
  if (desc.byteWidth == 0 || (bind != BIND_CONSTANT_BUFFER && bind != BIND_VERTEX_BUFFER) ||
      (bind == BIND_CONSTANT_BUFFER && (desc.byteWidth % 16 != 0 || desc.byteWidth > kMaxConstantBufferBytes))) {
    return E_INVALIDARG;
  }
  if (!(desc.usage == Usage::Default && desc.cpuAccessFlags == 0) &&
      !(desc.usage == Usage::Dynamic && desc.cpuAccessFlags == CPU_ACCESS_WRITE)) {
    return E_INVALIDARG;
  }
  std::shared_ptr<BufferImpl> buffer;
  try {
    buffer = std::make_shared<BufferImpl>(desc);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (initialData && initialData->data) std::memcpy(buffer->data.data(), initialData->data, desc.byteWidth);
  *result = std::move(buffer);
  return S_OK;
}

HRESULT DeviceImpl::createComputeShader(const void* bytecode, std::size_t size,
                                        std::shared_ptr<ComputeShader>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  if (!bytecode || size % 4 != 0) return E_INVALIDARG;
  std::vector<std::uint32_t> code(size / 4);
  std::memcpy(code.data(), bytecode, size);
  ShaderReflection reflection;
  std::vector<ShaderBinding> bindings;
  HRESULT hr = reflectSpirv(code.data(), code.size(), &reflection, &bindings);
  if (failed(hr) || reflection.stage != ShaderStage::Compute) return E_INVALIDARG;

  std::vector<VkDescriptorSetLayoutBinding> layoutBindings;
  for (const ShaderBinding& b : bindings) {
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = b.binding;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    switch (b.kind) {
      case ResourceKind::ConstantBuffer:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        if (b.slot >= Context::kConstantBufferSlots) return E_INVALIDARG;
        break;
      case ResourceKind::Texture:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        if (b.slot >= Context::kShaderResourceSlots) return E_INVALIDARG;
        break;
      case ResourceKind::Sampler:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        if (b.slot >= Context::kSamplerSlots) return E_INVALIDARG;
        break;
      case ResourceKind::UavTexture:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        if (b.slot >= Context::kUnorderedAccessSlots) return E_INVALIDARG;
        break;
      default:
        return E_INVALIDARG;
    }
    layoutBindings.push_back(binding);
  }
  if (layoutBindings.size() > 32) return E_INVALIDARG;  // the least push-descriptor limit devices offer

  auto shader = std::make_shared<ComputeShaderImpl>(core_, std::move(reflection));
  shader->code = std::move(code);
  shader->bindings = std::move(bindings);
  auto setInfo = vkStruct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
  setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  setInfo.bindingCount = static_cast<std::uint32_t>(layoutBindings.size());
  setInfo.pBindings = layoutBindings.data();
  VkResult vr = vkCreateDescriptorSetLayout(core_->device, &setInfo, nullptr, &shader->setLayout);
  if (vr != VK_SUCCESS) {
    shader->setLayout = VK_NULL_HANDLE;
    return hresultFromVk(vr);
  }
  auto layoutInfo = vkStruct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
  layoutInfo.setLayoutCount = 1;
  layoutInfo.pSetLayouts = &shader->setLayout;
  vr = vkCreatePipelineLayout(core_->device, &layoutInfo, nullptr, &shader->layout);
  if (vr != VK_SUCCESS) {
    shader->layout = VK_NULL_HANDLE;
    return hresultFromVk(vr);
  }
  // Build the pipeline for the stand-in storage formats now, so that bad
  // code fails here rather than at the first dispatch.
  std::string formats;
  for (const ShaderBinding& b : shader->bindings) {
    if (b.kind == ResourceKind::UavTexture) {
      formats += static_cast<char>(findFormat(storageStandIn(b.storageFormat))->storageFormat);
    }
  }
  if (!context_.computePipeline(*shader, formats)) return E_INVALIDARG;
  *result = std::move(shader);
  return S_OK;
}

}  // namespace

TextureImpl::~TextureImpl() {
  if (image) core->recycleImage(std::move(image));
  if (staging) core->recycleStaging(std::move(staging));
}

ComputeShaderImpl::~ComputeShaderImpl() {
  std::vector<VkPipeline> all;
  for (const auto& entry : pipelines) all.push_back(entry.second);
  Core* c = core.get();
  core->destroyLater(lastUse, [c, all, set = setLayout, layout = layout] {
    for (VkPipeline pipeline : all) vkDestroyPipeline(c->device, pipeline, nullptr);
    if (layout) vkDestroyPipelineLayout(c->device, layout, nullptr);
    if (set) vkDestroyDescriptorSetLayout(c->device, set, nullptr);
  });
}

HRESULT Device::create(const DeviceOptions& options, std::unique_ptr<Device>* device) {
  if (!device) return E_INVALIDARG;
  device->reset();
  auto core = std::make_shared<Core>();
  HRESULT hr = core->initialize(options);
  if (failed(hr)) return hr;
  auto impl = std::make_unique<DeviceImpl>(std::move(core));
  hr = impl->initialize();
  if (failed(hr)) return hr;
  *device = std::move(impl);
  return S_OK;
}

}  // namespace Platform::Gpu
