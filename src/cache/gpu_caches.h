#pragma once
// The caches of what the model input draws: 3-D models read from OBJ files,
// and image files uploaded as GPU textures. Each is a preload cache with its
// budget in the "Cache" section; the texture cache reads its images through
// the image cache and can be turned off, which makes every request upload
// the image again.
#include <cstdint>
#include <memory>
#include <string>

#include "cache/cache_key.h"
#include "cache/media_caches.h"
#include "cache/preload_cache.h"

namespace Media {
class ImageBuffer;
class ModelBuffer;
class ResourceBuffer;
}  // namespace Media

namespace Cache {

// A working-format GPU image of a CPU image (uploaded as it is when it
// already has that format, else converted with the default YUV options);
// the CPU image is let go of once it is on the device.
std::shared_ptr<Media::ResourceBuffer> makeSharedResourceBuffer(std::shared_ptr<const Media::ImageBuffer> image);
std::unique_ptr<Media::ResourceBuffer> createResourceBuffer(std::shared_ptr<const Media::ImageBuffer> image);

class ModelCache {
 public:
  using Store = System::PreLoadCache<ModelCacheKey, Media::ModelBuffer>;

  ModelCache();
  ~ModelCache();

  // The model of an OBJ file, loaded and waited for when missing; none when
  // the file is not a readable model. A path that begins with "*" names the
  // file after it, loaded with the adjusted coordinate system.
  std::shared_ptr<Media::ModelBuffer> getModel(const std::wstring& path);
  void preloadModel(const std::wstring& path);
  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return setting_.megabytes; }
  // The bytes a model counts against the budget: each data array rounded
  // down to a multiple of 32.
  static std::int64_t byteSize(const Media::ModelBuffer& model);
  Store& cache() { return cache_; }

 private:
  void loadModel(const ModelCacheKey& key);

  CacheSetting setting_{"ModelCacheSize", 64};
  Store cache_{16};
};

class VramCache {
 public:
  using Store = System::PreLoadCache<VramCacheKey, Media::ResourceBuffer>;

  explicit VramCache(ImageCache& images);
  ~VramCache();

  // The image file as a GPU texture, none when it cannot be read. With the
  // cache on, one cached texture that callers share and must not change;
  // with it off, a new upload every time.
  std::shared_ptr<Media::ResourceBuffer> getResource(const std::wstring& path);
  // A texture the caller owns.
  std::unique_ptr<Media::ResourceBuffer> getResourceCopy(const std::wstring& path);
  // Whether the texture is cached or being loaded (the image cache then
  // needs no preload).
  bool holds(const std::wstring& path);
  // 0 or less turns the cache off.
  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return setting_.megabytes; }
  bool isEnabled() const { return setting_.megabytes > 0; }
  Store& cache() { return cache_; }

 private:
  void loadTexture(const VramCacheKey& key);
  std::shared_ptr<Media::ResourceBuffer> getCached(const std::wstring& path);

  ImageCache& images_;
  CacheSetting setting_{"VramCacheSize", 384, true};
  Store cache_{16};
};

}  // namespace Cache
