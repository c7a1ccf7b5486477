#pragma once
// The GPU device, in the shape of ID3D11Device: it makes textures, buffers,
// views and shaders, answers format support, and owns the one immediate
// Context through which all GPU work runs.
//
// Built on Vulkan 1.3 without a surface: a hardware GPU when there is one,
// Mesa's software rasteriser (lavapipe) otherwise. Creation calls are safe
// from any thread. Failures return HRESULT codes: E_INVALIDARG for a bad
// description, E_OUTOFMEMORY when memory runs out, DXGI_ERROR_UNSUPPORTED
// when no usable device exists.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gpu/context.h"
#include "platform/gpu/give_way.h"
#include "platform/gpu/host.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace Platform::Gpu {

// A share of the owner's memory budget, held while the memory it was taken
// for lives; MemoryCharge gives one for so many bytes, or null when they do
// not fit.
using MemoryShare = std::shared_ptr<const void>;
using MemoryCharge = std::function<MemoryShare(std::uint64_t bytes)>;

struct DeviceOptions {
  enum class Adapter {
    Automatic,  // a hardware GPU when there is one, else the software one
    Software,   // the software rasteriser only
  };
  Adapter adapter = Adapter::Automatic;
  // Runs the Khronos validation layer and passes each of its warnings and
  // errors to onValidationMessage (from any thread). For tests.
  bool validation = false;
  std::function<void(const std::string& message)> onValidationMessage;
  // Keeps rasterizer-ordered views in order with serialised draws even on a
  // device with fragment interlock, so that tests can compare the paths.
  bool serialisedOrder = false;
  // Where frames are rendered. Cpu: images in host memory and the shaders
  // that have host kernels run on the CPU (host.h), on a device whose
  // memory is host memory; elsewhere it is Gpu. Automatic: Cpu on a
  // software adapter, Gpu on a hardware one.
  enum class RenderPath { Automatic, Gpu, Cpu };
  RenderPath renderPath = RenderPath::Automatic;
  // Finds the kernel of a named shader (Device::nameShader).
  HostKernelLookup hostKernels = nullptr;
  // The flag of the work on the calling thread, asked once for each pass
  // it records: the pass gives way once it is set (give_way.h). None: no
  // pass ever gives way.
  GiveWayLookup giveWay = nullptr;
};

struct AdapterInfo {
  std::string name;
  bool software = false;
  bool hostRendering = false;  // the CPU render path runs (DeviceOptions::renderPath)
};

class Device {
 public:
  // DXGI_ERROR_UNSUPPORTED without a Vulkan 1.3 device that has what the
  // layer needs (or without the validation layer when it is asked for).
  static HRESULT create(const DeviceOptions& options, std::unique_ptr<Device>* device);

  virtual ~Device() = default;

  virtual const AdapterInfo& adapterInfo() const = 0;
  virtual Context& immediateContext() = 0;

  // What the device does with a format, as FORMAT_SUPPORT_* bits; E_FAIL
  // for a format the layer does not know.
  virtual HRESULT checkFormatSupport(Format format, std::uint32_t* support) const = 0;

  // Sides 1 to 16384. Bind flags the format cannot do are E_INVALIDARG, as
  // are views on staging textures and CPU access that does not fit the usage
  // (staging: read and/or write; dynamic: write; default: none). With
  // initial data the rows are uploaded before any later call sees the
  // texture.
  virtual HRESULT createTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData,
                                  std::shared_ptr<Texture2D>* texture) = 0;
  // Constant buffers: multiple of 16 bytes, at most 65536.
  virtual HRESULT createBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                               std::shared_ptr<Buffer>* buffer) = 0;

  // Views of the whole texture in its format; the texture needs the
  // matching bind flag, else E_INVALIDARG.
  virtual HRESULT createShaderResourceView(const std::shared_ptr<Texture2D>& texture,
                                           std::shared_ptr<ShaderResourceView>* view) = 0;
  virtual HRESULT createRenderTargetView(const std::shared_ptr<Texture2D>& texture,
                                         std::shared_ptr<RenderTargetView>* view) = 0;
  virtual HRESULT createUnorderedAccessView(const std::shared_ptr<Texture2D>& texture,
                                            std::shared_ptr<UnorderedAccessView>* view) = 0;

  // SPIR-V from compileShader or an EmbeddedShader; E_INVALIDARG when it is
  // not a compute shader or uses resources the layer cannot bind.
  virtual HRESULT createComputeShader(const void* bytecode, std::size_t size,
                                      std::shared_ptr<ComputeShader>* shader) = 0;

  // SPIR-V of a vertex or pixel shader (E_INVALIDARG for another stage, or
  // for a vertex shader that reads anything but constant buffers).
  virtual HRESULT createVertexShader(const void* bytecode, std::size_t size,
                                     std::shared_ptr<VertexShader>* shader) = 0;
  virtual HRESULT createPixelShader(const void* bytecode, std::size_t size,
                                    std::shared_ptr<PixelShader>* shader) = 0;
  // Elements for the input signature of the vertex shader `bytecode`: every
  // input it declares (other than system values) needs an element of the
  // same semantic (names compare without regard to case) and a format of its
  // component type, else E_INVALIDARG.
  virtual HRESULT createInputLayout(const InputElementDesc* elements, std::uint32_t count, const void* bytecode,
                                    std::size_t size, std::shared_ptr<InputLayout>* layout) = 0;

  // E_INVALIDARG for what the description or the device cannot do (see
  // types.h; dual-source factors and wireframe need the device's features).
  virtual HRESULT createBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* state) = 0;
  virtual HRESULT createRasterizerState(const RasterizerDesc& desc, std::shared_ptr<RasterizerState>* state) = 0;
  virtual HRESULT createSamplerState(const SamplerDesc& desc, std::shared_ptr<SamplerState>* state) = 0;

  virtual HRESULT checkFeatureSupport(FeatureOptions* options) const = 0;
  // Tests: from now on rasterizer-ordered views keep their order by
  // serialised draws, every primitive a batch of its own, even on a device
  // with fragment interlock (as DeviceOptions::serialisedOrder at creation).
  virtual void setSerialisedOrder(bool serialised) = 0;

  // Gives a shader its name: with host rendering, a shader whose name has
  // a host kernel runs on the CPU from now on.
  virtual void nameShader(PixelShader& shader, std::string_view name) = 0;
  virtual void nameShader(VertexShader& shader, std::string_view name) = 0;
  virtual void nameShader(ComputeShader& shader, std::string_view name) = 0;
  // Tests: with false every shader runs on the device again (host images
  // stay where they are), so that a kernel and its shader can be compared.
  virtual void setHostKernels(bool enabled) = 0;

  // Memory. Released textures are kept a while for reuse and destroyed once
  // the device has finished with them, promptly: before new memory is
  // allocated, what the device has finished with is freed. Memory that is
  // host memory (all of a software device's) is charged to the owner's
  // budget from now on: each allocation holds a share while it lives. When
  // an allocation would pass the bound (the charge is refused, or the
  // device has no more), the layer first gives back what it holds idle,
  // after waiting for the device's work, and tries once more; past that the
  // creation fails with E_OUTOFMEMORY. Safe from any thread.
  virtual void setMemoryCharge(MemoryCharge charge) = 0;
  // Gives back what the layer holds idle, after waiting for all the work
  // given to the device: released textures kept for reuse, and everything
  // waiting for the device to finish with it.
  virtual void reclaimMemory() = 0;
  // Bytes of device memory allocated and not yet freed: textures in use,
  // kept for reuse or waiting to be destroyed, and upload memory.
  virtual std::uint64_t memoryInUse() const = 0;

  // S_OK while the device works; the failure that stopped it otherwise
  // (DXGI_ERROR_DEVICE_REMOVED, E_OUTOFMEMORY).
  virtual HRESULT removedReason() const = 0;

 protected:
  Device() = default;
};

}  // namespace Platform::Gpu
