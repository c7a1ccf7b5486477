#include "cache/cache_service.h"

#include "system/event_service.h"

namespace Cache {

CacheService::CacheService() {
  // The lists keep their listeners for the event service's life, so they
  // find the caches through the service, which may be gone by then.
  if (Event::EventService* events = Event::EventService::Get()) {
    events->onChangeScene.add([](int sceneId) {
      if (CacheService* service = CacheService::Get()) service->forgetScene(sceneId);
    });
  }
  installed_.install(Effect::neighbours().cache, this);
  installed_.install(Edit::neighbours().sceneCache, this);
}

// Out of the ports before any cache goes.
CacheService::~CacheService() { installed_.remove(); }

std::shared_ptr<Media::ImageBuffer> CacheService::getImage(const std::wstring& path) {
  return imageCache.getImage(path);
}

std::shared_ptr<Media::ImageBuffer> CacheService::getMovieFrame(const std::wstring& path, std::int32_t track,
                                                                 double time) {
  return imageCache.getMovieFrame(path, track, time);
}

void CacheService::preloadImage(const std::wstring& path) { imageCache.preloadImage(path); }

void CacheService::preloadMovieFrame(const std::wstring& path, std::int32_t track, double time) {
  imageCache.preloadMovieFrame(path, track, time);
}

void CacheService::drain() { waveformCache.drain(); }

void CacheService::forgetScene(std::int32_t id) {
  audioCache.onSceneChanged(id);
  imageCache.onSceneChanged(id);
}

}  // namespace Cache
