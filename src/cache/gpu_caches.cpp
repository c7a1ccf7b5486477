#include "cache/gpu_caches.h"

#include "media/gpu_image.h"
#include "media/image_buffer.h"
#include "media/memory_budget.h"
#include "media/model_buffer.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/memory_budget.h"

namespace Cache {

std::shared_ptr<Media::ResourceBuffer> makeSharedResourceBuffer(std::shared_ptr<const Media::ImageBuffer> image) {
  return createResourceBuffer(std::move(image));
}

std::unique_ptr<Media::ResourceBuffer> createResourceBuffer(std::shared_ptr<const Media::ImageBuffer> image) {
  auto texture = std::make_unique<Media::ResourceBuffer>();
  texture->createFromImage(std::move(image));
  return texture;
}

namespace {

// A texture of a file's picture; none, and the user told once, when the
// device's memory for it cannot be had, as when the picture itself could
// not.
template <typename Make>
auto textureOf(const std::wstring& path, Make make) -> decltype(make()) {
  try {
    Media::MemoryBudget::RefusableImages images;
    const System::MemoryBudget::NamedRefusals named;
    return make();
  } catch (const System::OutOfMemoryException&) {
    Media::MemoryBudget::reportRefused(System::displayPath(path));
    return nullptr;
  }
}

}  // namespace

// --- models

ModelCache::ModelCache() { setting_.apply(cache_, setting_.megabytes); }

ModelCache::~ModelCache() { cache_.shutdown(); }

void ModelCache::setCacheSize(std::int32_t megabytes) { setting_.apply(cache_, megabytes); }

std::int64_t ModelCache::byteSize(const Media::ModelBuffer& model) {
  std::int64_t total = 0;
  for (const Media::ModelBuffer::Part& part : model.parts) {
    const auto bytes = static_cast<std::int64_t>(part.vertices.size() * sizeof(Media::ModelBuffer::Vertex));
    total += bytes & ~std::int64_t{31};
  }
  return total;
}

void ModelCache::loadModel(const ModelCacheKey& key) {
  const bool adjust = !key.path.empty() && key.path[0] == L'*';
  std::shared_ptr<Media::ModelBuffer> model = Media::loadModel(adjust ? key.path.substr(1) : key.path, adjust);
  if (model) cache_.store(key, model, byteSize(*model));
}

std::shared_ptr<Media::ModelBuffer> ModelCache::getModel(const std::wstring& path) {
  const ModelCacheKey key{path, 0};
  return cache_.get(key, [this, key] { loadModel(key); });
}

void ModelCache::preloadModel(const std::wstring& path) {
  const ModelCacheKey key{path, 0};
  cache_.preload(key, [this, key] { loadModel(key); });
}

// --- textures

VramCache::VramCache(ImageCache& images) : images_(images) {
  setting_.apply(cache_, setting_.megabytes);
  // Its textures are the device's images, charged to the memory budget.
  Media::MemoryBudget::addIdleHolder(this, [this] { cache_.dropIdle(); });
}

VramCache::~VramCache() {
  Media::MemoryBudget::removeIdleHolder(this);
  cache_.shutdown();
}

void VramCache::setCacheSize(std::int32_t megabytes) { setting_.apply(cache_, megabytes); }

void VramCache::loadTexture(const VramCacheKey& key) {
  // Waits on the image cache, never the other way round.
  std::shared_ptr<Media::ImageBuffer> image = images_.getImage(key.path);
  if (!image) return;
  std::shared_ptr<Media::ResourceBuffer> texture =
      textureOf(key.path, [&] { return createResourceBuffer(std::move(image)); });
  if (!texture) return;
  cache_.store(key, texture, static_cast<std::int64_t>(texture->width) * texture->height * 8);
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getCached(const std::wstring& path) {
  const VramCacheKey key{path, 0};
  return cache_.get(key, [this, key] { loadTexture(key); });
}

bool VramCache::holds(const std::wstring& path) {
  const VramCacheKey key{path, 0};
  return cache_.peek(key) != nullptr || cache_.isPending(key);
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getResource(const std::wstring& path) {
  if (isEnabled()) return getCached(path);
  std::shared_ptr<Media::ImageBuffer> image = images_.getImage(path);
  if (!image) return nullptr;
  return textureOf(path, [&] { return makeSharedResourceBuffer(std::move(image)); });
}

std::unique_ptr<Media::ResourceBuffer> VramCache::getResourceCopy(const std::wstring& path) {
  if (isEnabled()) {
    std::shared_ptr<Media::ResourceBuffer> texture = getCached(path);
    if (!texture) return nullptr;
    // A texture the cache did not keep (larger than the whole cache) is no
    // one else's: it moves rather than being copied.
    if (texture.use_count() == 1) return texture->moveToNew();
    return textureOf(path, [&] { return texture->clone(); });
  }
  std::shared_ptr<Media::ImageBuffer> image = images_.getImage(path);
  if (!image) return nullptr;
  return textureOf(path, [&] { return createResourceBuffer(std::move(image)); });
}

}  // namespace Cache
