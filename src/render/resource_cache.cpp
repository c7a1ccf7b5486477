#include "render/resource_cache.h"

#include "media/gpu_image.h"

namespace Render {

void ResourceCache::set(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image) {
  const std::int64_t cost =
      image ? static_cast<std::int64_t>(image->width) * static_cast<std::int64_t>(image->height) : 0;
  insert(name, std::move(image), cost);
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::getOrCreate(const std::string& name, std::uint32_t width,
                                                                  std::uint32_t height) {
  auto image = find(name);
  if (!image || image->width != width || image->height != height)
    image = std::make_shared<Media::ResourceBuffer>(width, height);
  set(name, image);
  return image;
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::storeImage(const std::string& name,
                                                                 const Media::ImageBuffer& image) {
  auto buffer = std::make_shared<Media::ResourceBuffer>();
  buffer->createFromImage(image);
  set(name, buffer);
  return buffer;
}

}  // namespace Render
