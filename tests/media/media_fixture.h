#pragma once
// The Direct3D service on a software device with validation on (a warning
// or error fails the test), with the state lists and the shared quads
// registered as the resource service will register them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader.h"
#include "media/shader_list.h"
#include "media/state_list.h"

namespace MediaTesting {

namespace Gpu = Platform::Gpu;

class MediaGpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void TearDown() override;

  static Media::Direct3DService& service() { return *Media::Direct3DService::Get(); }
  static Gpu::Context& context() { return *service().context; }
  static Shader::SamplerStateList& samplers() { return *Media::neighbours().shared.samplerStates; }
  static Shader::BlendStateList& blends() { return *Media::neighbours().shared.blendStates; }
  static Shader::RasterizerStateList& rasterizers() { return *Media::neighbours().shared.rasterizerStates; }

  // A working-format image of the given RGBA values (four per pixel).
  static std::unique_ptr<Media::ResourceBuffer> image(std::uint32_t width, std::uint32_t height,
                                                      const std::vector<float>& rgba);
  static std::unique_ptr<Media::PixelShader> pixelShader(const std::string& source);

 public:
  static void fill(Gpu::Texture2D& texture, const std::vector<float>& rgba);
  // Read back through a CPU-access buffer; four floats per pixel for the
  // working format, one per pixel for masks.
  static std::vector<float> pixels(Gpu::Texture2D& texture);
  // The service on the validating software device, without the lists;
  // `prepare` may change the installed configuration files first.
  static void startService(const std::function<void(const std::filesystem::path& install)>& prepare = {});
  static void stopService();
  // What validation reported since the last call, cleared. A test that
  // starts the service outside this fixture checks these itself, so they
  // are never blamed on a later test.
  static std::vector<std::string> takeValidationMessages();

 private:
  struct Shared;
  static std::unique_ptr<Shared> shared_;
};

}  // namespace MediaTesting
