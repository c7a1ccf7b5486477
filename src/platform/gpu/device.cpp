// The device: creation of objects.
#include "platform/gpu/device.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "platform/gpu/context_impl.h"
#include "platform/gpu/objects.h"
#include "platform/gpu/reflection.h"
#include "platform/gpu/signature.h"
#include "platform/gpu/spirv_patch.h"

namespace Platform::Gpu {
namespace {

constexpr std::uint32_t kMaxConstantBufferBytes = 65536;

class DeviceImpl final : public Device {
 public:
  explicit DeviceImpl(std::shared_ptr<Core> core) : core_(std::move(core)), context_(core_) {
    core_->waitForDevice = [this] { context_.finishHeld(); };
  }
  ~DeviceImpl() override { core_->waitForDevice = nullptr; }
  HRESULT initialize() { return context_.initialize(); }

  const AdapterInfo& adapterInfo() const override { return core_->adapter; }
  Context& immediateContext() override { return context_; }
  HRESULT removedReason() const override { return core_->removed.load(); }
  void setMemoryCharge(MemoryCharge charge) override { core_->setMemoryCharge(std::move(charge)); }
  void reclaimMemory() override { core_->reclaimMemory(true); }
  std::uint64_t memoryInUse() const override { return core_->memoryInUse(); }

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
  HRESULT createVertexShader(const void* bytecode, std::size_t size,
                             std::shared_ptr<VertexShader>* shader) override;
  HRESULT createPixelShader(const void* bytecode, std::size_t size, std::shared_ptr<PixelShader>* shader) override;
  HRESULT createInputLayout(const InputElementDesc* elements, std::uint32_t count, const void* bytecode,
                            std::size_t size, std::shared_ptr<InputLayout>* layout) override;
  HRESULT createBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* state) override;
  HRESULT createRasterizerState(const RasterizerDesc& desc, std::shared_ptr<RasterizerState>* state) override;
  HRESULT createSamplerState(const SamplerDesc& desc, std::shared_ptr<SamplerState>* state) override;
  void setSerialisedOrder(bool serialised) override { core_->serialisedOrder = serialised; }
  void nameShader(PixelShader& shader, std::string_view name) override {
    auto& impl = static_cast<PixelShaderImpl&>(shader);
    impl.name = name;
    impl.hostKernel = hostKernelOf(name);
  }
  void nameShader(VertexShader& shader, std::string_view name) override {
    static_cast<VertexShaderImpl&>(shader).name = name;
  }
  void nameShader(ComputeShader& shader, std::string_view name) override {
    auto& impl = static_cast<ComputeShaderImpl&>(shader);
    impl.name = name;
    impl.hostKernel = hostKernelOf(name);
  }
  void setHostKernels(bool enabled) override { core_->hostKernelsEnabled = enabled; }
  HRESULT checkFeatureSupport(FeatureOptions* options) const override {
    if (!options) return E_INVALIDARG;
    options->orderedViewPath = core_->orderedViewPath;
    options->rasterizerOrderedViews = core_->orderedViewPath != OrderedViewPath::None;
    options->dualSourceBlend = core_->features.dualSourceBlend;
    options->wireframe = core_->features.fillModeNonSolid;
    return S_OK;
  }

 private:
  // Code, reflection and interface of a vertex or pixel shader.
  HRESULT drawingStage(const void* bytecode, std::size_t size, ShaderStage stage, ShaderReflection* reflection,
                       StageCode* code);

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
  const HostKernel* hostKernelOf(std::string_view name) const {
    return core_->hostRendering && core_->hostKernels ? core_->hostKernels(name) : nullptr;
  }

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
    // As a device that cannot carry the initial data: no texture.
    if (initialData && initialData->data) {
      hr = context_.upload(*texture, 0, 0, desc.width, desc.height, initialData->data, initialData->rowPitch);
      if (failed(hr)) return hr;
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

HRESULT DeviceImpl::drawingStage(const void* bytecode, std::size_t size, ShaderStage stage,
                                 ShaderReflection* reflection, StageCode* code) {
  if (!bytecode || size % 4 != 0) return E_INVALIDARG;
  code->code.resize(size / 4);
  std::memcpy(code->code.data(), bytecode, size);
  HRESULT hr = reflectSpirv(code->code.data(), code->code.size(), reflection, &code->bindings);
  if (failed(hr) || reflection->stage != stage) return E_INVALIDARG;
  if (failed(interfaceVariables(code->code.data(), code->code.size(), true, &code->inputs)) ||
      failed(interfaceVariables(code->code.data(), code->code.size(), false, &code->outputs))) {
    return E_INVALIDARG;
  }
  if (auto declared = embeddedSignature(code->code.data(), code->code.size())) code->orderedViews = declared->orderedViews;
  for (const ShaderBinding& b : code->bindings) {
    const bool fits = (b.kind == ResourceKind::ConstantBuffer && b.slot < Context::kConstantBufferSlots) ||
                      (stage == ShaderStage::Pixel &&
                       ((b.kind == ResourceKind::Texture && b.slot < Context::kShaderResourceSlots) ||
                        (b.kind == ResourceKind::Sampler && b.slot < Context::kSamplerSlots) ||
                        (b.kind == ResourceKind::UavTexture && b.slot < Context::kUnorderedAccessSlots &&
                         core_->features.fragmentStores)));
    if (!fits) return E_INVALIDARG;
  }
  // Build the module once, so that code the device rejects fails here.
  auto moduleInfo = vkStruct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
  const std::vector<std::uint32_t> patched = patchSpirv(code->code, SpirvPatches{});
  moduleInfo.codeSize = patched.size() * 4;
  moduleInfo.pCode = patched.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(core_->device, &moduleInfo, nullptr, &module) != VK_SUCCESS) return E_INVALIDARG;
  vkDestroyShaderModule(core_->device, module, nullptr);
  code->id = core_->nextId++;
  return S_OK;
}

HRESULT DeviceImpl::createVertexShader(const void* bytecode, std::size_t size,
                                       std::shared_ptr<VertexShader>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  ShaderReflection reflection;
  StageCode code;
  const HRESULT hr = drawingStage(bytecode, size, ShaderStage::Vertex, &reflection, &code);
  if (failed(hr)) return hr;
  *result = std::make_shared<VertexShaderImpl>(std::move(reflection), std::move(code));
  return S_OK;
}

HRESULT DeviceImpl::createPixelShader(const void* bytecode, std::size_t size, std::shared_ptr<PixelShader>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  ShaderReflection reflection;
  StageCode code;
  const HRESULT hr = drawingStage(bytecode, size, ShaderStage::Pixel, &reflection, &code);
  if (failed(hr)) return hr;
  *result = std::make_shared<PixelShaderImpl>(core_, std::move(reflection), std::move(code));
  return S_OK;
}

namespace {

struct VertexFormat {
  Format format;
  VkFormat vkFormat;
  std::uint32_t bytes;
  ComponentType type;
};

constexpr VertexFormat kVertexFormats[] = {
    {FORMAT_R32G32B32A32_FLOAT, VK_FORMAT_R32G32B32A32_SFLOAT, 16, ComponentType::Float32},
    {FORMAT_R32G32B32A32_UINT, VK_FORMAT_R32G32B32A32_UINT, 16, ComponentType::UInt32},
    {FORMAT_R32G32B32A32_SINT, VK_FORMAT_R32G32B32A32_SINT, 16, ComponentType::SInt32},
    {FORMAT_R32G32B32_FLOAT, VK_FORMAT_R32G32B32_SFLOAT, 12, ComponentType::Float32},
    {FORMAT_R32G32B32_UINT, VK_FORMAT_R32G32B32_UINT, 12, ComponentType::UInt32},
    {FORMAT_R32G32B32_SINT, VK_FORMAT_R32G32B32_SINT, 12, ComponentType::SInt32},
    {FORMAT_R32G32_FLOAT, VK_FORMAT_R32G32_SFLOAT, 8, ComponentType::Float32},
    {FORMAT_R32G32_UINT, VK_FORMAT_R32G32_UINT, 8, ComponentType::UInt32},
    {FORMAT_R32G32_SINT, VK_FORMAT_R32G32_SINT, 8, ComponentType::SInt32},
    {FORMAT_R32_FLOAT, VK_FORMAT_R32_SFLOAT, 4, ComponentType::Float32},
    {FORMAT_R32_UINT, VK_FORMAT_R32_UINT, 4, ComponentType::UInt32},
    {FORMAT_R32_SINT, VK_FORMAT_R32_SINT, 4, ComponentType::SInt32},
};

std::string upper(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool isOneOf(Blend blend, std::initializer_list<Blend> list) {
  for (Blend b : list) {
    if (b == blend) return true;
  }
  return false;
}

}  // namespace

HRESULT DeviceImpl::createInputLayout(const InputElementDesc* elements, std::uint32_t count, const void* bytecode,
                                      std::size_t size, std::shared_ptr<InputLayout>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  if ((count > 0 && !elements) || !bytecode) return E_INVALIDARG;
  ShaderReflection reflection;
  if (failed(reflectShader(bytecode, size, &reflection)) || reflection.stage != ShaderStage::Vertex) {
    return E_INVALIDARG;
  }
  auto layout = std::make_shared<InputLayoutImpl>();
  std::uint32_t next[Context::kVertexBufferSlots] = {};
  for (std::uint32_t i = 0; i < count; ++i) {
    const InputElementDesc& e = elements[i];
    const VertexFormat* format = nullptr;
    for (const VertexFormat& f : kVertexFormats) {
      if (f.format == e.format) format = &f;
    }
    if (!format || !e.semanticName || e.inputSlot >= Context::kVertexBufferSlots) return E_INVALIDARG;
    InputLayoutImpl::Element element;
    element.semanticName = upper(e.semanticName);
    element.semanticIndex = e.semanticIndex;
    element.format = format->vkFormat;
    element.slot = e.inputSlot;
    element.offset = e.alignedByteOffset == APPEND_ALIGNED_ELEMENT ? next[e.inputSlot] : e.alignedByteOffset;
    element.perInstance = e.inputSlotClass == InputClassification::PerInstance;
    if (element.perInstance) return E_INVALIDARG;  // no instanced drawing
    next[e.inputSlot] = element.offset + format->bytes;
    for (const auto& other : layout->elements) {
      if (other.semanticName == element.semanticName && other.semanticIndex == element.semanticIndex) {
        return E_INVALIDARG;
      }
    }
    // The shader's declared input of this semantic must read this type.
    for (const SignatureParameter& p : reflection.inputs) {
      if (!p.systemValue && upper(p.semanticName.c_str()) == element.semanticName &&
          p.semanticIndex == element.semanticIndex && p.componentType != format->type) {
        return E_INVALIDARG;
      }
    }
    layout->elements.push_back(std::move(element));
  }
  for (const SignatureParameter& p : reflection.inputs) {
    if (p.systemValue) continue;
    const std::string name = upper(p.semanticName.c_str());
    const bool fed = std::any_of(layout->elements.begin(), layout->elements.end(), [&](const auto& element) {
      return element.semanticName == name && element.semanticIndex == p.semanticIndex;
    });
    if (!fed) return E_INVALIDARG;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const InputLayoutImpl::Element& e = layout->elements[i];
    layout->hostElements.push_back({e.semanticName.c_str(), e.semanticIndex, elements[i].format, e.slot, e.offset});
  }
  layout->id = core_->nextId++;
  *result = std::move(layout);
  return S_OK;
}

HRESULT DeviceImpl::createBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  const std::initializer_list<Blend> known = {Blend::Zero,         Blend::One,           Blend::SrcColor,
                                              Blend::SrcAlpha,     Blend::InvSrcAlpha,   Blend::DestAlpha,
                                              Blend::InvDestAlpha, Blend::BlendFactor,   Blend::InvBlendFactor,
                                              Blend::Src1Alpha,    Blend::InvSrc1Alpha};
  for (std::uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    const RenderTargetBlendDesc& rt = desc.renderTarget[i];
    if (!rt.blendEnable) continue;
    for (Blend b : {rt.srcBlend, rt.destBlend, rt.srcBlendAlpha, rt.destBlendAlpha}) {
      if (!isOneOf(b, known)) return E_INVALIDARG;
      if (isOneOf(b, {Blend::Src1Alpha, Blend::InvSrc1Alpha}) && !core_->features.dualSourceBlend) {
        return E_INVALIDARG;
      }
    }
    for (BlendOp op : {rt.blendOp, rt.blendOpAlpha}) {
      if (op != BlendOp::Add && op != BlendOp::Max) return E_INVALIDARG;
    }
  }
  if (desc.independentBlendEnable && !core_->features.independentBlend) return E_INVALIDARG;
  *result = std::make_shared<BlendStateImpl>(desc);
  return S_OK;
}

HRESULT DeviceImpl::createRasterizerState(const RasterizerDesc& desc, std::shared_ptr<RasterizerState>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  if ((desc.fillMode != FillMode::Solid && desc.fillMode != FillMode::Wireframe) ||
      (desc.fillMode == FillMode::Wireframe && !core_->features.fillModeNonSolid) ||
      (desc.cullMode != CullMode::None && desc.cullMode != CullMode::Front && desc.cullMode != CullMode::Back) ||
      desc.scissorEnable || !desc.depthClipEnable) {
    return E_INVALIDARG;
  }
  *result = std::make_shared<RasterizerStateImpl>(desc);
  return S_OK;
}

HRESULT DeviceImpl::createSamplerState(const SamplerDesc& desc, std::shared_ptr<SamplerState>* result) {
  if (!result) return E_INVALIDARG;
  result->reset();
  auto info = vkStruct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
  switch (desc.filter) {
    case Filter::MinMagMipPoint:
      info.magFilter = info.minFilter = VK_FILTER_NEAREST;
      info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
      break;
    case Filter::MinMagMipLinear:
      info.magFilter = info.minFilter = VK_FILTER_LINEAR;
      info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
      break;
    default:
      return E_INVALIDARG;
  }
  VkSamplerAddressMode* modes[] = {&info.addressModeU, &info.addressModeV, &info.addressModeW};
  const TextureAddressMode given[] = {desc.addressU, desc.addressV, desc.addressW};
  for (int i = 0; i < 3; ++i) {
    switch (given[i]) {
      case TextureAddressMode::Wrap:
        *modes[i] = VK_SAMPLER_ADDRESS_MODE_REPEAT;
        break;
      case TextureAddressMode::Mirror:
        *modes[i] = VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        break;
      case TextureAddressMode::Clamp:
        *modes[i] = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        break;
      case TextureAddressMode::Border:
        *modes[i] = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        break;
      default:
        return E_INVALIDARG;
    }
  }
  const float* c = desc.borderColor;
  if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) {
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  } else if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 1) {
    info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
  } else if (c[0] == 1 && c[1] == 1 && c[2] == 1 && c[3] == 1) {
    info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  } else {
    return E_INVALIDARG;
  }
  // Comparison functions only act on comparison filters, which are not offered.
  info.mipLodBias = desc.mipLODBias;
  info.minLod = std::max(desc.minLOD, 0.0f);
  info.maxLod = std::max(desc.maxLOD, info.minLod);
  auto state = std::make_shared<SamplerStateImpl>(core_, desc);
  const VkResult vr = vkCreateSampler(core_->device, &info, nullptr, &state->sampler);
  if (vr != VK_SUCCESS) {
    state->sampler = VK_NULL_HANDLE;
    return hresultFromVk(vr);
  }
  *result = std::move(state);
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

SamplerStateImpl::~SamplerStateImpl() {
  if (!sampler) return;
  Core* c = core.get();
  core->destroyLater(lastUse, [c, s = sampler] { vkDestroySampler(c->device, s, nullptr); });
}

PixelShaderImpl::~PixelShaderImpl() {
  Core* c = core.get();
  std::vector<GraphicsProgram> all;
  for (auto& entry : programs) all.push_back(std::move(entry.second));
  core->destroyLater(lastUse, [c, all] {
    for (const GraphicsProgram& program : all) {
      for (const auto& entry : program.pipelines) vkDestroyPipeline(c->device, entry.second, nullptr);
      if (program.layout) vkDestroyPipelineLayout(c->device, program.layout, nullptr);
      if (program.setLayout) vkDestroyDescriptorSetLayout(c->device, program.setLayout, nullptr);
    }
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
