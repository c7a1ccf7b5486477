#include "media_fixture.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "gpu_fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"

namespace MediaTesting {
namespace {

std::mutex g_messagesMutex;
std::vector<std::string> g_messages;
// The shipped configuration files in a temporary install folder: the
// Direct3D service reads its formats and YUV tables from "system.conf".
std::optional<TestSupport::FolderVariables> g_folders;

}  // namespace

struct MediaGpuTest::Shared {
  Shader::SamplerStateList samplers;
  Shader::BlendStateList blends;
  Shader::RasterizerStateList rasterizers;
  Resource::ShaderList shaders;
  System::Installer installed{Media::neighbours().shared,
                              Media::SharedResources{&shaders, &samplers, &blends, &rasterizers}};
};

std::unique_ptr<MediaGpuTest::Shared> MediaGpuTest::shared_;

void MediaGpuTest::startService(const std::function<void(const std::filesystem::path& install)>& prepare) {
  Gpu::DeviceOptions options;
  options.adapter = Gpu::DeviceOptions::Adapter::Software;
  options.validation = true;
  options.onValidationMessage = [](const std::string& message) {
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_messages.push_back(message);
  };
  Media::Direct3DService::setDeviceOptions(options);
  g_folders.emplace();
  for (const char* name : {"system.conf", "style.conf", "effect.conf"}) {
    std::filesystem::copy_file(std::filesystem::path(TAVREN_DATA_DIR) / name, g_folders->install() / name);
  }
  if (prepare) prepare(g_folders->install());
  System::acquire<Setting::SettingService>();
  try {
    System::acquire<Media::Direct3DService>();
  } catch (...) {
    System::release<Setting::SettingService>();
    g_folders.reset();
    throw;
  }
}

void MediaGpuTest::stopService() {
  System::release<Media::Direct3DService>();
  System::release<Setting::SettingService>();
  g_folders.reset();
}

void MediaGpuTest::SetUpTestSuite() {
  startService();
  shared_ = std::make_unique<Shared>();
}

void MediaGpuTest::TearDownTestSuite() {
  shared_.reset();
  stopService();
}

void MediaGpuTest::TearDown() {
  if (Media::Direct3DService* d3d = Media::Direct3DService::Get()) {
    d3d->context->finish();
    EXPECT_EQ(d3d->device->removedReason(), Platform::S_OK);
  }
  for (const auto& message : takeValidationMessages()) ADD_FAILURE() << "validation: " << message;
}

std::vector<std::string> MediaGpuTest::takeValidationMessages() {
  std::lock_guard<std::mutex> lock(g_messagesMutex);
  return std::exchange(g_messages, {});
}

void MediaGpuTest::fill(Gpu::Texture2D& texture, const std::vector<float>& rgba) {
  std::vector<std::uint16_t> halves(rgba.size());
  for (std::size_t i = 0; i < rgba.size(); ++i) halves[i] = GpuTesting::toHalf(rgba[i]);
  context().updateSubresource(texture, nullptr, halves.data(), texture.desc().width * 8, 0);
}

std::unique_ptr<Media::ResourceBuffer> MediaGpuTest::image(std::uint32_t width, std::uint32_t height,
                                                           const std::vector<float>& rgba) {
  auto made = std::make_unique<Media::ResourceBuffer>(width, height);
  fill(*made->texture, rgba);
  return made;
}

std::vector<float> MediaGpuTest::pixels(Gpu::Texture2D& texture) {
  const Gpu::Texture2DDesc& desc = texture.desc();
  std::shared_ptr<Gpu::Texture2D> staging;
  Media::CpuAccessBuffer(&staging, desc.width, desc.height, desc.format);
  context().copyResource(*staging, texture);
  Gpu::MappedSubresource mapped;
  EXPECT_EQ(context().map(*staging, Gpu::MapType::Read, &mapped), Platform::S_OK);
  std::vector<float> out;
  for (std::uint32_t y = 0; y < desc.height && mapped.data; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(mapped.data) + std::size_t{y} * mapped.rowPitch;
    if (desc.format == Gpu::FORMAT_A8_UNORM) {
      for (std::uint32_t x = 0; x < desc.width; ++x) out.push_back(row[x] / 255.0f);
    } else if (desc.format == Gpu::FORMAT_R32_FLOAT) {
      for (std::uint32_t x = 0; x < desc.width; ++x) {
        float value;
        std::memcpy(&value, row + x * 4, 4);
        out.push_back(value);
      }
    } else {
      for (std::uint32_t i = 0; i < desc.width * 4; ++i) {
        std::uint16_t half;
        std::memcpy(&half, row + i * 2, 2);
        out.push_back(GpuTesting::fromHalf(half));
      }
    }
  }
  context().unmap(*staging);
  return out;
}

std::unique_ptr<Media::PixelShader> MediaGpuTest::pixelShader(const std::string& source) {
  auto shader = std::make_unique<Media::PixelShader>();
  shader->compile("test.hlsl", source, "main");
  return shader;
}

}  // namespace MediaTesting
