// Uploads, copies and clears.
#include <algorithm>
#include <cstring>

#include "platform/gpu/context_impl.h"

namespace Platform::Gpu {
namespace {

constexpr VkDeviceSize kUploadBand = 32ull << 20;

// A region of a texture, clamped to its size; empty when nothing is left.
struct Region {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool empty() const { return width == 0 || height == 0; }
};

// A copy between rows of pitch bytes in a buffer, starting at (bx, by), and
// the image region at (ix, iy).
VkBufferImageCopy bufferImageCopy(std::uint32_t pitch, std::uint32_t texel, std::uint32_t bx, std::uint32_t by,
                                  std::uint32_t ix, std::uint32_t iy, std::uint32_t width, std::uint32_t height) {
  VkBufferImageCopy copy{};
  copy.bufferOffset = VkDeviceSize{by} * pitch + VkDeviceSize{bx} * texel;
  copy.bufferRowLength = pitch / texel;
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageOffset = {static_cast<std::int32_t>(ix), static_cast<std::int32_t>(iy), 0};
  copy.imageExtent = {width, height, 1};
  return copy;
}

Region clampBox(const Box* box, std::uint32_t width, std::uint32_t height) {
  if (!box) return {0, 0, width, height};
  if (box->front >= box->back) return {};
  const std::uint32_t right = std::min(box->right, width);
  const std::uint32_t bottom = std::min(box->bottom, height);
  if (box->left >= right || box->top >= bottom) return {};
  return {box->left, box->top, right - box->left, bottom - box->top};
}

// Copies between buffers stay on the CPU: their contents live there.
void copyBytes(BufferImpl& destination, std::uint32_t at, BufferImpl& source, std::uint32_t from,
               std::uint32_t length) {
  if (destination.mapped || source.mapped) return;
  const std::size_t end = std::min<std::size_t>(source.data.size(), std::size_t{from} + length);
  if (from >= end || at >= destination.data.size()) return;
  const std::size_t count = std::min(end - from, destination.data.size() - at);
  std::memmove(destination.data.data() + at, source.data.data() + from, count);
  ++destination.version;
}

}  // namespace

HRESULT ContextImpl::upload(TextureImpl& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                            std::uint32_t height, const void* data, std::uint32_t rowPitch) {
  auto hold = lock();
  if (!texture.image || !data || width == 0 || height == 0) return S_OK;
  const FormatInfo& format = texture.format;
  const std::uint32_t rowBytes = width * format.texelBytes;
  // Large pictures go up in bands, so that upload memory stays bounded.
  const std::uint32_t bandRows = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kUploadBand / rowBytes));
  const auto* source = static_cast<const std::uint8_t*>(data);
  ImageAlloc& image = *texture.image;
  if (core_->hostRendering && uploadOnHost(image, x, y, width, height, data, rowPitch)) return S_OK;
  for (std::uint32_t first = 0; first < height; first += bandRows) {
    const std::uint32_t rows = std::min(bandRows, height - first);
    const VkDeviceSize size = VkDeviceSize{rowBytes} * rows;
    VkCommandBuffer commands = record(size);
    Slice slice;
    if (commands && !allocate(size, 16, &slice)) {
      // Upload memory refused: what the device holds idle goes back first.
      finishHeld();
      commands = record(size);
      if (commands && !allocate(size, 16, &slice)) commands = VK_NULL_HANDLE;
    }
    if (!commands) return E_OUTOFMEMORY;
    for (std::uint32_t row = 0; row < rows; ++row) {
      const std::uint8_t* from = source + std::size_t{first + row} * rowPitch;
      std::uint8_t* to = slice.data + VkDeviceSize{row} * rowBytes;
      if (format.packed422) {
        expand422(from, to, width);
      } else {
        std::memcpy(to, from, rowBytes);
      }
    }
    prepare({{&image, true, &image}});
    VkBufferImageCopy copy = bufferImageCopy(rowBytes, format.texelBytes, 0, 0, x, y + first, width, rows);
    copy.bufferOffset = slice.offset;
    vkCmdCopyBufferToImage(commands, slice.buffer, image.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
  }
  return S_OK;
}

void ContextImpl::updateSubresource(Resource& destination, const Box* box, const void* data,
                                    std::uint32_t rowPitch, std::uint32_t) {
  auto hold = lock();
  if (!data) return;
  if (destination.kind() == Resource::Kind::Buffer) {
    auto& buffer = static_cast<BufferImpl&>(destination);
    const std::uint32_t size = buffer.desc().byteWidth;
    const std::uint32_t left = box ? box->left : 0;
    const std::uint32_t right = box ? std::min(box->right, size) : size;
    if (buffer.mapped || left >= right) return;
    std::memcpy(buffer.data.data() + left, data, right - left);
    ++buffer.version;
    return;
  }
  writeTexture(static_cast<TextureImpl&>(destination), box, data, rowPitch);
}

HRESULT ContextImpl::writeTexture(Texture2D& destination, const Box* box, const void* data, std::uint32_t rowPitch) {
  auto hold = lock();
  auto& texture = static_cast<TextureImpl&>(destination);
  if (!data || texture.desc().usage != Usage::Default || texture.mapped) return E_INVALIDARG;
  const Region region = clampBox(box, texture.desc().width, texture.desc().height);
  return region.empty() ? S_OK : upload(texture, region.x, region.y, region.width, region.height, data, rowPitch);
}

void ContextImpl::copyResource(Resource& destination, Resource& source) {
  auto hold = lock();
  if (destination.kind() != source.kind() || &destination == &source) return;
  if (destination.kind() == Resource::Kind::Buffer) {
    auto& to = static_cast<BufferImpl&>(destination);
    auto& from = static_cast<BufferImpl&>(source);
    if (to.data.size() == from.data.size()) copyBytes(to, 0, from, 0, static_cast<std::uint32_t>(from.data.size()));
    return;
  }
  auto& to = static_cast<TextureImpl&>(destination);
  auto& from = static_cast<TextureImpl&>(source);
  if (to.desc().width != from.desc().width || to.desc().height != from.desc().height) return;
  copyTexture(to, 0, 0, from, 0, 0, from.desc().width, from.desc().height);
}

void ContextImpl::copySubresourceRegion(Resource& destination, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                                        Resource& source, const Box* sourceBox) {
  auto hold = lock();
  if (destination.kind() != source.kind() || z != 0) return;
  if (destination.kind() == Resource::Kind::Buffer) {
    auto& to = static_cast<BufferImpl&>(destination);
    auto& from = static_cast<BufferImpl&>(source);
    const std::uint32_t left = sourceBox ? sourceBox->left : 0;
    const std::uint32_t right = sourceBox ? sourceBox->right : static_cast<std::uint32_t>(from.data.size());
    if (left < right) copyBytes(to, x, from, left, right - left);
    return;
  }
  auto& to = static_cast<TextureImpl&>(destination);
  auto& from = static_cast<TextureImpl&>(source);
  Region region = clampBox(sourceBox, from.desc().width, from.desc().height);
  if (region.empty() || x >= to.desc().width || y >= to.desc().height) return;
  region.width = std::min(region.width, to.desc().width - x);
  region.height = std::min(region.height, to.desc().height - y);
  // Overlapping copies within one texture have no defined result; skip them.
  if (&to == &from && x < region.x + region.width && region.x < x + region.width && y < region.y + region.height &&
      region.y < y + region.height) {
    return;
  }
  copyTexture(to, x, y, from, region.x, region.y, region.width, region.height);
}

void ContextImpl::copyTexture(TextureImpl& to, std::uint32_t dx, std::uint32_t dy, TextureImpl& from,
                              std::uint32_t sx, std::uint32_t sy, std::uint32_t width, std::uint32_t height) {
  if (to.format.family != from.format.family || to.mapped || from.mapped) return;
  if (core_->hostRendering && copyOnHost(to, dx, dy, from, sx, sy, width, height)) return;
  VkCommandBuffer commands = record(0);
  if (!commands) return;
  const std::uint32_t texel = to.format.texelBytes;
  if (from.image && to.image) {
    const VkImageSubresourceLayers layers{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    prepare({{from.image.get(), false, from.image.get()}, {to.image.get(), true, to.image.get()}});
    VkImageCopy copy{};
    copy.srcSubresource = layers;
    copy.srcOffset = {static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy), 0};
    copy.dstSubresource = layers;
    copy.dstOffset = {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), 0};
    copy.extent = {width, height, 1};
    vkCmdCopyImage(commands, from.image->image, VK_IMAGE_LAYOUT_GENERAL, to.image->image, VK_IMAGE_LAYOUT_GENERAL,
                   1, &copy);
  } else if (from.image && to.staging) {
    prepare({{from.image.get(), false, from.image.get()}, {to.staging.get(), true, nullptr}});
    const auto copy = bufferImageCopy(to.staging->rowPitch, texel, dx, dy, sx, sy, width, height);
    vkCmdCopyImageToBuffer(commands, from.image->image, VK_IMAGE_LAYOUT_GENERAL, to.staging->block.buffer, 1, &copy);
  } else if (from.staging && to.image) {
    prepare({{from.staging.get(), false, nullptr}, {to.image.get(), true, to.image.get()}});
    const auto copy = bufferImageCopy(from.staging->rowPitch, texel, sx, sy, dx, dy, width, height);
    vkCmdCopyBufferToImage(commands, from.staging->block.buffer, to.image->image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
  } else if (from.staging && to.staging) {
    prepare({{from.staging.get(), false, nullptr}, {to.staging.get(), true, nullptr}});
    std::vector<VkBufferCopy> rows(height);
    for (std::uint32_t row = 0; row < height; ++row) {
      rows[row].srcOffset = VkDeviceSize{sy + row} * from.staging->rowPitch + VkDeviceSize{sx} * texel;
      rows[row].dstOffset = VkDeviceSize{dy + row} * to.staging->rowPitch + VkDeviceSize{dx} * texel;
      rows[row].size = VkDeviceSize{width} * texel;
    }
    vkCmdCopyBuffer(commands, from.staging->block.buffer, to.staging->block.buffer, height, rows.data());
  }
}

void ContextImpl::clearImage(ImageAlloc& image, const float values[4]) {
  if (core_->hostRendering && clearOnHost(image, values)) return;
  VkCommandBuffer commands = record(0);
  if (!commands) return;
  VkClearColorValue color{};
  if (image.format->format == FORMAT_A8_UNORM) {
    color.float32[0] = values[3];
  } else {
    std::copy(values, values + 4, color.float32);
  }
  prepare({{&image, true, &image}});
  const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdClearColorImage(commands, image.image, VK_IMAGE_LAYOUT_GENERAL, &color, 1, &range);
}

void ContextImpl::clearRenderTargetView(RenderTargetView& view, const float rgba[4]) {
  auto hold = lock();
  if (core_->hostRendering && core_->hostKernelsEnabled && deferClear(view.texture(), rgba)) return;
  clearImage(static_cast<ViewImpl<RenderTargetView>&>(view).image(), rgba);
}

void ContextImpl::clearUnorderedAccessViewFloat(UnorderedAccessView& view, const float values[4]) {
  auto hold = lock();
  clearImage(static_cast<ViewImpl<UnorderedAccessView>&>(view).image(), values);
}

}  // namespace Platform::Gpu
