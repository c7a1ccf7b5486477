// The drawing stages: bindings, pipelines and draw.
//
// Direct3D's conventions on Vulkan: the viewport is flipped (negative
// height), so clip-space y points up and row 0 is the top of the target, and
// a triangle that runs clockwise on the target keeps its winding. Vulkan's
// viewport does not clip, so the scissor does it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/gpu/context_impl.h"
#include "platform/gpu/spirv_patch.h"

namespace Platform::Gpu {

// Everything that shapes a pipeline, and the key made of it.
struct ContextImpl::DrawSetup {
  VertexShaderImpl* vs = nullptr;
  PixelShaderImpl* ps = nullptr;
  InputLayoutImpl* layout = nullptr;
  PrimitiveTopology topology = PrimitiveTopology::Undefined;
  RasterizerDesc rasterizer;
  std::vector<VkFormat> formats;  // of the targets; undefined for an empty slot
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<bool> alphaTargets;  // one-channel targets that hold alpha
  bool dualSource = false;
  std::string storageFormats;  // of the pixel shader's storage images
  bool interlock = false;      // its ordered views in a critical section
  std::string key;
};

// What each piece of one draw records.
struct ContextImpl::DrawCall {
  explicit DrawCall(const DrawSetup& s) : setup(s) {}
  const DrawSetup& setup;
  VkPipeline pipeline = VK_NULL_HANDLE;
  GraphicsProgram* program = nullptr;
  std::vector<std::uint32_t> slots;  // the vertex buffers the pipeline reads
  VkDeviceSize uploadBytes = 0;
  std::vector<ImageAlloc*> targets;
  std::uint32_t width = 0, height = 0;  // the area the targets share
  bool serialised = false;              // ordered views kept in order by batches
  const std::optional<std::vector<std::uint32_t>>* batches = nullptr;
  std::uint32_t vertexCount = 0, start = 0;
};

namespace {

VkBlendFactor colorFactor(Blend blend) {
  switch (blend) {
    case Blend::Zero: return VK_BLEND_FACTOR_ZERO;
    case Blend::One: return VK_BLEND_FACTOR_ONE;
    case Blend::SrcColor: return VK_BLEND_FACTOR_SRC_COLOR;
    case Blend::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case Blend::InvSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case Blend::InvDestAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case Blend::BlendFactor: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case Blend::Src1Alpha: return VK_BLEND_FACTOR_SRC1_ALPHA;
    case Blend::InvSrc1Alpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
  }
  return VK_BLEND_FACTOR_ZERO;
}

// For a target whose one channel holds alpha: the shader's output arrives as
// (a, a, a, a), and the destination's alpha is that channel.
VkBlendFactor alphaChannelFactor(Blend blend) {
  switch (blend) {
    case Blend::DestAlpha: return VK_BLEND_FACTOR_DST_COLOR;
    case Blend::InvDestAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case Blend::BlendFactor: return VK_BLEND_FACTOR_CONSTANT_ALPHA;
    case Blend::InvBlendFactor: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA;
    default: return colorFactor(blend);
  }
}

VkBlendOp blendOp(BlendOp op) { return op == BlendOp::Max ? VK_BLEND_OP_MAX : VK_BLEND_OP_ADD; }

VkPipelineColorBlendAttachmentState blendAttachment(const RenderTargetBlendDesc& rt, bool alphaOnly) {
  VkPipelineColorBlendAttachmentState state{};
  state.blendEnable = rt.blendEnable ? VK_TRUE : VK_FALSE;
  if (alphaOnly) {
    state.colorWriteMask = (rt.renderTargetWriteMask & COLOR_WRITE_ENABLE_ALPHA) ? VK_COLOR_COMPONENT_R_BIT : 0;
    if (rt.blendEnable) {
      state.srcColorBlendFactor = state.srcAlphaBlendFactor = alphaChannelFactor(rt.srcBlendAlpha);
      state.dstColorBlendFactor = state.dstAlphaBlendFactor = alphaChannelFactor(rt.destBlendAlpha);
      state.colorBlendOp = state.alphaBlendOp = blendOp(rt.blendOpAlpha);
    }
    return state;
  }
  state.colorWriteMask = rt.renderTargetWriteMask & 15;  // the same bits, R G B A
  if (rt.blendEnable) {
    state.srcColorBlendFactor = colorFactor(rt.srcBlend);
    state.dstColorBlendFactor = colorFactor(rt.destBlend);
    state.colorBlendOp = blendOp(rt.blendOp);
    state.srcAlphaBlendFactor = colorFactor(rt.srcBlendAlpha);
    state.dstAlphaBlendFactor = colorFactor(rt.destBlendAlpha);
    state.alphaBlendOp = blendOp(rt.blendOpAlpha);
  }
  return state;
}

bool usesSecondSource(const RenderTargetBlendDesc& rt) {
  if (!rt.blendEnable) return false;
  for (Blend b : {rt.srcBlend, rt.destBlend, rt.srcBlendAlpha, rt.destBlendAlpha}) {
    if (b == Blend::Src1Alpha || b == Blend::InvSrc1Alpha) return true;
  }
  return false;
}

template <typename T>
void put(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Whether the target receives what the shader gives as it is: a blend
// converts its own sum, which rounding the shader's output cannot reach.
bool storesSource(const VkPipelineColorBlendAttachmentState& blend) {
  return !blend.blendEnable ||
         (blend.srcColorBlendFactor == VK_BLEND_FACTOR_ONE && blend.dstColorBlendFactor == VK_BLEND_FACTOR_ZERO &&
          blend.colorBlendOp == VK_BLEND_OP_ADD && blend.srcAlphaBlendFactor == VK_BLEND_FACTOR_ONE &&
          blend.dstAlphaBlendFactor == VK_BLEND_FACTOR_ZERO && blend.alphaBlendOp == VK_BLEND_OP_ADD);
}

VkShaderModule makeModule(VkDevice device, const std::vector<std::uint32_t>& code) {
  auto info = vkStruct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
  info.codeSize = code.size() * 4;
  info.pCode = code.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS) return VK_NULL_HANDLE;
  return module;
}

}  // namespace

// ---- Bindings -----------------------------------------------------------------

void ContextImpl::iaSetInputLayout(std::shared_ptr<InputLayout> layout) {
  auto hold = lock();
  layout_ = std::static_pointer_cast<InputLayoutImpl>(std::move(layout));
}

void ContextImpl::iaSetPrimitiveTopology(PrimitiveTopology topology) {
  auto hold = lock();
  topology_ = topology;
}

void ContextImpl::iaSetVertexBuffers(std::uint32_t start, std::uint32_t count, const std::shared_ptr<Buffer>* buffers,
                                     const std::uint32_t* strides, const std::uint32_t* offsets) {
  auto hold = lock();
  for (std::uint32_t i = 0; i < count && start + i < kVertexBufferSlots; ++i) {
    VertexBinding& binding = vertexBuffers_[start + i];
    binding.buffer = buffers ? buffers[i] : nullptr;
    if (binding.buffer && !(binding.buffer->desc().bindFlags & BIND_VERTEX_BUFFER)) binding.buffer.reset();
    binding.stride = strides ? strides[i] : 0;
    binding.offset = offsets ? offsets[i] : 0;
  }
}

void ContextImpl::vsSetShader(std::shared_ptr<VertexShader> shader) {
  auto hold = lock();
  vs_ = std::static_pointer_cast<VertexShaderImpl>(std::move(shader));
}

void ContextImpl::vsSetConstantBuffers(std::uint32_t start, std::uint32_t count,
                                       const std::shared_ptr<Buffer>* buffers) {
  auto hold = lock();
  bind(vsConstants_, start, count, buffers);
}

void ContextImpl::psSetShader(std::shared_ptr<PixelShader> shader) {
  auto hold = lock();
  ps_ = std::static_pointer_cast<PixelShaderImpl>(std::move(shader));
}

void ContextImpl::psSetShaderResources(std::uint32_t start, std::uint32_t count,
                                       const std::shared_ptr<ShaderResourceView>* views) {
  auto hold = lock();
  bind(psResources_, start, count, views);
}

void ContextImpl::psSetSamplers(std::uint32_t start, std::uint32_t count,
                                const std::shared_ptr<SamplerState>* samplers) {
  auto hold = lock();
  bind(psSamplers_, start, count, samplers);
}

void ContextImpl::psSetConstantBuffers(std::uint32_t start, std::uint32_t count,
                                       const std::shared_ptr<Buffer>* buffers) {
  auto hold = lock();
  bind(psConstants_, start, count, buffers);
}

void ContextImpl::rsSetState(std::shared_ptr<RasterizerState> state) {
  auto hold = lock();
  rasterizer_ = std::move(state);
}

void ContextImpl::rsSetViewports(std::uint32_t count, const Viewport* viewports) {
  auto hold = lock();
  hasViewport_ = count > 0 && viewports;
  if (hasViewport_) viewport_ = viewports[0];
}

void ContextImpl::omSetRenderTargets(std::uint32_t count, const std::shared_ptr<RenderTargetView>* views) {
  omSetRenderTargetsAndUnorderedAccessViews(count, views, count, 0, nullptr);
}

void ContextImpl::omSetRenderTargetsAndUnorderedAccessViews(std::uint32_t count,
                                                            const std::shared_ptr<RenderTargetView>* views,
                                                            std::uint32_t uavStart, std::uint32_t uavCount,
                                                            const std::shared_ptr<UnorderedAccessView>* uavs) {
  auto hold = lock();
  if (count > kRenderTargetSlots || (uavCount > 0 && (uavStart < count || uavStart + uavCount > kUnorderedAccessSlots))) {
    return;
  }
  for (std::uint32_t i = 0; i < kRenderTargetSlots; ++i) targets_[i] = i < count && views ? views[i] : nullptr;
  for (auto& uav : psUavs_) uav.reset();
  bind(psUavs_, uavStart, uavCount, uavs);
}

void ContextImpl::omSetBlendState(std::shared_ptr<BlendState> state, const float blendFactor[4], std::uint32_t) {
  auto hold = lock();
  blend_ = std::move(state);
  for (int i = 0; i < 4; ++i) blendFactor_[i] = blendFactor ? blendFactor[i] : 1.0f;
}

void ContextImpl::omGetRenderTargets(std::uint32_t count, std::shared_ptr<RenderTargetView>* views) {
  auto hold = lock();
  for (std::uint32_t i = 0; i < count && views; ++i) views[i] = i < kRenderTargetSlots ? targets_[i] : nullptr;
}

void ContextImpl::omGetUnorderedAccessViews(std::uint32_t start, std::uint32_t count,
                                            std::shared_ptr<UnorderedAccessView>* views) {
  auto hold = lock();
  for (std::uint32_t i = 0; i < count && views; ++i) {
    views[i] = start + i < kUnorderedAccessSlots ? psUavs_[start + i] : nullptr;
  }
}

void ContextImpl::psGetShaderResources(std::uint32_t start, std::uint32_t count,
                                       std::shared_ptr<ShaderResourceView>* views) {
  auto hold = lock();
  for (std::uint32_t i = 0; i < count && views; ++i) {
    views[i] = start + i < kShaderResourceSlots ? psResources_[start + i] : nullptr;
  }
}

VkSampler ContextImpl::samplerFor(SamplerState* state, std::uint64_t serial) const {
  if (!state) return core_->defaultSampler;
  auto& impl = static_cast<SamplerStateImpl&>(*state);
  impl.lastUse = serial;
  return impl.sampler;
}

// ---- Rendering ----------------------------------------------------------------

void ContextImpl::endRendering() {
  if (!rendering_) return;
  vkCmdEndRendering(batches_[current_].commands);
  rendering_ = false;
  renderingTargets_.clear();
}

void ContextImpl::beginRendering(const std::vector<ImageAlloc*>& targets, std::uint32_t width,
                                 std::uint32_t height) {
  std::vector<VkRenderingAttachmentInfo> attachments;
  for (ImageAlloc* image : targets) {
    auto attachment = vkStruct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    attachment.imageView = image ? image->attachmentView : VK_NULL_HANDLE;
    attachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments.push_back(attachment);
  }
  auto info = vkStruct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
  info.renderArea = {{0, 0}, {width, height}};
  info.layerCount = 1;
  info.colorAttachmentCount = static_cast<std::uint32_t>(attachments.size());
  info.pColorAttachments = attachments.data();
  vkCmdBeginRendering(batches_[current_].commands, &info);
  rendering_ = true;
  renderingTargets_ = targets;
  renderingWidth_ = width;
  renderingHeight_ = height;
}

GraphicsProgram* ContextImpl::graphicsProgram(PixelShaderImpl& ps, VertexShaderImpl& vs) {
  auto found = ps.programs.find(vs.stage.id);
  if (found != ps.programs.end()) return found->second.layout ? &found->second : nullptr;
  GraphicsProgram& program = ps.programs[vs.stage.id];  // stays empty when it cannot be made
  std::vector<ShaderBinding> bindings = ps.stage.bindings;
  std::vector<bool> vertexStage(bindings.size(), false);
  for (ShaderBinding b : vs.stage.bindings) {
    b.binding = kVertexConstantBase + b.slot;
    bindings.push_back(b);
    vertexStage.push_back(true);
  }
  if (bindings.size() > 32) return nullptr;  // the least push-descriptor limit devices offer
  std::vector<VkDescriptorSetLayoutBinding> layoutBindings;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = bindings[i].binding;
    binding.descriptorCount = 1;
    binding.stageFlags = vertexStage[i] ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
    switch (bindings[i].kind) {
      case ResourceKind::ConstantBuffer:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        break;
      case ResourceKind::Texture:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        break;
      case ResourceKind::Sampler:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        break;
      default:
        binding.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        break;
    }
    layoutBindings.push_back(binding);
  }
  auto setInfo = vkStruct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
  setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  setInfo.bindingCount = static_cast<std::uint32_t>(layoutBindings.size());
  setInfo.pBindings = layoutBindings.data();
  if (vkCreateDescriptorSetLayout(core_->device, &setInfo, nullptr, &program.setLayout) != VK_SUCCESS) {
    program.setLayout = VK_NULL_HANDLE;
    return nullptr;
  }
  auto layoutInfo = vkStruct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
  layoutInfo.setLayoutCount = 1;
  layoutInfo.pSetLayouts = &program.setLayout;
  if (vkCreatePipelineLayout(core_->device, &layoutInfo, nullptr, &program.layout) != VK_SUCCESS) {
    program.layout = VK_NULL_HANDLE;
    return nullptr;
  }
  program.bindings = std::move(bindings);
  program.vertexStage = std::move(vertexStage);
  return &program;
}

VkPipeline ContextImpl::graphicsPipeline(const DrawSetup& setup) {
  VertexShaderImpl& vs = *setup.vs;
  PixelShaderImpl& ps = *setup.ps;
  GraphicsProgram* program = graphicsProgram(ps, vs);
  if (!program) return VK_NULL_HANDLE;
  if (auto found = program->pipelines.find(setup.key); found != program->pipelines.end()) return found->second;

  // Vertex inputs from the layout, matched by semantic.
  std::vector<VkVertexInputAttributeDescription> attributes;
  std::vector<VkVertexInputBindingDescription> bindings;
  for (const InterfaceVariable& input : vs.stage.inputs) {
    if (input.builtin) continue;
    const InputLayoutImpl::Element* element = nullptr;
    if (setup.layout) {
      for (const auto& e : setup.layout->elements) {
        if (e.semanticName == input.semanticName && e.semanticIndex == input.semanticIndex) element = &e;
      }
    }
    if (!element) return VK_NULL_HANDLE;
    attributes.push_back({input.location, element->slot, element->format, element->offset});
    const bool known = std::any_of(bindings.begin(), bindings.end(),
                                   [&](const auto& b) { return b.binding == element->slot; });
    if (!known) bindings.push_back({element->slot, 0, VK_VERTEX_INPUT_RATE_VERTEX});
  }

  SpirvPatches vsPatches;
  for (const ShaderBinding& b : vs.stage.bindings) {
    vsPatches.decorations.push_back({b.variable, kDecorationBinding, kVertexConstantBase + b.slot});
  }
  SpirvPatches psPatches;
  psPatches.interlock = setup.interlock;
  std::size_t nextStorage = 0;
  for (const ShaderBinding& b : ps.stage.bindings) {
    if (b.kind == ResourceKind::UavTexture && nextStorage < setup.storageFormats.size()) {
      psPatches.storageFormats.push_back(
          {b.variable, static_cast<std::uint8_t>(setup.storageFormats[nextStorage++])});
    }
  }
  // glslang numbers each stage's varyings on its own: match them by semantic.
  for (const InterfaceVariable& input : ps.stage.inputs) {
    if (input.builtin) continue;
    auto output = std::find_if(vs.stage.outputs.begin(), vs.stage.outputs.end(), [&](const InterfaceVariable& o) {
      return !o.builtin && o.semanticName == input.semanticName && o.semanticIndex == input.semanticIndex;
    });
    if (output == vs.stage.outputs.end()) return VK_NULL_HANDLE;
    psPatches.decorations.push_back({input.id, kDecorationLocation, output->location});
  }
  const bool truncating = core_->features.truncatingHalfStores;
  psPatches.roundHalfImageWrites = truncating;
  for (const InterfaceVariable& output : ps.stage.outputs) {
    if (output.builtin) continue;
    if (setup.dualSource && output.location == 1) {
      psPatches.decorations.push_back({output.id, kDecorationLocation, 0});
      psPatches.decorations.push_back({output.id, kDecorationIndex, 1});
    } else if (output.location < setup.alphaTargets.size() && setup.alphaTargets[output.location]) {
      psPatches.alphaOutputs.push_back(output.id);
    } else if (truncating && output.location < setup.formats.size() &&
               setup.formats[output.location] == VK_FORMAT_R16G16B16A16_SFLOAT &&
               storesSource(setup.blends[output.location])) {
      psPatches.halfOutputs.push_back(output.id);
    }
  }
  VkShaderModule vsModule = makeModule(core_->device, patchSpirv(vs.stage.code, vsPatches));
  VkShaderModule psModule = makeModule(core_->device, patchSpirv(ps.stage.code, psPatches));

  VkPipelineShaderStageCreateInfo stages[2];
  stages[0] = vkStruct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vsModule;
  stages[0].pName = vs.reflection().entryPoint.c_str();
  stages[1] = stages[0];
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = psModule;
  stages[1].pName = ps.reflection().entryPoint.c_str();

  auto vertexInput = vkStruct<VkPipelineVertexInputStateCreateInfo>(
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
  vertexInput.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertexInput.pVertexBindingDescriptions = bindings.data();
  vertexInput.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertexInput.pVertexAttributeDescriptions = attributes.data();
  auto assembly = vkStruct<VkPipelineInputAssemblyStateCreateInfo>(
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
  assembly.topology = setup.topology == PrimitiveTopology::TriangleStrip ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                                                                         : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  auto viewport = vkStruct<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  auto raster = vkStruct<VkPipelineRasterizationStateCreateInfo>(
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
  raster.polygonMode = setup.rasterizer.fillMode == FillMode::Wireframe ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
  raster.cullMode = setup.rasterizer.cullMode == CullMode::Back    ? VK_CULL_MODE_BACK_BIT
                    : setup.rasterizer.cullMode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                                   : VK_CULL_MODE_NONE;
  raster.frontFace = setup.rasterizer.frontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1.0f;
  auto multisample = vkStruct<VkPipelineMultisampleStateCreateInfo>(
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  auto blend = vkStruct<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
  blend.attachmentCount = static_cast<std::uint32_t>(setup.blends.size());
  blend.pAttachments = setup.blends.data();
  const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                     VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE};
  auto dynamic = vkStruct<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
  dynamic.dynamicStateCount = 4;
  dynamic.pDynamicStates = dynamics;
  auto rendering = vkStruct<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(setup.formats.size());
  rendering.pColorAttachmentFormats = setup.formats.data();

  auto info = vkStruct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
  info.pNext = &rendering;
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &vertexInput;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = program->layout;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkResult result = VK_ERROR_INITIALIZATION_FAILED;
  if (vsModule && psModule) {
    result = vkCreateGraphicsPipelines(core_->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  }
  if (vsModule) vkDestroyShaderModule(core_->device, vsModule, nullptr);
  if (psModule) vkDestroyShaderModule(core_->device, psModule, nullptr);
  if (result != VK_SUCCESS) return VK_NULL_HANDLE;
  program->pipelines.emplace(setup.key, pipeline);
  return pipeline;
}

void ContextImpl::draw(std::uint32_t vertexCount, std::uint32_t start) {
  auto hold = lock();
  if (!vs_ || !ps_ || !hasViewport_ || vertexCount == 0 || topology_ == PrimitiveTopology::Undefined) return;

  DrawSetup setup;
  setup.vs = vs_.get();
  setup.ps = ps_.get();
  setup.layout = layout_.get();
  setup.topology = topology_;
  setup.rasterizer = rasterizer_ ? rasterizer_->desc() : RasterizerDesc{};

  // Targets and the area they share.
  std::uint32_t targetCount = 0;
  for (std::uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    if (targets_[i]) targetCount = i + 1;
  }
  std::vector<ImageAlloc*> targets(targetCount, nullptr);
  std::uint32_t width = core_->properties.limits.maxFramebufferWidth;
  std::uint32_t height = core_->properties.limits.maxFramebufferHeight;
  const BlendDesc blendDesc = blend_ ? blend_->desc() : BlendDesc{};
  for (std::uint32_t i = 0; i < targetCount; ++i) {
    targets[i] = imageOf(targets_[i]);
    const RenderTargetBlendDesc& rt = blendDesc.renderTarget[blendDesc.independentBlendEnable ? i : 0];
    const bool alphaOnly = targets[i] && targets[i]->format->format == FORMAT_A8_UNORM;
    setup.formats.push_back(targets[i] ? targets[i]->format->vkFormat : VK_FORMAT_UNDEFINED);
    setup.blends.push_back(blendAttachment(rt, alphaOnly));
    setup.alphaTargets.push_back(alphaOnly);
    if (targets[i]) {
      width = std::min(width, targets[i]->width);
      height = std::min(height, targets[i]->height);
    }
  }
  setup.dualSource = targetCount > 0 && usesSecondSource(blendDesc.renderTarget[0]);

  // Direct3D clips to the viewport; here the scissor does.
  const Viewport& vp = viewport_;
  const double left = std::max(0.0, std::floor(static_cast<double>(vp.topLeftX)));
  const double top = std::max(0.0, std::floor(static_cast<double>(vp.topLeftY)));
  const double right = std::min<double>(width, std::ceil(static_cast<double>(vp.topLeftX) + vp.width));
  const double bottom = std::min<double>(height, std::ceil(static_cast<double>(vp.topLeftY) + vp.height));
  if (!(vp.width > 0 && vp.height > 0 && right > left && bottom > top)) return;
  if (targetCount == 0) {
    width = static_cast<std::uint32_t>(right);
    height = static_cast<std::uint32_t>(bottom);
  }
  if (core_->hostRendering && drawOnHost(vertexCount, start, static_cast<std::uint32_t>(left),
                                         static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(right),
                                         static_cast<std::uint32_t>(bottom))) {
    orderedBatches_.reset();
    return;
  }
  const bool serialised = core_->serialisedOrder || core_->orderedViewPath == OrderedViewPath::SerialisedDraws;
  keyPipeline(setup, serialised);
  DrawCall call(setup);
  call.pipeline = graphicsPipeline(setup);
  call.program = call.pipeline ? graphicsProgram(*ps_, *vs_) : nullptr;
  std::optional<std::vector<std::uint32_t>> batches = std::move(orderedBatches_);
  orderedBatches_.reset();
  if (!call.program || !readVertices(call)) return;
  call.targets = std::move(targets);
  call.width = width, call.height = height;
  call.serialised = ps_->stage.orderedViews && serialised;
  call.batches = &batches;
  call.vertexCount = vertexCount, call.start = start;
  // A draw over a large area goes in bands of rows, pieces of bounded work.
  const auto top32 = static_cast<std::uint32_t>(top), rows = static_cast<std::uint32_t>(bottom - top);
  const auto columns = static_cast<std::uint32_t>(right - left);
  const bool whole = recordPieces(rows, columns, [&](std::uint32_t first, std::uint32_t end) {
    const std::uint32_t y0 = top32 + first, y1 = top32 + end;
    recordDraw(call, VkRect2D{{static_cast<std::int32_t>(left), static_cast<std::int32_t>(y0)}, {columns, y1 - y0}},
               std::uint64_t{columns} * (y1 - y0));
  });
  PassCount& count = passCounts_[ps_->name];
  ++(whole ? count.device : count.gaveWay);
}

void ContextImpl::keyPipeline(DrawSetup& setup, bool serialised) const {
  for (const ShaderBinding& b : ps_->stage.bindings) {
    if (b.kind != ResourceKind::UavTexture) continue;
    const ImageAlloc* image = imageOf(psUavs_[b.slot]);
    setup.storageFormats += static_cast<char>(image ? image->format->storageFormat
                                                    : findFormat(storageStandIn(b.storageFormat))->storageFormat);
  }
  std::string& key = setup.key;
  put(key, vs_->stage.id);
  put(key, layout_ ? layout_->id : 0);
  put(key, setup.topology);
  put(key, setup.rasterizer.fillMode);
  put(key, setup.rasterizer.cullMode);
  put(key, setup.rasterizer.frontCounterClockwise);
  put(key, setup.dualSource);
  for (std::size_t i = 0; i < setup.formats.size(); ++i) {
    put(key, setup.formats[i]);
    put(key, setup.blends[i]);
    put(key, static_cast<bool>(setup.alphaTargets[i]));
  }
  key += setup.storageFormats;
  setup.interlock = ps_->stage.orderedViews && !serialised && core_->orderedViewPath == OrderedViewPath::Interlock;
  put(key, setup.interlock);
}

bool ContextImpl::readVertices(DrawCall& call) const {
  for (const InterfaceVariable& input : vs_->stage.inputs) {
    if (input.builtin || !layout_) continue;
    for (const auto& e : layout_->elements) {
      if (e.semanticName == input.semanticName && e.semanticIndex == input.semanticIndex &&
          std::find(call.slots.begin(), call.slots.end(), e.slot) == call.slots.end()) {
        call.slots.push_back(e.slot);
      }
    }
  }
  for (std::uint32_t slot : call.slots) {
    const auto* buffer = static_cast<BufferImpl*>(vertexBuffers_[slot].buffer.get());
    if (!buffer || vertexBuffers_[slot].offset >= buffer->data.size()) return false;
    call.uploadBytes += buffer->data.size() + 256;
  }
  for (const ShaderBinding& b : call.program->bindings) {
    if (b.kind == ResourceKind::ConstantBuffer) call.uploadBytes += std::max<VkDeviceSize>(b.size, 16) + 256;
  }
  return true;
}

void ContextImpl::recordDraw(const DrawCall& call, const VkRect2D& scissor, std::uint64_t pixels) {
  VkCommandBuffer commands = record(call.uploadBytes, true, pixels);
  if (!commands) return;
  const std::uint64_t serial = recordingSerial();

  std::vector<VkBuffer> vertexHandles;
  std::vector<VkDeviceSize> vertexOffsets;
  std::vector<VkDeviceSize> vertexStrides;
  for (std::uint32_t slot : call.slots) {
    VkDescriptorBufferInfo info;
    auto* buffer = static_cast<BufferImpl*>(vertexBuffers_[slot].buffer.get());
    if (!snapshotRange(buffer, (buffer->data.size() + 15) / 16 * 16, 16, &info)) return;
    vertexHandles.push_back(info.buffer);
    vertexOffsets.push_back(info.offset + vertexBuffers_[slot].offset);
    vertexStrides.push_back(vertexBuffers_[slot].stride);
  }

  // What the draw writes: a texture bound as one of them reads as 0.
  std::vector<ImageAlloc*> written(call.targets.begin(), call.targets.end());
  for (const ShaderBinding& b : call.program->bindings) {
    if (b.kind == ResourceKind::UavTexture) written.push_back(imageOf(psUavs_[b.slot]));
  }
  const std::size_t count = call.program->bindings.size();
  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorImageInfo> images(count);
  std::vector<VkDescriptorBufferInfo> buffers(count);
  std::vector<Use> uses;
  for (std::size_t i = 0; i < count; ++i) {
    const ShaderBinding& b = call.program->bindings[i];
    auto write = vkStruct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstBinding = b.binding;
    write.descriptorCount = 1;
    write.pImageInfo = &images[i];
    if (b.kind == ResourceKind::ConstantBuffer) {
      write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
      write.pImageInfo = nullptr;
      write.pBufferInfo = &buffers[i];
      auto& constants = call.program->vertexStage[i] ? vsConstants_ : psConstants_;
      if (!snapshot(static_cast<BufferImpl*>(constants[b.slot].get()), b.size, &buffers[i])) return;
    } else if (b.kind == ResourceKind::Sampler) {
      write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
      images[i].sampler = samplerFor(psSamplers_[b.slot].get(), serial);
    } else if (b.kind == ResourceKind::Texture) {
      write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
      ImageAlloc* image = imageOf(psResources_[b.slot]);
      if (!image || std::find(written.begin(), written.end(), image) != written.end()) {
        image = dummy(FORMAT_R16G16B16A16_FLOAT, VK_IMAGE_USAGE_SAMPLED_BIT);
      }
      if (!image) return;
      images[i] = {VK_NULL_HANDLE, image->sampledView, VK_IMAGE_LAYOUT_GENERAL};
      uses.push_back({image, false, image});
    } else {
      write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
      ImageAlloc* image = imageOf(psUavs_[b.slot]);
      if (!image) image = dummy(storageStandIn(b.storageFormat), VK_IMAGE_USAGE_STORAGE_BIT);
      if (!image) return;
      images[i] = {VK_NULL_HANDLE, image->storageView, VK_IMAGE_LAYOUT_GENERAL};
      uses.push_back({image, true, image});
    }
    writes.push_back(write);
  }
  for (ImageAlloc* target : call.targets) {
    if (target) uses.push_back({target, true, target, true});
  }

  if (rendering_ && (renderingTargets_ != call.targets || renderingWidth_ != call.width ||
                     renderingHeight_ != call.height)) {
    endRendering();
  }
  const Viewport& vp = viewport_;
  const VkViewport flipped{vp.topLeftX, vp.topLeftY + vp.height, vp.width, -vp.height, vp.minDepth, vp.maxDepth};
  // One batch of vertices: the barriers its uses need, then the draw.
  const auto drawBatch = [&](VkPipeline batchPipeline, std::uint32_t vertices, std::uint32_t first) {
    prepare(uses.data(), uses.size());
    if (!rendering_) beginRendering(call.targets, call.width, call.height);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, batchPipeline);
    if (!writes.empty()) {
      core_->cmdPushDescriptorSet(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, call.program->layout, 0,
                                  static_cast<std::uint32_t>(writes.size()), writes.data());
    }
    vkCmdSetViewport(commands, 0, 1, &flipped);
    vkCmdSetScissor(commands, 0, 1, &scissor);
    vkCmdSetBlendConstants(commands, blendFactor_);
    // Bindings are numbered by slot; bind each used one.
    for (std::size_t i = 0; i < call.slots.size(); ++i) {
      vkCmdBindVertexBuffers2(commands, call.slots[i], 1, &vertexHandles[i], &vertexOffsets[i], nullptr,
                              &vertexStrides[i]);
    }
    vkCmdDraw(commands, vertices, 1, first, 0);
  };
  if (!call.serialised) {
    drawBatch(call.pipeline, call.vertexCount, call.start);
  } else {
    DrawSetup setup = call.setup;
    drawSerialised(setup, call.pipeline, *call.batches, call.vertexCount, call.start, drawBatch);
  }
  ps_->lastUse = serial;
}

// Ordered views kept in order by drawing: each batch sees what the earlier
// ones wrote (the uses of a batch meet those of the one before as a hazard,
// so a barrier goes between them).
template <typename DrawBatch>
void ContextImpl::drawSerialised(DrawSetup& setup, VkPipeline pipeline,
                                 const std::optional<std::vector<std::uint32_t>>& batches, std::uint32_t vertexCount,
                                 std::uint32_t start, const DrawBatch& drawBatch) {
  const bool strip = setup.topology == PrimitiveTopology::TriangleStrip;
  const std::uint32_t primitives = strip ? (vertexCount >= 3 ? vertexCount - 2 : 0) : vertexCount / 3;
  std::vector<std::uint32_t> firsts{0};
  if (batches && !core_->serialisedOrder) {
    for (std::uint32_t p : *batches)
      if (p > firsts.back() && p < primitives) firsts.push_back(p);
  } else {
    for (std::uint32_t p = 1; p < primitives; ++p) firsts.push_back(p);
  }
  // A strip batch that starts on an odd triangle turns its winding round.
  VkPipeline turned = VK_NULL_HANDLE;
  for (std::size_t b = 0; b < firsts.size(); ++b) {
    const std::uint32_t first = firsts[b];
    const std::uint32_t end = b + 1 < firsts.size() ? firsts[b + 1] : primitives;
    if (!strip) {
      drawBatch(pipeline, (end - first) * 3, start + first * 3);
      continue;
    }
    VkPipeline used = pipeline;
    if (first % 2 == 1) {
      if (!turned) {
        DrawSetup other = setup;
        other.rasterizer.frontCounterClockwise = !setup.rasterizer.frontCounterClockwise;
        put(other.key, std::uint8_t{1});
        turned = graphicsPipeline(other);
      }
      if (!turned) return;
      used = turned;
    }
    drawBatch(used, end - first + 2, start + first);
  }
}

void ContextImpl::setOrderedBatches(const std::uint32_t* firstPrimitives, std::uint32_t count) {
  auto hold = lock();
  orderedBatches_.emplace(firstPrimitives, firstPrimitives + count);
}

}  // namespace Platform::Gpu
