#pragma once
// The imaging service: reads PNG, JPEG, BMP and GIF files into CPU images,
// writes raw pixels as PNG or JPEG files, and decodes the program's own PNG
// resources into bitmaps. Every call builds its own decoder or encoder, so
// any thread may use the service.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/d2d/d2d.h"
#include "platform/wic/wic.h"
#include "system/service.h"

namespace Media {

class ImageBuffer;

class ImageService : public System::Service<ImageService> {
 public:
  // One encoder option and its value.
  struct Option {
    std::wstring name;
    float value = 0;
  };
  // What a file's first frame would load as.
  struct ImageInfo {
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };

  ImageService();
  ImageService(const ImageService&) = delete;
  ImageService& operator=(const ImageService&) = delete;

  // Replaces a file at the path only once the image is completely written;
  // a save that fails or is killed leaves it as it was.
  void saveToFile(const std::wstring& path, const void* pixels, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride, Platform::Wic::PixelFormat sourceFormat, Platform::Wic::Container container,
                  const Option* option = nullptr);
  // Throws when the file cannot be opened as an image.
  bool canLoadFile(const std::wstring& path, ImageInfo& info);
  // Whether the file's picture has more pixels than any image the device
  // takes, so that it is never decoded.
  bool isTooLarge(const std::wstring& path);
  // The first frame as format 28 (straight alpha).
  std::shared_ptr<ImageBuffer> loadFromFile(const std::wstring& path);
  // A "PNG" resource of the executable as a premultiplied bitmap of the target.
  std::shared_ptr<Platform::D2d::Bitmap> loadFromResource(std::uint32_t id, Platform::D2d::RenderTarget& target);
};

}  // namespace Media
