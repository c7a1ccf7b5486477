#include "media/image_service.h"

#include "media/image_buffer.h"
#include "platform/gpu/types.h"
#include "platform/os/resource.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/text.h"

namespace Media {
namespace {

namespace Wic = Platform::Wic;
using Platform::HRESULT;

// The first five loading steps and the conversion test shared by loading
// and probing: decoder, frame, converter, size and the frame's format.
struct OpenedFrame {
  std::unique_ptr<Wic::Decoder> decoder;
  std::unique_ptr<Wic::FrameDecode> frame;
  std::unique_ptr<Wic::FormatConverter> converter;
  std::uint32_t width = 0, height = 0;
  Wic::PixelFormat format = Wic::PixelFormat::DontCare;
};

OpenedFrame openFrame(const std::wstring& path, const char* place) {
  OpenedFrame opened;
  System::checkHresult(Wic::Decoder::createFromFilename(path, &opened.decoder), "factory->CreateDecoderFromFilename",
                       place);
  System::checkHresult(opened.decoder->getFrame(0, &opened.frame), "decoder->GetFrame", place);
  opened.converter = std::make_unique<Wic::FormatConverter>();
  System::checkHresult(opened.frame->getSize(&opened.width, &opened.height), "frame->GetSize", place);
  System::checkHresult(opened.frame->getPixelFormat(&opened.format), "frame->GetPixelFormat", place);
  return opened;
}

// A step of writing the file that failed: the composed text, with the
// system's words for it as the reason a box shows.
void checkWrite(HRESULT hr, const char* function, const char* place) {
  if (hr == Platform::E_OUTOFMEMORY || Platform::succeeded(hr)) return System::checkHresult(hr, function, place);
  throw System::FileError(System::makeHresultException(function, place, hr), System::toWide(System::getSystemMessage(hr)));
}

}  // namespace

ImageService::ImageService() {
  System::checkHresult(Wic::checkCodecs(), "CoCreateInstance", "Media::ImageService::ImageService");
  // A decoded picture is uploaded whole: none larger than the device takes.
  Wic::setLargestImageSide(Platform::Gpu::kMaxTextureSide);
}

void ImageService::saveToFile(const std::wstring& path, const void* pixels, std::uint32_t width,
                              std::uint32_t height, std::uint32_t stride, Wic::PixelFormat sourceFormat,
                              Wic::Container container, const Option* option) {
  constexpr const char* kPlace = "Media::ImageService::saveToFile";
  // The image goes into a new file that takes the path's place only once
  // the encoder is done, so a failed or killed save keeps the file there.
  System::File file;
  if (!file.tryOpenReplace(path)) {
    std::wstring reason = System::replaceFailureReason(path);
    System::FileError failure(System::makeLastErrorException("stream->InitializeFromFilename", kPlace),
                              std::move(reason));
    failure.setFile(path);
    throw failure;
  }
  Wic::Stream stream;
  System::checkHresult(stream.initializeFromHandle(file.handle()), "stream->InitializeFromFilename", kPlace);
  std::unique_ptr<Wic::Encoder> encoder;
  System::checkHresult(Wic::Encoder::create(container, &encoder), "factory->CreateEncoder", kPlace);
  System::checkHresult(encoder->initialize(stream), "encoder->Initialize", kPlace);
  std::unique_ptr<Wic::FrameEncode> frame;
  Wic::PropertyBag* bag = nullptr;
  System::checkHresult(encoder->createNewFrame(&frame, &bag), "encoder->CreateNewFrame", kPlace);
  if (option != nullptr && bag != nullptr) bag->write(option->name, option->value);
  System::checkHresult(frame->initialize(bag), "frame->Initialize", kPlace);
  System::checkHresult(frame->setSize(width, height), "frame->SetSize", kPlace);
  System::checkHresult(frame->setResolution(72, 72), "frame->SetResolution", kPlace);
  Wic::PixelFormat target = sourceFormat;
  System::checkHresult(frame->setPixelFormat(&target), "frame->SetPixelFormat", kPlace);
  std::unique_ptr<Wic::MemoryBitmap> bitmap;
  System::checkHresult(Wic::MemoryBitmap::create(width, height, sourceFormat, stride, std::size_t{stride} * height,
                                                 static_cast<const std::uint8_t*>(pixels), &bitmap),
                       "factory->CreateBitmapFromMemory", kPlace);
  Wic::FormatConverter converter;
  bool can = false;
  System::checkHresult(converter.canConvert(sourceFormat, target, &can), "converter->CanConvert", kPlace);
  if (!can) throw System::makeException(kPlace, "IWICFormatConverter can not convert.");
  System::checkHresult(converter.initialize(*bitmap, target), "converter->Initialize", kPlace);
  System::checkHresult(frame->writeSource(converter), "frame->WriteSource", kPlace);
  checkWrite(frame->commit(), "frame->Commit", kPlace);
  checkWrite(encoder->commit(), "encoder->Commit", kPlace);
  file.commit();
}

bool ImageService::canLoadFile(const std::wstring& path, ImageInfo& info) {
  constexpr const char* kPlace = "Media::ImageService::canLoadFile";
  OpenedFrame opened = openFrame(path, kPlace);
  info.format = kImageRgba8;
  info.width = opened.width;
  info.height = opened.height;
  bool can = false;
  System::checkHresult(opened.converter->canConvert(opened.format, Wic::PixelFormat::Rgba32, &can),
                       "converter->CanConvert", kPlace);
  return can;
}

bool ImageService::isTooLarge(const std::wstring& path) {
  std::unique_ptr<Wic::Decoder> decoder;
  std::unique_ptr<Wic::FrameDecode> frame;
  return Platform::succeeded(Wic::Decoder::createFromFilename(path, &decoder)) &&
         decoder->getFrame(0, &frame) == Wic::WINCODEC_ERR_VALUEOUTOFRANGE;
}

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::wstring& path) {
  constexpr const char* kPlace = "Media::ImageService::loadFromFile";
  OpenedFrame opened = openFrame(path, kPlace);
  std::shared_ptr<ImageBuffer> image = createImageBuffer(kImageRgba8, opened.width, opened.height);
  bool can = false;
  System::checkHresult(opened.converter->canConvert(opened.format, Wic::PixelFormat::Rgba32, &can),
                       "converter->CanConvert", kPlace);
  if (!can) throw System::makeException(kPlace, "IWICFormatConverter can not convert.");
  System::checkHresult(opened.converter->initialize(*opened.frame, Wic::PixelFormat::Rgba32), "converter->Initialize",
                       kPlace);
  System::checkHresult(
      opened.converter->copyPixels(image->pitch, std::size_t{image->height} * image->pitch, image->data()),
      "converter->CopyPixels", kPlace);
  return image;
}

std::shared_ptr<Platform::D2d::Bitmap> ImageService::loadFromResource(std::uint32_t id,
                                                                      Platform::D2d::RenderTarget& target) {
  constexpr const char* kPlace = "Media::ImageService::loadFromResource";
  Platform::Resource::Block block;
  if (!Platform::Resource::find(L"PNG", id, &block)) throw System::makeLastErrorException("FindResource", kPlace);
  if (block.size == 0) {
    Platform::setLastError(Platform::ERROR_INVALID_PARAMETER);
    throw System::makeLastErrorException("SizeofResource", kPlace);
  }
  Wic::Stream stream;
  System::checkHresult(stream.initializeFromMemory(block.data, block.size), "stream->InitializeFromMemory", kPlace);
  std::unique_ptr<Wic::Decoder> decoder;
  System::checkHresult(Wic::Decoder::createFromStream(stream, &decoder), "factory->CreateDecoderFromStream", kPlace);
  std::unique_ptr<Wic::FrameDecode> frame;
  System::checkHresult(decoder->getFrame(0, &frame), "decoder->GetFrame", kPlace);
  Wic::FormatConverter converter;
  System::checkHresult(converter.initialize(*frame, Wic::PixelFormat::Pbgra32), "converter->Initialize", kPlace);
  std::uint32_t width = 0, height = 0;
  System::checkHresult(converter.getSize(&width, &height), "target->CreateBitmapFromWicBitmap", kPlace);
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  System::checkHresult(converter.copyPixels(width * 4, pixels.size(), pixels.data()),
                       "target->CreateBitmapFromWicBitmap", kPlace);
  Platform::D2d::BitmapProperties properties;
  properties.pixelFormat = {Platform::D2d::FORMAT_B8G8R8A8_UNORM, Platform::D2d::AlphaMode::Premultiplied};
  std::shared_ptr<Platform::D2d::Bitmap> bitmap;
  System::checkHresult(target.createBitmap({width, height}, pixels.data(), width * 4, properties, &bitmap),
                       "target->CreateBitmapFromWicBitmap", kPlace);
  return bitmap;
}

}  // namespace Media
