#pragma once
// The still-image readers: uncompressed BMP and TGA read here, and PNG,
// JPEG, BMP and GIF through the imaging service. An image opens as a file of
// one frame that every readVideo reads again whole.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/input_plugin.h"

namespace Plugin {

class ImageFileReader : public InputPlugin {
 public:
  class InputBmpImageFile : public InputFile {
   public:
    bool open(const std::wstring& path);
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;

    std::wstring path;
    std::uint32_t pixelOffset = 0;
    bool topDown = false;  // rows stored top row first (negative height)
  };

  class InputTgaImageFile : public InputFile {
   public:
    bool open(const std::wstring& path);
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;

    std::wstring path;
    std::int32_t pixelOffset = 0;
    std::int32_t imageBytes = 0;
    std::int32_t rowBytes = 0;
    std::int32_t rowDirection = 1;  // +1 top row first, -1 bottom row first
  };

  ImageFileReader();
  std::shared_ptr<InputFile> createInputFile(const std::wstring& path, std::int32_t track) override;
  const wchar_t* whyDeclined(const std::wstring& path) override;
};

class WindowsImageReader : public InputPlugin {
 public:
  class WindowsImageFile : public InputFile {
   public:
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;
    std::wstring path;
  };

  WindowsImageReader();
  std::shared_ptr<InputFile> createInputFile(const std::wstring& path, std::int32_t track) override;
  const wchar_t* whyDeclined(const std::wstring& path) override;
};

}  // namespace Plugin
