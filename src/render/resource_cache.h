#pragma once
// The temporary image cache of one render: named GPU images costing their
// pixels, trimmed to the capacity from the least recently used end.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/temp_buffer_map.h"

namespace Media {
class ImageBuffer;
}

namespace Render {

class ResourceCache : public Effect::TempBufferMap {
 public:
  explicit ResourceCache(std::int64_t capacity) : TempBufferMap(capacity) {}

  // Stores the image under the name with its pixels as cost.
  void set(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image);
  // The buffer of that name when it has exactly that size, else a new one;
  // either way stored again under the name.
  std::shared_ptr<Media::ResourceBuffer> getOrCreate(const std::string& name, std::uint32_t width,
                                                     std::uint32_t height);
  // Uploads the CPU image (converted to the working format when needed).
  std::shared_ptr<Media::ResourceBuffer> storeImage(const std::string& name, const Media::ImageBuffer& image);
};

}  // namespace Render
