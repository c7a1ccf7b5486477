#include "gpu_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

// In thread-sanitizer builds: the validation layer takes its own locks in
// orders the sanitizer reports; that is the layer's affair, not ours.
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libVkLayer_khronos_validation.so\n"; }

namespace GpuTesting {

std::unique_ptr<Device> GpuTest::device_;
std::mutex GpuTest::messagesMutex_;
std::vector<std::string> GpuTest::messages_;

void GpuTest::SetUpTestSuite() {
  if (device_) return;
  DeviceOptions options;
  options.adapter = DeviceOptions::Adapter::Software;
  options.validation = true;
  options.onValidationMessage = [](const std::string& message) {
    std::lock_guard<std::mutex> lock(messagesMutex_);
    messages_.push_back(message);
  };
  const HRESULT hr = Device::create(options, &device_);
  ASSERT_EQ(hr, Platform::S_OK) << "no software Vulkan device with the validation layer";
}

void GpuTest::TearDownTestSuite() { device_.reset(); }

void GpuTest::TearDown() {
  if (!device_) return;
  // The next test starts with nothing bound.
  context().csSetShader(nullptr);
  context().csSetShaderResources(0, Context::kShaderResourceSlots, nullptr);
  context().csSetUnorderedAccessViews(0, Context::kUnorderedAccessSlots, nullptr);
  context().csSetConstantBuffers(0, Context::kConstantBufferSlots, nullptr);
  context().finish();
  EXPECT_EQ(device_->removedReason(), Platform::S_OK);
  std::lock_guard<std::mutex> lock(messagesMutex_);
  for (const auto& message : messages_) ADD_FAILURE() << "validation: " << message;
  messages_.clear();
}

std::uint32_t rowBytes(Format format, std::uint32_t width) {
  switch (format) {
    case FORMAT_R16G16B16A16_FLOAT:
    case FORMAT_R16G16B16A16_UNORM:
    case FORMAT_R16G16B16A16_SNORM:
      return width * 8;
    case FORMAT_A8_UNORM:
      return width;
    case FORMAT_G8R8_G8B8_UNORM:
      return (width + 1) / 2 * 4;
    default:
      return width * 4;
  }
}

std::shared_ptr<Texture2D> GpuTest::texture(Format format, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t bindFlags, const void* data, std::uint32_t rowPitch) {
  Texture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = bindFlags;
  SubresourceData initial{data, rowPitch ? rowPitch : rowBytes(format, width), 0};
  std::shared_ptr<Texture2D> result;
  EXPECT_EQ(device().createTexture2D(desc, data ? &initial : nullptr, &result), Platform::S_OK);
  return result;
}

std::vector<std::uint8_t> GpuTest::readBack(Texture2D& source) { return readBackFrom(*device_, source); }

std::vector<std::uint8_t> readBackFrom(Device& device, Texture2D& source) {
  Context& context = device.immediateContext();
  Texture2DDesc desc = source.desc();
  desc.usage = Usage::Staging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = CPU_ACCESS_READ;
  std::shared_ptr<Texture2D> staging;
  EXPECT_EQ(device.createTexture2D(desc, nullptr, &staging), Platform::S_OK);
  if (!staging) return {};
  context.copyResource(*staging, source);
  MappedSubresource mapped;
  EXPECT_EQ(context.map(*staging, MapType::Read, &mapped), Platform::S_OK);
  if (!mapped.data) return {};
  const std::uint32_t row = rowBytes(desc.format, desc.width);
  EXPECT_GE(mapped.rowPitch, row);
  std::vector<std::uint8_t> bytes(std::size_t{row} * desc.height);
  for (std::uint32_t y = 0; y < desc.height; ++y) {
    const auto* source = static_cast<const std::uint8_t*>(mapped.data) + std::size_t{y} * mapped.rowPitch;
    std::memcpy(bytes.data() + std::size_t{y} * row, source, row);
  }
  context.unmap(*staging);
  return bytes;
}

std::vector<std::uint8_t> pattern(std::size_t bytes, std::uint32_t seed) {
  std::vector<std::uint8_t> out(bytes);
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& b : out) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

std::shared_ptr<ComputeShader> GpuTest::computeShader(const std::string& source, const std::string& entry) {
  std::vector<std::uint32_t> code;
  std::string messages;
  const HRESULT hr = compileShader(source, "test.hlsl", entry, "cs_5_0", COMPILE_WARNINGS_ARE_ERRORS, &code, &messages);
  EXPECT_EQ(hr, Platform::S_OK) << messages;
  std::shared_ptr<ComputeShader> shader;
  EXPECT_EQ(device().createComputeShader(code.data(), code.size() * 4, &shader), Platform::S_OK);
  return shader;
}

std::shared_ptr<UnorderedAccessView> GpuTest::uav(const std::shared_ptr<Texture2D>& texture) {
  std::shared_ptr<UnorderedAccessView> view;
  EXPECT_EQ(device().createUnorderedAccessView(texture, &view), Platform::S_OK);
  return view;
}

std::shared_ptr<ShaderResourceView> GpuTest::srv(const std::shared_ptr<Texture2D>& texture) {
  std::shared_ptr<ShaderResourceView> view;
  EXPECT_EQ(device().createShaderResourceView(texture, &view), Platform::S_OK);
  return view;
}

std::shared_ptr<Buffer> GpuTest::constants(const void* data, std::uint32_t bytes) {
  BufferDesc desc;
  desc.byteWidth = bytes;
  desc.bindFlags = BIND_CONSTANT_BUFFER;
  SubresourceData initial{data, 0, 0};
  std::shared_ptr<Buffer> buffer;
  EXPECT_EQ(device().createBuffer(desc, &initial, &buffer), Platform::S_OK);
  return buffer;
}

std::uint16_t toHalf(float value) {
  if (value == 0) return std::signbit(value) ? 0x8000 : 0;
  int exponent = 0;
  const float mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  const auto bits = static_cast<std::uint16_t>(std::lround((mantissa * 2 - 1) * 1024));
  // Added, not or-ed: a mantissa that rounds up to 1024 carries into the
  // exponent (0.49999997 is 0.5, not 0.25).
  return static_cast<std::uint16_t>((value < 0 ? 0x8000 : 0) | (((exponent - 1 + 15) << 10) + bits));
}

float fromHalf(std::uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const float mantissa = static_cast<float>(half & 0x3FF);
  float magnitude = exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
  if (exponent == 0x1F)
    magnitude = mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
  return half & 0x8000 ? -magnitude : magnitude;
}

}  // namespace GpuTesting
