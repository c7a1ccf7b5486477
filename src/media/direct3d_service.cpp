#include "media/direct3d_service.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "kernels/kernels.h"
#include "media/direct2d_service.h"
#include "media/gpu_image.h"
#include "media/memory_budget.h"
#include "media/shader.h"
#include "media/vertex_buffer.h"
#include "media/yuv_format.h"
#include "system/code_budget.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/notice.h"
#include "system/setting_service.h"
#include "system/translate_service.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::Direct3DService::Direct3DService";
constexpr const char* kRenderPath = "Media::Direct3DService::renderPath";
constexpr std::uint32_t kFeatureLevel11_1 = 0xb100;

std::mutex g_optionsMutex;
Gpu::DeviceOptions g_options;

struct CheckedFormat {
  const char* name;
  Gpu::Format format;
};

// The formats the system uploads and reads back, in the order they are logged.
const std::vector<CheckedFormat>& checkedFormats() {
  static const std::vector<CheckedFormat> formats = {
      {"DXGI_FORMAT_R8G8B8A8_UNORM", Gpu::FORMAT_R8G8B8A8_UNORM},
      {"DXGI_FORMAT_B8G8R8A8_UNORM", Gpu::FORMAT_B8G8R8A8_UNORM},
      {"DXGI_FORMAT_A8_UNORM", Gpu::FORMAT_A8_UNORM},
      {"DXGI_FORMAT_R16G16B16A16_FLOAT", Gpu::FORMAT_R16G16B16A16_FLOAT},
      {"DXGI_FORMAT_G8R8_G8B8_UNORM", Gpu::FORMAT_G8R8_G8B8_UNORM},
      {"DXGI_FORMAT_R16G16B16A16_UNORM", Gpu::FORMAT_R16G16B16A16_UNORM},
      {"DXGI_FORMAT_R16G16B16A16_SNORM", Gpu::FORMAT_R16G16B16A16_SNORM},
  };
  return formats;
}

// TAVREN_RENDER_PATH=cpu|gpu|auto chooses the render path; options a
// caller set (tests) win over the environment.
Gpu::DeviceOptions::RenderPath renderPathOf(Gpu::DeviceOptions::RenderPath set) {
  using Path = Gpu::DeviceOptions::RenderPath;
  if (set != Path::Automatic) return set;
  const char* value = std::getenv("TAVREN_RENDER_PATH");
  const std::string_view path = value ? value : "";
  if (path == "cpu") return Path::Cpu;
  if (path == "gpu") return Path::Gpu;
  if (!path.empty() && path != "auto") {
    System::Log::warn(kRenderPath, "TAVREN_RENDER_PATH=%s is not cpu, gpu or auto; the path is chosen by the adapter.",
                      value);
  }
  return Path::Automatic;
}

int configFormat(const char* key, int defaultValue) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  return settings ? settings->configSection.getValue(key).toInt(defaultValue) : defaultValue;
}

}  // namespace

void Direct3DService::setDeviceOptions(const Gpu::DeviceOptions& options) {
  std::lock_guard<std::mutex> lock(g_optionsMutex);
  g_options = options;
}

Direct3DService::Direct3DService() {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(System::IniFile());
  }

  Gpu::DeviceOptions options;
  {
    std::lock_guard<std::mutex> lock(g_optionsMutex);
    options = g_options;
  }
  options.renderPath = renderPathOf(options.renderPath);
  options.hostKernels = &Kernels::find;
  // A render that an edit interrupted stops its passes part-way.
  options.giveWay = [] { return System::CodeBudget::currentInterruptedFlag(); };
  const Platform::HRESULT hr = Gpu::Device::create(options, &device);
  System::checkHresult(hr, "D3D11CreateDevice", kPlace);
  context = &device->immediateContext();
  setMemoryBudgeted(true);
  const Gpu::AdapterInfo& adapter = device->adapterInfo();
  System::Log::info(kRenderPath, "render path : %s (%s)", adapter.hostRendering ? "cpu" : "gpu", adapter.name.c_str());
  System::Log::info(kPlace, "D3D feature level : 0x%08x", kFeatureLevel11_1);

  if (Direct2DService* d2d = Direct2DService::Get()) {
    Platform::HRESULT made = d2d->factory->createDevice(&d2dDevice);
    System::checkHresult(made, "Direct2DService::Get().factory->CreateDevice", kPlace);
    made = d2dDevice->createDeviceContext(&d2dContext);
    System::checkHresult(made, "d2dDevice->CreateDeviceContext", kPlace);
  }

  pixelFormat = static_cast<Gpu::Format>(configFormat("PixelFormat", 10));
  maskFormat = static_cast<Gpu::Format>(configFormat("MaskFormat", 65));
  frameSampleDesc = {1, 0};

  Gpu::FeatureOptions features;
  Platform::HRESULT checked = device->checkFeatureSupport(&features);
  System::checkHresult(checked, "device->CheckFeatureSupport", kPlace);
  System::Log::info(kPlace, "D3D ROVsSupported : %d", features.rasterizerOrderedViews ? 1 : 0);
  System::Log::info(kPlace, "D3D ROVs ordered by : %s",
                    features.orderedViewPath == Gpu::OrderedViewPath::Interlock         ? "fragment shader interlock"
                    : features.orderedViewPath == Gpu::OrderedViewPath::SerialisedDraws ? "serialised draws"
                                                                                        : "nothing");
  orderedViewPath = features.orderedViewPath;
  if (!features.rasterizerOrderedViews) {
    // The installed warning box stops playback itself before it shows.
    System::Notice::showWarning(
        Translate::translate(Translate::Table::Message, L"D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります"),
        L"Tavren Montax2");
  }

  for (const CheckedFormat& format : checkedFormats()) {
    std::uint32_t support = 0;
    checked = device->checkFormatSupport(format.format, &support);
    System::checkHresult(checked, "device->CheckFormatSupport", kPlace);
    System::Log::info(kPlace, "D3D %s Texture2D Supported : %d", format.name,
                      (support & Gpu::FORMAT_SUPPORT_TEXTURE2D) ? 1 : 0);
  }

  YUVformat::InitializeColorTable();
}

Direct3DService::~Direct3DService() {
  MemoryBudget::setReclaim(nullptr);
  saver_.reset();  // the section goes back to the main ini file first
  d2dContext.reset();
  d2dDevice.reset();
  context->finish();
  context = nullptr;
  device.reset();
}

void Direct3DService::setMemoryBudgeted(bool budgeted) {
  if (!budgeted) {
    device->setMemoryCharge(nullptr);
    MemoryBudget::setReclaim(nullptr);
    device->reclaimMemory();
    return;
  }
  device->setMemoryCharge([](std::uint64_t bytes) { return MemoryBudget::charge(bytes); });
  MemoryBudget::setReclaim([device = device.get()] { device->reclaimMemory(); });
}

void Direct3DService::forget(const void* object) {
  if (currentVertexShader == object) currentVertexShader = nullptr;
  if (currentPixelShader == object) currentPixelShader = nullptr;
  if (currentComputeShader == object) currentComputeShader = nullptr;
  if (currentBlendState == object) currentBlendState = nullptr;
  if (currentRasterizerState == object) currentRasterizerState = nullptr;
  if (currentPixelSampler == object) currentPixelSampler = nullptr;
}

void Direct3DService::bindVertexShader(VertexShader& shader) {
  if (currentVertexShader == &shader) return;
  currentVertexShader = &shader;
  context->vsSetShader(shader.shader);
  context->iaSetInputLayout(shader.inputLayout);
}

void Direct3DService::bindPixelShader(PixelShader& shader) {
  if (currentPixelShader == &shader) return;
  currentPixelShader = &shader;
  context->psSetShader(shader.shader);
}

void Direct3DService::bindComputeShader(ComputeShader& shader) {
  if (currentComputeShader == &shader) return;
  currentComputeShader = &shader;
  context->csSetShader(shader.shader);
}

void Direct3DService::bindBlendState(const std::shared_ptr<Gpu::BlendState>& state, const float* blendFactor) {
  if (currentBlendState == state.get() && !blendFactor) return;
  currentBlendState = state.get();
  context->omSetBlendState(state, blendFactor, 0xFFFFFFFF);
}

void Direct3DService::bindRasterizerState(const std::shared_ptr<Gpu::RasterizerState>& state) {
  if (currentRasterizerState == state.get()) return;
  currentRasterizerState = state.get();
  context->rsSetState(state);
}

void Direct3DService::bindPixelSampler(const std::shared_ptr<Gpu::SamplerState>& sampler) {
  if (currentPixelSampler == sampler.get()) return;
  currentPixelSampler = sampler.get();
  context->psSetSamplers(0, 1, &sampler);
}

void Direct3DService::setTarget(const std::shared_ptr<Gpu::RenderTargetView>& view, std::uint32_t width,
                                std::uint32_t height, std::uint32_t uavCount,
                                const std::shared_ptr<Gpu::UnorderedAccessView>* uavs) {
  context->omSetRenderTargetsAndUnorderedAccessViews(1, &view, 1, uavCount, uavs);
  const Gpu::Viewport viewport{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
  context->rsSetViewports(1, &viewport);
}

void Direct3DService::setRenderTarget(RenderBuffer& target) { setRenderTargetAndUnorderedAccessView(target, 0, nullptr); }

void Direct3DService::setRenderTargetAndUnorderedAccessView(RenderBuffer& target, std::uint32_t count,
                                                            const std::shared_ptr<Gpu::UnorderedAccessView>* views) {
  if (!target.renderTargetView) target.createRenderTargetView();
  setTarget(target.renderTargetView, target.width, target.height, count, views);
}

void Direct3DService::setResourceRenderTarget(ResourceBuffer& target) {
  if (!target.renderTargetView) target.createRenderTargetView();
  setTarget(target.renderTargetView, target.width, target.height);
}

void Direct3DService::setComputeUnorderedAccessView(std::uint32_t slot, ResourceBuffer& image) {
  if (!image.unorderedAccessView) image.createUnorderedAccessView();
  context->csSetUnorderedAccessViews(slot, 1, &image.unorderedAccessView);
}

void Direct3DService::drawVertexBuffer(VertexBufferCommon& buffer) {
  const std::uint32_t offset = 0;
  context->iaSetPrimitiveTopology(buffer.topology);
  context->iaSetVertexBuffers(0, 1, &buffer.buffer, &buffer.stride, &offset);
  context->draw(buffer.vertexCount, 0);
}

void Direct3DService::drawTriangleStrip(const void* vertices) {
  VertexBufferCommon triangle;
  VertexBufferCommon::create(triangle, vertices, 3, 28);
  triangle.topology = Gpu::PrimitiveTopology::TriangleStrip;
  drawVertexBuffer(triangle);
}

void ConstantBufferCommon::create(std::shared_ptr<Gpu::Buffer>* buffer, const void* data, std::uint32_t byteSize) {
  buffer->reset();
  Gpu::BufferDesc desc;
  desc.byteWidth = byteSize;
  desc.bindFlags = Gpu::BIND_CONSTANT_BUFFER;
  const Gpu::SubresourceData initial{data, 0, 0};
  const Platform::HRESULT hr = Direct3DService::Get()->device->createBuffer(desc, data ? &initial : nullptr, buffer);
  System::checkHresult(hr, "Direct3DService::Get().device->CreateBuffer", "Media::ConstantBufferCommon::create");
}

CpuAccessBuffer::CpuAccessBuffer(std::shared_ptr<Gpu::Texture2D>* texture, std::uint32_t width, std::uint32_t height,
                                 Gpu::Format format) {
  texture->reset();
  Gpu::Texture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.usage = Gpu::Usage::Staging;
  desc.cpuAccessFlags = Gpu::CPU_ACCESS_READ;
  const Platform::HRESULT hr = Direct3DService::Get()->device->createTexture2D(desc, nullptr, texture);
  if (Platform::failed(hr)) {
    texture->reset();
    throw System::makeHresultException("Direct3DService::Get().device->CreateTexture2D",
                                       "Media::CpuAccessBuffer::CpuAccessBuffer", hr);
  }
}

}  // namespace Media
