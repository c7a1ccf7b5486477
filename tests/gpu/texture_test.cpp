#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gpu_fixture.h"
#include "platform/os/memory.h"

namespace GpuTesting {
namespace {

using Platform::DXGI_ERROR_INVALID_CALL;
using Platform::E_FAIL;
using Platform::E_INVALIDARG;
using Platform::S_OK;

class Textures : public GpuTest {};

constexpr Format kAllFormats[] = {FORMAT_R16G16B16A16_FLOAT, FORMAT_A8_UNORM,          FORMAT_R32_FLOAT,
                                  FORMAT_R8G8B8A8_UNORM,     FORMAT_B8G8R8A8_UNORM,    FORMAT_B8G8R8X8_UNORM,
                                  FORMAT_R16G16B16A16_UNORM, FORMAT_R16G16B16A16_SNORM, FORMAT_G8R8_G8B8_UNORM};

// Bytes of a picture in the format, without NaNs for the float formats.
std::vector<std::uint8_t> picture(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  auto bytes = pattern(std::size_t{rowBytes(format, width)} * height, seed);
  if (format == FORMAT_R32_FLOAT) {
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] &= 0x3F;
  } else if (format == FORMAT_R16G16B16A16_FLOAT) {
    for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x3F;
  }
  return bytes;
}

std::uint32_t widthFor(Format format) { return format == FORMAT_G8R8_G8B8_UNORM ? 38 : 37; }

TEST_F(Textures, EveryFormatUploadsAndReadsBackItsBytes) {
  for (Format format : kAllFormats) {
    SCOPED_TRACE(format);
    const std::uint32_t width = widthFor(format);
    const auto bytes = picture(format, width, 5, format);
    auto texture = this->texture(format, width, 5, BIND_SHADER_RESOURCE, bytes.data());
    ASSERT_TRUE(texture);
    EXPECT_EQ(readBack(*texture), bytes);
  }
}

TEST_F(Textures, PicturesLargerThanOneUploadBandArriveWhole) {
  const auto bytes = picture(FORMAT_R16G16B16A16_FLOAT, 4096, 1100, 12);  // 36 MB
  auto texture = this->texture(FORMAT_R16G16B16A16_FLOAT, 4096, 1100, BIND_SHADER_RESOURCE, bytes.data());
  EXPECT_TRUE(readBack(*texture) == bytes);
}

// The VmFlags of the process's mapping that holds the address; empty where
// none does.
std::string mappingFlags(const void* at) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  std::ifstream smaps("/proc/self/smaps");
  bool holds = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &start, &end) == 2 && line.find(':') > line.find(' '))
      holds = start <= address && address < end;
    if (holds && line.rfind("VmFlags:", 0) == 0) return line + " ";
  }
  return {};
}

// The CPU path's images ask for huge pages while they live: passes read and
// write them whole at every frame, and in small pages a steady frame took
// a tenth more CPU time. Their memory asks for none once it goes back to
// the heap, which keeps what it frees: what it gave back of a widening
// chain's was filled in whole huge pages again, twice the memory. Images
// of a heap's size and of the size mapped apart, their bytes unchanged.
TEST_F(Textures, HostImagesAskForHugePagesWhileTheyLive) {
  if (!device().adapterInfo().hostRendering) GTEST_SKIP() << "images live on the device";
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) GTEST_SKIP() << "the system has no huge pages";
  for (const std::uint32_t height : {1100u, 600u}) {  // 36 MB, 20 MB
    SCOPED_TRACE(height);
    const auto bytes = picture(FORMAT_R16G16B16A16_FLOAT, 4096, height, height);
    auto texture = this->texture(FORMAT_R16G16B16A16_FLOAT, 4096, height, BIND_SHADER_RESOURCE | BIND_RENDER_TARGET,
                                 bytes.data());
    ASSERT_TRUE(texture);
    EXPECT_TRUE(readBack(*texture) == bytes);
    // Within the first whole huge page of the image.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto data = reinterpret_cast<std::uintptr_t>(context().hostImage(*texture).data);
    ASSERT_NE(data, 0u);
    const auto* inside = reinterpret_cast<const void*>(((data + kHugePage - 1) & ~(kHugePage - 1)) + 4096);
    EXPECT_NE(mappingFlags(inside).find(" hg "), std::string::npos) << mappingFlags(inside);
    texture.reset();
    device().reclaimMemory();  // what is kept for reuse goes back too
    EXPECT_EQ(mappingFlags(inside).find(" hg "), std::string::npos) << mappingFlags(inside);
  }
}

// Released images are kept for reuse, but those of sizes that never recur
// (a widening chain's) keep to a share of what may be kept: they filled
// all of it, 1 GiB on the CPU path, with images nothing asked for again.
// The first sizes kept are taken back when asked for again.
TEST_F(Textures, ReleasedImagesOfSizesThatNeverRecurKeepToAShareOfWhatIsKept) {
  if (!device().adapterInfo().hostRendering) GTEST_SKIP() << "images live on the device";
  constexpr std::uint32_t kBind = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET;
  constexpr std::uint64_t kImage = 4096ull * 700 * 8;  // at most 22 MB
  device().reclaimMemory();
  const std::uint64_t before = device().memoryInUse();
  for (std::uint32_t height = 640; height < 680; ++height)  // 840 MB
    ASSERT_TRUE(texture(FORMAT_R16G16B16A16_FLOAT, 4096, height, kBind));
  const std::uint64_t kept = device().memoryInUse() - before;
  EXPECT_LE(kept, (256ull << 20) + kImage);
  EXPECT_GE(kept, 128ull << 20);
  std::vector<std::shared_ptr<Texture2D>> again;
  for (std::uint32_t height = 640; height < 645; ++height)
    again.push_back(texture(FORMAT_R16G16B16A16_FLOAT, 4096, height, kBind));
  EXPECT_EQ(device().memoryInUse() - before, kept) << "a kept size was made anew";
}

// Once sizes that never recur have filled their share, a size asked for
// again is kept all the same: a steady frame's images were made anew at
// every frame after a widening chain.
TEST_F(Textures, ASizeThatRecursIsKeptWhateverFilledTheShare) {
  constexpr std::uint32_t kBind = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET;
  device().reclaimMemory();
  for (std::uint32_t height = 700; height < 730; ++height)  // 700 MB, each asked for once
    ASSERT_TRUE(texture(FORMAT_R16G16B16A16_FLOAT, 4096, height, kBind));
  std::vector<bool> made;
  for (int frame = 0; frame < 4; ++frame) {
    const std::uint64_t before = device().memoryInUse();
    auto steady = texture(FORMAT_R16G16B16A16_FLOAT, 4000, 500, kBind);
    ASSERT_TRUE(steady);
    made.push_back(device().memoryInUse() > before);
  }
  EXPECT_EQ(made, (std::vector<bool>{true, true, false, false})) << "made anew at each frame";
}

// While the process is near its memory bound, a released image is not
// kept for reuse: its memory goes back, and the next image of its size is
// made anew. Far from it, a steady frame's images are taken back.
TEST_F(Textures, ReleasedImagesAreNotKeptWhileMemoryIsShort) {
  constexpr std::uint32_t kBind = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET;
  const struct {
    const char* name;
    std::uint64_t bound;
    std::vector<bool> made;  // from the third frame on: by then a size kept comes back
  } cases[] = {{"no bound", 0, {false, false}}, {"memory short", 1, {true, true}}};
  // The bound, and a look at the process's memory under it; none again
  // at the end.
  const auto bound = [](std::uint64_t bytes) {
    Platform::setResidentBound(bytes);
    Platform::noteBlockToTake(std::uint64_t{64} << 20);
  };
  const std::shared_ptr<void> unbound(nullptr, [&](void*) { bound(0); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device().reclaimMemory();
    bound(c.bound);
    std::vector<bool> made;
    for (int frame = 0; frame < 4; ++frame) {
      const std::uint64_t before = device().memoryInUse();
      auto steady = texture(FORMAT_R16G16B16A16_FLOAT, 3000, 500 + (c.bound != 0 ? 1 : 0), kBind);
      ASSERT_TRUE(steady);
      made.push_back(device().memoryInUse() > before);
    }
    EXPECT_EQ(std::vector<bool>(made.begin() + 2, made.end()), c.made);
  }
}

TEST_F(Textures, EveryFormatTravelsFromAStagingTextureToTheDevice) {
  for (Format format : kAllFormats) {
    SCOPED_TRACE(format);
    const std::uint32_t width = widthFor(format);
    const auto bytes = picture(format, width, 4, format + 100);
    Texture2DDesc desc{width, 4, format, Usage::Staging, 0, CPU_ACCESS_WRITE};
    std::shared_ptr<Texture2D> staging;
    ASSERT_EQ(device().createTexture2D(desc, nullptr, &staging), S_OK);
    MappedSubresource mapped;
    ASSERT_EQ(context().map(*staging, MapType::Write, &mapped), S_OK);
    const std::uint32_t row = rowBytes(format, width);
    for (std::uint32_t y = 0; y < 4; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(mapped.data) + std::size_t{y} * mapped.rowPitch, &bytes[y * row], row);
    }
    context().unmap(*staging);
    auto texture = this->texture(format, width, 4, 0);
    context().copyResource(*texture, *staging);
    EXPECT_EQ(readBack(*texture), bytes);
  }
}

TEST_F(Textures, UpdateSubresourceWritesTheBoxClampedToTheTexture) {
  const auto before = picture(FORMAT_R8G8B8A8_UNORM, 8, 6, 1);
  auto texture = this->texture(FORMAT_R8G8B8A8_UNORM, 8, 6, BIND_SHADER_RESOURCE, before.data());
  const auto rows = pattern(4 * 4 * 10, 2);  // 4 pixels a row, 10 rows; only 3 fit
  const Box box{5, 3, 0, 9, 13, 1};
  context().updateSubresource(*texture, &box, rows.data(), 16, 0);
  auto expected = before;
  for (std::uint32_t y = 3; y < 6; ++y) {
    std::memcpy(&expected[(y * 8 + 5) * 4], &rows[(y - 3) * 16], 3 * 4);
  }
  EXPECT_EQ(readBack(*texture), expected);

  const Box outside{8, 0, 0, 12, 2, 1};
  context().updateSubresource(*texture, &outside, rows.data(), 16, 0);
  EXPECT_EQ(readBack(*texture), expected);
}

// Upload memory the charge refuses, where uploads go through it (the GPU
// render path): the rows are refused in words a caller can act on
// (E_OUTOFMEMORY), a texture made with them is not made, and the texture
// written to keeps what it held.
TEST(UploadMemory, RowsItCannotCarryAreRefused) {
  DeviceOptions options;
  options.adapter = DeviceOptions::Adapter::Software;
  options.renderPath = DeviceOptions::RenderPath::Gpu;
  std::unique_ptr<Device> device;
  ASSERT_EQ(Device::create(options, &device), S_OK);
  Context& context = device->immediateContext();
  const Texture2DDesc desc{64, 64, FORMAT_R8G8B8A8_UNORM, Usage::Default, BIND_SHADER_RESOURCE, 0};
  const auto before = picture(FORMAT_R8G8B8A8_UNORM, 64, 64, 3);
  const SubresourceData first{before.data(), 64 * 4, 0};
  std::shared_ptr<Texture2D> texture;
  ASSERT_EQ(device->createTexture2D(desc, &first, &texture), S_OK);
  device->reclaimMemory();
  // Upload memory comes in blocks of megabytes; a 16 KB texture's own fits.
  device->setMemoryCharge([](std::uint64_t bytes) -> MemoryShare {
    return bytes < (std::uint64_t{1} << 20) ? std::make_shared<int>(0) : nullptr;
  });
  const auto rows = pattern(std::size_t{64} * 64 * 4, 4);
  const HRESULT written = context.writeTexture(*texture, nullptr, rows.data(), 64 * 4);
  const SubresourceData data{rows.data(), 64 * 4, 0};
  std::shared_ptr<Texture2D> made;
  const HRESULT creation = device->createTexture2D(desc, &data, &made);
  device->setMemoryCharge(nullptr);
  EXPECT_EQ(written, Platform::E_OUTOFMEMORY);
  EXPECT_EQ(creation, Platform::E_OUTOFMEMORY);
  EXPECT_FALSE(made);
  EXPECT_EQ(readBackFrom(*device, *texture), before);
  EXPECT_EQ(context.writeTexture(*texture, nullptr, rows.data(), 64 * 4), S_OK);
  EXPECT_EQ(readBackFrom(*device, *texture), rows);
}

TEST_F(Textures, FormatSupportAnswersWhatTheDeviceDoes) {
  const std::uint32_t target = FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_RENDER_TARGET |
                               FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW | FORMAT_SUPPORT_SHADER_SAMPLE;
  struct Case {
    Format format;
    std::uint32_t has;
    std::uint32_t lacks;
  };
  const Case cases[] = {
      {FORMAT_R16G16B16A16_FLOAT, target | FORMAT_SUPPORT_BLENDABLE, 0},
      {FORMAT_A8_UNORM, target, 0},
      {FORMAT_R32_FLOAT, target, 0},
      {FORMAT_R16G16B16A16_SNORM, FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_RENDER_TARGET, 0},
      {FORMAT_B8G8R8A8_UNORM, FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_RENDER_TARGET,
       FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW},
      {FORMAT_G8R8_G8B8_UNORM, FORMAT_SUPPORT_TEXTURE2D | FORMAT_SUPPORT_SHADER_SAMPLE,
       FORMAT_SUPPORT_RENDER_TARGET | FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::uint32_t support = 0;
    ASSERT_EQ(device().checkFormatSupport(c.format, &support), S_OK);
    EXPECT_EQ(support & c.has, c.has);
    EXPECT_EQ(support & c.lacks, 0u);
  }
  std::uint32_t support = 1;
  EXPECT_EQ(device().checkFormatSupport(1, &support), E_FAIL);  // a typeless format
  EXPECT_EQ(support, 0u);
}

TEST_F(Textures, CreationRejectsWhatTheDeviceCannotDo) {
  const std::uint32_t all = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS;
  const Texture2DDesc bad[] = {
      {0, 10, FORMAT_R16G16B16A16_FLOAT, Usage::Default, all, 0},
      {10, 0, FORMAT_R16G16B16A16_FLOAT, Usage::Default, all, 0},
      {16385, 1, FORMAT_A8_UNORM, Usage::Default, all, 0},
      {10, 10, 1, Usage::Default, BIND_SHADER_RESOURCE, 0},
      {10, 10, FORMAT_R8G8B8A8_UNORM, Usage::Default, BIND_SHADER_RESOURCE | BIND_VERTEX_BUFFER, 0},
      {10, 10, FORMAT_B8G8R8A8_UNORM, Usage::Default, BIND_UNORDERED_ACCESS, 0},
      {10, 10, FORMAT_G8R8_G8B8_UNORM, Usage::Default, BIND_RENDER_TARGET, 0},
      {10, 10, FORMAT_R16G16B16A16_FLOAT, Usage::Default, all, CPU_ACCESS_READ},
      {10, 10, FORMAT_R16G16B16A16_FLOAT, Usage::Staging, BIND_SHADER_RESOURCE, CPU_ACCESS_READ},
      {10, 10, FORMAT_R16G16B16A16_FLOAT, Usage::Staging, 0, 0},
      {10, 10, FORMAT_R16G16B16A16_FLOAT, Usage::Dynamic, BIND_RENDER_TARGET, CPU_ACCESS_WRITE},
      {10, 10, FORMAT_R16G16B16A16_FLOAT, Usage::Dynamic, BIND_SHADER_RESOURCE, CPU_ACCESS_READ},
  };
  for (const auto& desc : bad) {
    SCOPED_TRACE(desc.width * 1000 + desc.format);
    std::shared_ptr<Texture2D> texture;
    EXPECT_EQ(device().createTexture2D(desc, nullptr, &texture), E_INVALIDARG);
    EXPECT_FALSE(texture);
  }
  std::shared_ptr<Texture2D> largest;
  EXPECT_EQ(device().createTexture2D({16384, 2, FORMAT_A8_UNORM, Usage::Default, all, 0}, nullptr, &largest), S_OK);

  auto readOnly = texture(FORMAT_R8G8B8A8_UNORM, 4, 4, BIND_SHADER_RESOURCE);
  std::shared_ptr<RenderTargetView> target;
  std::shared_ptr<UnorderedAccessView> access;
  EXPECT_EQ(device().createRenderTargetView(readOnly, &target), E_INVALIDARG);
  EXPECT_EQ(device().createUnorderedAccessView(readOnly, &access), E_INVALIDARG);
  EXPECT_TRUE(srv(readOnly));

  const BufferDesc badBuffers[] = {
      {0, Usage::Default, BIND_VERTEX_BUFFER, 0},
      {20, Usage::Default, BIND_CONSTANT_BUFFER, 0},
      {65552, Usage::Default, BIND_CONSTANT_BUFFER, 0},
      {16, Usage::Staging, BIND_CONSTANT_BUFFER, CPU_ACCESS_READ},
      {16, Usage::Default, BIND_SHADER_RESOURCE, 0},
  };
  for (const auto& desc : badBuffers) {
    std::shared_ptr<Buffer> buffer;
    EXPECT_EQ(device().createBuffer(desc, nullptr, &buffer), E_INVALIDARG);
  }
}

TEST_F(Textures, MapFollowsTheUsage) {
  auto onDevice = texture(FORMAT_R8G8B8A8_UNORM, 4, 4, BIND_SHADER_RESOURCE);
  MappedSubresource mapped;
  EXPECT_EQ(context().map(*onDevice, MapType::Read, &mapped), E_INVALIDARG);

  std::shared_ptr<Texture2D> writeOnly;
  ASSERT_EQ(device().createTexture2D({4, 4, FORMAT_R8G8B8A8_UNORM, Usage::Staging, 0, CPU_ACCESS_WRITE}, nullptr,
                                     &writeOnly),
            S_OK);
  EXPECT_EQ(context().map(*writeOnly, MapType::Read, &mapped), E_INVALIDARG);
  ASSERT_EQ(context().map(*writeOnly, MapType::Write, &mapped), S_OK);
  EXPECT_EQ(mapped.rowPitch % 256, 0u);
  EXPECT_EQ(context().map(*writeOnly, MapType::Write, &mapped), DXGI_ERROR_INVALID_CALL);
  context().unmap(*writeOnly);

  // A dynamic texture takes whole new contents.
  std::shared_ptr<Texture2D> dynamic;
  ASSERT_EQ(device().createTexture2D({3, 2, FORMAT_R8G8B8A8_UNORM, Usage::Dynamic, BIND_SHADER_RESOURCE,
                                      CPU_ACCESS_WRITE},
                                     nullptr, &dynamic),
            S_OK);
  const auto bytes = pattern(3 * 4 * 2, 9);
  ASSERT_EQ(context().map(*dynamic, MapType::WriteDiscard, &mapped), S_OK);
  for (int y = 0; y < 2; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(mapped.data) + y * mapped.rowPitch, &bytes[y * 12], 12);
  }
  context().unmap(*dynamic);
  EXPECT_EQ(readBack(*dynamic), bytes);
}

TEST_F(Textures, ClearsTakeTheChannelsTheFormatKeeps) {
  const float rgba[4] = {0.25f, 0.5f, -2.0f, 0.75f};
  auto working = texture(FORMAT_R16G16B16A16_FLOAT, 3, 2, BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS);
  auto mask = texture(FORMAT_A8_UNORM, 5, 1, BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS);
  auto depth = texture(FORMAT_R32_FLOAT, 2, 2, BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS);
  std::shared_ptr<RenderTargetView> workingTarget;
  std::shared_ptr<RenderTargetView> maskTarget;
  ASSERT_EQ(device().createRenderTargetView(working, &workingTarget), S_OK);
  ASSERT_EQ(device().createRenderTargetView(mask, &maskTarget), S_OK);
  context().clearRenderTargetView(*workingTarget, rgba);
  context().clearRenderTargetView(*maskTarget, rgba);
  const float far[4] = {1e10f, 1e10f, 1e10f, 1e10f};
  context().clearUnorderedAccessViewFloat(*uav(depth), far);

  const auto workingBytes = readBack(*working);
  for (std::size_t i = 0; i < workingBytes.size() / 2; ++i) {
    std::uint16_t half;
    std::memcpy(&half, &workingBytes[i * 2], 2);
    EXPECT_EQ(fromHalf(half), rgba[i % 4]);
  }
  EXPECT_EQ(readBack(*mask), std::vector<std::uint8_t>(5, 191));  // 0.75 of 255, rounded
  const auto depthBytes = readBack(*depth);
  for (std::size_t i = 0; i < 4; ++i) {
    float value;
    std::memcpy(&value, &depthBytes[i * 4], 4);
    EXPECT_EQ(value, 1e10f);
  }
}

}  // namespace
}  // namespace GpuTesting
