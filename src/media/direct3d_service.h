#pragma once
// The Direct3D service: the system's one GPU device and immediate context,
// the working and mask formats, the "Direct3D" section, the start-up checks
// of features and formats, the bind cache that every drawing path consults,
// and the binding and drawing operations all GPU work shares.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/d2d/d2d.h"
#include "platform/gpu/gpu.h"
#include "system/config.h"
#include "system/service.h"

namespace Media {

namespace Gpu = Platform::Gpu;

class VertexShader;
class PixelShader;
class ComputeShader;
class ResourceBuffer;
class RenderBuffer;
class VertexBufferCommon;

struct SampleDesc {
  std::uint32_t count = 1;
  std::uint32_t quality = 0;
};

class Direct3DService : public System::Service<Direct3DService> {
 public:
  Direct3DService();
  ~Direct3DService();
  Direct3DService(const Direct3DService&) = delete;
  Direct3DService& operator=(const Direct3DService&) = delete;

  // How the next service makes its device (tests turn validation on).
  static void setDeviceOptions(const Gpu::DeviceOptions& options);

  // Whether the device's memory that is host memory draws from the memory
  // budget (media/memory_budget.h), and gives back what it holds idle
  // before a picture is refused: on from the start. Tests of the pictures'
  // own share turn it off, which first gives back what is idle.
  void setMemoryBudgeted(bool budgeted);

  std::unique_ptr<Gpu::Device> device;
  Gpu::Context* context = nullptr;
  // The 2-D device and its one context, through which 2-D drawing reaches
  // GPU images; made when the Direct2D service exists.
  std::shared_ptr<Platform::D2d::Device> d2dDevice;
  std::shared_ptr<Platform::D2d::DeviceContext> d2dContext;

  Gpu::Format pixelFormat = Gpu::FORMAT_R16G16B16A16_FLOAT;
  // How the device keeps the camera's ordered views in drawing order.
  Gpu::OrderedViewPath orderedViewPath = Gpu::OrderedViewPath::None;
  Gpu::Format maskFormat = Gpu::FORMAT_A8_UNORM;
  SampleDesc frameSampleDesc;

  // "Direct3D"
  int multiSampleCount = 8;
  int maxAnisotropy = 16;
  int highDpiMode = 1;
  std::wstring outputYUVColorSpace;
  int outputYUVColorRange = 0;

  // The bind cache: the last object bound of each kind (no reference held).
  VertexShader* currentVertexShader = nullptr;
  PixelShader* currentPixelShader = nullptr;
  ComputeShader* currentComputeShader = nullptr;
  Gpu::BlendState* currentBlendState = nullptr;
  Gpu::RasterizerState* currentRasterizerState = nullptr;
  Gpu::SamplerState* currentPixelSampler = nullptr;

  // Binding through the cache: the device call only when the object differs
  // from the cached one. A blend factor always re-binds the blend state, so
  // that the factor reaches the device.
  void bindVertexShader(VertexShader& shader);
  void bindPixelShader(PixelShader& shader);
  void bindComputeShader(ComputeShader& shader);
  void bindBlendState(const std::shared_ptr<Gpu::BlendState>& state, const float* blendFactor = nullptr);
  void bindRasterizerState(const std::shared_ptr<Gpu::RasterizerState>& state);
  void bindPixelSampler(const std::shared_ptr<Gpu::SamplerState>& sampler);
  // Drops a cached object that is going away.
  void forget(const void* object);

  void setRenderTarget(RenderBuffer& target);
  // The target with n unordered-access views at slots 1 to n.
  void setRenderTargetAndUnorderedAccessView(RenderBuffer& target, std::uint32_t count,
                                             const std::shared_ptr<Gpu::UnorderedAccessView>* views);
  void setResourceRenderTarget(ResourceBuffer& target);
  void setComputeUnorderedAccessView(std::uint32_t slot, ResourceBuffer& image);
  void drawVertexBuffer(VertexBufferCommon& buffer);
  // One triangle of 3 vertices of 28 bytes.
  void drawTriangleStrip(const void* vertices);

 private:
  void setTarget(const std::shared_ptr<Gpu::RenderTargetView>& view, std::uint32_t width, std::uint32_t height,
                 std::uint32_t uavCount = 0, const std::shared_ptr<Gpu::UnorderedAccessView>* uavs = nullptr);

  System::Config config_{"Direct3D"};
  System::Config::Int multiSampleCountKey_{config_, "MultiSampleCount", &multiSampleCount};
  System::Config::Int maxAnisotropyKey_{config_, "MaxAnisotropy", &maxAnisotropy};
  System::Config::Int highDpiModeKey_{config_, "HighDpiMode", &highDpiMode};
  System::Config::String outputYUVColorSpaceKey_{config_, "OutputYUVColorSpace", &outputYUVColorSpace};
  System::Config::Int outputYUVColorRangeKey_{config_, "OutputYUVColorRange", &outputYUVColorRange};
  std::optional<System::Config::Saver> saver_;
};

// Mixin of classes that keep the service.
class Direct3DInstance {
 protected:
  Direct3DInstance() : service(Direct3DService::Get()) {}
  Direct3DService* service;
};

struct ConstantBufferCommon {
  // A constant buffer of byteSize bytes, from the data when given; what the
  // out pointer held is released first.
  static void create(std::shared_ptr<Gpu::Buffer>* buffer, const void* data, std::uint32_t byteSize);
};

// A staging texture the CPU reads, for one read-back.
struct CpuAccessBuffer {
  CpuAccessBuffer(std::shared_ptr<Gpu::Texture2D>* texture, std::uint32_t width, std::uint32_t height,
                  Gpu::Format format);
};

}  // namespace Media
