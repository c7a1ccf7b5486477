#include "script/script_memory.h"

#include <algorithm>
#include <limits>

#include "media/gpu_image.h"
#include "script/run_bounds.h"
#include "script/script_call.h"
#include "script/script_instance.h"

namespace Plugin {

namespace {

constexpr std::uint64_t kMaxSide = 16384;

std::size_t toSize(std::uint64_t bytes) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::size_t>::max()));
}

std::uint64_t pixelBytes(Platform::Gpu::Format format) {
  const std::uint32_t bytes = Media::imageBytesPerPixel(format);
  // A format the CPU images do not carry is counted as the widest one.
  return bytes != 0 ? bytes : 16;
}

std::uint64_t pixelsOf(std::uint64_t width, std::uint64_t height) {
  return std::min(width, kMaxSide) * std::min(height, kMaxSide);
}

std::uint64_t bytesOf(std::uint64_t width, std::uint64_t height, Platform::Gpu::Format format) {
  return pixelsOf(width, height) * pixelBytes(format);
}

}  // namespace

void chargeMemory(Lua::State* L, std::uint64_t bytes) {
  if (!MemoryLimit::reserve(*currentModule, L, toSize(bytes))) raiseError(kMemoryLimitMessage);
}

std::uint64_t imageBytes(std::uint64_t width, std::uint64_t height) {
  const Media::Direct3DService* device = Media::Direct3DService::Get();
  return bytesOf(width, height, device != nullptr ? device->pixelFormat : Platform::Gpu::FORMAT_R16G16B16A16_FLOAT);
}

std::uint64_t canvasBytes(std::uint64_t width, std::uint64_t height) { return pixelsOf(width, height) * 4; }

void chargeImage(Lua::State* L, std::uint64_t width, std::uint64_t height) { chargeMemory(L, imageBytes(width, height)); }

void holdImage(Lua::State* L, const Media::ResourceBuffer* image) {
  if (image == nullptr || image->texture == nullptr) return;
  holdMemory(L, bytesOf(image->width, image->height, image->format), image->texture);
}

void holdMemory(Lua::State* L, std::uint64_t bytes, std::weak_ptr<const void> owner) {
  MemoryLimit::hold(*currentModule, L, toSize(bytes), std::move(owner));
}

std::unique_ptr<Media::ResourceBuffer> makeImage(Lua::State* L, std::uint32_t width, std::uint32_t height) {
  chargeImage(L, width, height);
  auto image = std::make_unique<Media::ResourceBuffer>(width, height);
  holdImage(L, image.get());
  return image;
}

std::unique_ptr<Media::ResourceBuffer> copyImage(Lua::State* L, const Media::ResourceBuffer& image) {
  chargeMemory(L, bytesOf(image.width, image.height, image.format));
  std::unique_ptr<Media::ResourceBuffer> copy = image.clone();
  holdImage(L, copy.get());
  return copy;
}

std::unique_ptr<Media::ResourceBuffer> uploadImage(Lua::State* L, const Media::ImageBuffer& image) {
  chargeImage(L, image.width, image.height);
  auto uploaded = std::make_unique<Media::ResourceBuffer>();
  uploaded->createFromImage(image);
  holdImage(L, uploaded.get());
  return uploaded;
}

std::unique_ptr<Media::ResourceBuffer> frameImage(Lua::State* L, Media::RenderBuffer& frame, bool copy) {
  chargeImage(L, frame.width, frame.height);
  std::unique_ptr<Media::ResourceBuffer> image = frame.toResourceBuffer(copy);
  holdImage(L, image.get());
  return image;
}

void keepImage(Lua::State* L, std::unique_ptr<Media::ResourceBuffer>& image) {
  holdImage(L, image.get());
  if (MemoryLimit::reserve(*currentModule, L, 0)) return;
  image.reset();
  raiseError(kMemoryLimitMessage);
}

}  // namespace Plugin
