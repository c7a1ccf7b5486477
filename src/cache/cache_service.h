#pragma once
// The caches of media that is expensive to decode or build (audio blocks,
// images and frames, models, waveforms, GPU textures), reached by the
// effects through their cache services and by the edit model for waveform
// work. Built after the script service, released in reverse order: the
// texture cache, which waits on the image cache, goes first.
#include <memory>
#include <string>

#include "cache/gpu_caches.h"
#include "cache/media_caches.h"
#include "edit/neighbours.h"
#include "effect/neighbours.h"
#include "system/installer.h"
#include "system/service.h"

namespace Cache {

class CacheService : public System::Service<CacheService>,
                     public Effect::CacheServices,
                     public Edit::SceneCacheServices {
 public:
  CacheService();
  ~CacheService() override;
  CacheService(const CacheService&) = delete;
  CacheService& operator=(const CacheService&) = delete;

  ImageCache imageCache;
  AudioCache audioCache;
  ModelCache modelCache;
  WaveformCache waveformCache{audioCache};
  VramCache vramCache{imageCache};

  // Effect::CacheServices
  std::shared_ptr<Media::ImageBuffer> getImage(const std::wstring& path) override;
  std::shared_ptr<Media::ImageBuffer> getMovieFrame(const std::wstring& path, std::int32_t track,
                                                    double time) override;
  void preloadImage(const std::wstring& path) override;
  void preloadMovieFrame(const std::wstring& path, std::int32_t track, double time) override;
  // Edit::SceneCacheServices
  void drain() override;
  void forgetScene(std::int32_t id) override;

 private:
  System::Installer installed_;
};

// The mix-in through which effects reach the service.
class CacheInstance {
 public:
  CacheInstance() : cacheService_(CacheService::Get()) {}
  CacheService* getCacheService() const { return cacheService_; }

 private:
  CacheService* cacheService_;
};

}  // namespace Cache
