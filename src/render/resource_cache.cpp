#include "render/resource_cache.h"

#include "media/temp_buffers.h"

namespace Render {

void ResourceCache::set(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image) {
  Media::setTempBuffer(*this, name, std::move(image));
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::getOrCreate(const std::string& name, std::uint32_t width,
                                                                  std::uint32_t height) {
  return Media::getOrCreateTempBuffer(*this, name, width, height);
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::storeImage(const std::string& name,
                                                                 const Media::ImageBuffer& image) {
  return Media::storeTempImage(*this, name, image);
}

}  // namespace Render
