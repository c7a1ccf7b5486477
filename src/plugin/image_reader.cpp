#include "plugin/image_reader.h"

#include <cstdlib>
#include <cstring>

#include "media/image_buffer.h"
#include "media/image_service.h"
#include "plugin/decode_buffer.h"
#include "plugin/riff_file.h"
#include "system/file.h"
#include "system/file_name.h"

namespace Plugin {
namespace {

constexpr std::int64_t kMaxSide = 16384;

#pragma pack(push, 1)
struct BmpFileHeader {
  std::uint16_t type;
  std::uint32_t size;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint32_t offBits;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);

bool usableSide(std::int64_t side) { return side > 0 && side <= kMaxSide; }

std::uint16_t u16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// A still image: one frame of video at rate 1/1.
void describeStill(InputFile& file, std::int32_t format, std::int64_t width, std::int64_t height) {
  file.flags = InputFile::kVideo;
  file.frameCount = 1;
  file.rate = 1;
  file.scale = 1;
  file.pixelFormat = format;
  file.width = static_cast<std::int32_t>(width);
  file.height = static_cast<std::int32_t>(height);
}

// Opens the path with its folder variables expanded.
void openExpanded(System::File& file, const std::wstring& path) {
  std::wstring expanded = path;
  System::FileName::expandVariable(expanded);
  file.open(expanded, System::File::kRead);
}

// Why a TGA header is declined, for the user; null when it is read.
const wchar_t* whyTgaDeclined(const std::uint8_t (&header)[18]) {
  const std::uint8_t type = header[2], depth = header[16], descriptor = header[17];
  if (type >= 9 && type <= 11) return L"RLE圧縮のTGAファイルには対応していません";
  if (type != 2 || (depth != 24 && depth != 32) || (descriptor & 0x10) != 0)
    return L"非圧縮の24ビットか32ビットのTGAファイルのみに対応しています";
  const std::int32_t w = u16(header + 12), h = u16(header + 14);
  if (w > kMaxSide || h > kMaxSide) return kPictureTooLarge;
  if (!usableSide(w) || !usableSide(h)) return kUnreadableFile;
  return nullptr;
}

// The header of a TGA file; false when it cannot be read.
bool readTgaHeader(const std::wstring& path, std::uint8_t (&header)[18]) {
  try {
    System::File file;
    openExpanded(file, path);
    file.readBlock(header, sizeof(header));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// ---- BMP ----------------------------------------------------------------------

bool ImageFileReader::InputBmpImageFile::open(const std::wstring& filePath) {
  try {
    System::File file;
    openExpanded(file, filePath);
    BmpFileHeader header;
    Media::BitmapInfoHeader info;
    file.readBlock(&header, sizeof(header));
    file.readBlock(&info, sizeof(info));
    if (header.type != ('B' | 'M' << 8) || info.biSize != 40 || info.biCompression != 0) return false;
    if (info.biBitCount != 24 && info.biBitCount != 32) return false;
    const std::int64_t w = std::llabs(std::int64_t{info.biWidth});
    const std::int64_t h = std::llabs(std::int64_t{info.biHeight});
    if (!usableSide(w) || !usableSide(h)) return false;
    describeStill(*this, info.biBitCount == 32 ? Media::kImageBgra8 : Media::kImageBgrx8, w, h);
    path = filePath;
    pixelOffset = header.offBits;
    topDown = info.biHeight < 0;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputBmpImageFile::readVideo(std::int32_t) {
  VideoDecodeBuffer& shared = videoDecodeBuffer();
  std::lock_guard lock(shared.mutex);
  System::File file;
  openExpanded(file, path);
  const auto format = static_cast<std::uint32_t>(pixelFormat);
  Media::BitmapInfoHeader header;
  Media::ImageBuffer::getBitmapInfoHeader(header, format, static_cast<std::uint32_t>(width),
                                          static_cast<std::uint32_t>(height));
  // Pixels the file does not hold are a short read, found before allocating.
  Media::checkFileRange(file.getSize(), pixelOffset, header.biSizeImage);
  file.seek(pixelOffset);
  shared.setFormat(format, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  file.readBlock(shared.data.data(), shared.header.biSizeImage);
  if (topDown) shared.header.biHeight = -shared.header.biHeight;
  return shared.createImage(format);
}

// ---- TGA ----------------------------------------------------------------------

bool ImageFileReader::InputTgaImageFile::open(const std::wstring& filePath) {
  std::uint8_t header[18];
  if (!readTgaHeader(filePath, header) || whyTgaDeclined(header) != nullptr) return false;
  const std::uint8_t depth = header[16];
  const std::uint8_t descriptor = header[17];
  const std::int32_t w = u16(header + 12);
  const std::int32_t h = u16(header + 14);
  describeStill(*this, depth == 32 ? Media::kImageBgra8 : Media::kImageBgrx8, w, h);
  path = filePath;
  // A colour map stored with a true-colour image lies before the pixels.
  const std::int32_t colorMap = header[1] == 1 ? u16(header + 5) * ((header[7] + 7) / 8) : 0;
  pixelOffset = 18 + header[0] + colorMap;
  rowBytes = w * depth / 8;
  imageBytes = rowBytes * h;
  rowDirection = (descriptor & 0x20) != 0 ? 1 : -1;
  return true;
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputTgaImageFile::readVideo(std::int32_t) {
  VideoDecodeBuffer& shared = videoDecodeBuffer();
  std::lock_guard lock(shared.mutex);
  System::File file;
  openExpanded(file, path);
  Media::checkFileRange(file.getSize(), static_cast<std::uint32_t>(pixelOffset),
                        static_cast<std::uint32_t>(imageBytes));
  file.seek(pixelOffset);
  shared.data.allocMemory(static_cast<std::uint32_t>(imageBytes));
  file.readBlock(shared.data.data(), static_cast<std::uint32_t>(imageBytes));
  auto image = Media::createImageBuffer(static_cast<std::uint32_t>(pixelFormat), static_cast<std::uint32_t>(width),
                                        static_cast<std::uint32_t>(height));
  const std::uint8_t* data = shared.data.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t stored = rowDirection > 0 ? y : height - 1 - y;
    const std::uint8_t* from = data + static_cast<std::size_t>(stored) * static_cast<std::size_t>(rowBytes);
    std::uint8_t* to = image->row(static_cast<std::uint32_t>(y));
    if (pixelFormat == Media::kImageBgra8) {
      std::memcpy(to, from, static_cast<std::size_t>(rowBytes));
    } else {
      for (std::int32_t x = 0; x < width; ++x, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 0;
      }
    }
  }
  return image;
}

// ---- The uncompressed reader --------------------------------------------------------

ImageFileReader::ImageFileReader()
    : InputPlugin(L"Uncompressed Image File Reader",
                  makeFileFilter({L"BmpFile (*.bmp)", L"*.bmp", L"TgaFile (*.tga)", L"*.tga"}), L"",
                  kReadsVideo | kReadsImage) {}

std::shared_ptr<InputFile> ImageFileReader::createInputFile(const std::wstring& path, std::int32_t) {
  const std::wstring extension = System::FileName::getExtension(path);
  if (extension == L"bmp") {
    auto file = std::make_shared<InputBmpImageFile>();
    if (file->open(path)) return file;
  } else if (extension == L"tga") {
    auto file = std::make_shared<InputTgaImageFile>();
    if (file->open(path)) return file;
  }
  return nullptr;
}

const wchar_t* ImageFileReader::whyDeclined(const std::wstring& path) {
  std::uint8_t header[18];
  if (System::FileName::getExtension(path) != L"tga" || !readTgaHeader(path, header)) return nullptr;
  return whyTgaDeclined(header);
}

// ---- Through the imaging service ---------------------------------------------------

std::shared_ptr<Media::ImageBuffer> WindowsImageReader::WindowsImageFile::readVideo(std::int32_t) {
  Media::ImageService* service = Media::ImageService::Get();
  if (service == nullptr) return nullptr;
  return service->loadFromFile(path);
}

WindowsImageReader::WindowsImageReader()
    : InputPlugin(L"WIC image file reader",
                  makeFileFilter({L"PngFile (*.png)", L"*.png", L"JpegFile (*.jpg)", L"*.jpg", L"BmpFile (*.bmp)",
                                  L"*.bmp", L"GifFile (*.gif)", L"*.gif"}),
                  L"", kReadsVideo | kReadsImage) {}

const wchar_t* WindowsImageReader::whyDeclined(const std::wstring& path) {
  Media::ImageService* service = Media::ImageService::Get();
  return service != nullptr && service->isTooLarge(path) ? kPictureTooLarge : nullptr;
}

std::shared_ptr<InputFile> WindowsImageReader::createInputFile(const std::wstring& path, std::int32_t) {
  Media::ImageService* service = Media::ImageService::Get();
  if (service == nullptr) return nullptr;
  try {
    Media::ImageService::ImageInfo info;
    if (!service->canLoadFile(path, info)) return nullptr;
    auto file = std::make_shared<WindowsImageFile>();
    describeStill(*file, static_cast<std::int32_t>(info.format), info.width, info.height);
    file->path = path;
    return file;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace Plugin
