#include "media/temp_buffers.h"

#include "media/gpu_image.h"

namespace Media {

void setTempBuffer(Effect::TempBufferMap& buffers, const std::string& name, std::shared_ptr<ResourceBuffer> image) {
  const std::int64_t cost =
      image ? static_cast<std::int64_t>(image->width) * static_cast<std::int64_t>(image->height) : 0;
  buffers.insert(name, std::move(image), cost);
}

std::shared_ptr<ResourceBuffer> getOrCreateTempBuffer(Effect::TempBufferMap& buffers, const std::string& name,
                                                      std::uint32_t width, std::uint32_t height) {
  auto image = buffers.find(name);
  if (!image || image->width != width || image->height != height)
    image = std::make_shared<ResourceBuffer>(width, height);
  setTempBuffer(buffers, name, image);
  return image;
}

std::shared_ptr<ResourceBuffer> storeTempImage(Effect::TempBufferMap& buffers, const std::string& name,
                                               const ImageBuffer& image) {
  auto buffer = std::make_shared<ResourceBuffer>();
  buffer->createFromImage(image);
  setTempBuffer(buffers, name, buffer);
  return buffer;
}

}  // namespace Media
