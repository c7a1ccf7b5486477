#include "platform/wic/wic.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace Platform::Wic {
namespace {

QImage::Format qtFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgba32: return QImage::Format_RGBA8888;
    case PixelFormat::Bgra32: return QImage::Format_ARGB32;
    case PixelFormat::Pbgra32: return QImage::Format_ARGB32_Premultiplied;
    case PixelFormat::Bgr32: return QImage::Format_RGB32;
    case PixelFormat::Bgr24: return QImage::Format_BGR888;
    case PixelFormat::Rgb24: return QImage::Format_RGB888;
    case PixelFormat::Gray8: return QImage::Format_Grayscale8;
    case PixelFormat::DontCare: break;
  }
  return QImage::Format_Invalid;
}

// The layout a decoded frame is delivered in.
PixelFormat frameFormat(QImage::Format format) {
  switch (format) {
    case QImage::Format_Invalid: return PixelFormat::DontCare;
    case QImage::Format_Grayscale8: return PixelFormat::Gray8;
    case QImage::Format_RGB888: return PixelFormat::Rgb24;
    case QImage::Format_RGB32: return PixelFormat::Bgr32;
    case QImage::Format_ARGB32_Premultiplied: return PixelFormat::Pbgra32;
    default: return PixelFormat::Bgra32;
  }
}

HRESULT copyRows(const QImage& image, std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) {
  const auto rowBytes = static_cast<std::size_t>(image.bytesPerLine() < 0 ? 0 : image.width()) *
                        static_cast<std::size_t>(image.depth() / 8);
  const auto height = static_cast<std::size_t>(image.height());
  if (buffer == nullptr) return E_INVALIDARG;
  if (stride < rowBytes || (height > 0 && bufferSize < stride * (height - 1) + rowBytes)) return E_INVALIDARG;
  for (std::size_t y = 0; y < height; ++y) std::memcpy(buffer + y * stride, image.constScanLine(static_cast<int>(y)), rowBytes);
  return S_OK;
}

// A source's pixels as an image in its own layout.
HRESULT readSource(BitmapSource& source, QImage* image) {
  std::uint32_t width = 0, height = 0;
  PixelFormat format = PixelFormat::DontCare;
  HRESULT hr = source.getSize(&width, &height);
  if (failed(hr)) return hr;
  hr = source.getPixelFormat(&format);
  if (failed(hr)) return hr;
  if (qtFormat(format) == QImage::Format_Invalid) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  QImage read(static_cast<int>(width), static_cast<int>(height), qtFormat(format));
  if (read.isNull() && width != 0 && height != 0) return E_OUTOFMEMORY;
  hr = source.copyPixels(static_cast<std::uint32_t>(read.bytesPerLine()), static_cast<std::size_t>(read.sizeInBytes()),
                         read.bits());
  if (failed(hr)) return hr;
  *image = std::move(read);
  return S_OK;
}

// Writes straight into a file handle that the caller owns, and keeps why
// the first write failed (a full disk, the file-size limit), which a QFile
// would only give as text.
class HandleDevice final : public QIODevice {
 public:
  explicit HandleDevice(FileHandle file) : file_(file) {}
  bool isSequential() const override { return true; }
  // ERROR_SUCCESS until a write failed.
  std::uint32_t failure() const { return failure_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    for (qint64 at = 0; at < size;) {
      const auto part = static_cast<std::uint32_t>(std::min<qint64>(size - at, qint64{1} << 30));
      std::uint32_t done = 0;
      if (!writeFile(file_, data + at, part, done)) {
        failure_ = getLastError();
        return -1;
      }
      if (done != part) {
        failure_ = ERROR_WRITE_FAULT;
        return -1;
      }
      at += part;
    }
    return size;
  }

 private:
  FileHandle file_;
  std::uint32_t failure_ = ERROR_SUCCESS;
};

// Why writing into the device failed: the system's error when it told one.
HRESULT writeFailure(QIODevice* device, HRESULT otherwise) {
  const auto* handle = dynamic_cast<const HandleDevice*>(device);
  return handle != nullptr && handle->failure() != ERROR_SUCCESS ? hresultFromWin32(handle->failure()) : otherwise;
}

}  // namespace

std::uint32_t bytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgba32:
    case PixelFormat::Bgra32:
    case PixelFormat::Pbgra32:
    case PixelFormat::Bgr32: return 4;
    case PixelFormat::Bgr24:
    case PixelFormat::Rgb24: return 3;
    case PixelFormat::Gray8: return 1;
    case PixelFormat::DontCare: break;
  }
  return 0;
}

// Streams.

struct Stream::Impl {
  std::unique_ptr<QIODevice> device;
  QByteArray bytes;
};

Stream::Stream() : impl(std::make_unique<Impl>()) {}
Stream::~Stream() = default;

HRESULT Stream::initializeFromFilename(const std::wstring& path) {
  if (impl->device) return WINCODEC_ERR_WRONGSTATE;
  auto file = std::make_unique<QFile>(QString::fromStdWString(path));
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    switch (file->error()) {
      case QFileDevice::PermissionsError: return hresultFromWin32(ERROR_ACCESS_DENIED);
      default: return hresultFromWin32(ERROR_PATH_NOT_FOUND);
    }
  }
  impl->device = std::move(file);
  return S_OK;
}

HRESULT Stream::initializeFromHandle(FileHandle handle) {
  if (impl->device) return WINCODEC_ERR_WRONGSTATE;
  auto file = std::make_unique<HandleDevice>(handle);
  if (handle == kInvalidFile || !file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return hresultFromWin32(ERROR_INVALID_HANDLE);
  }
  impl->device = std::move(file);
  return S_OK;
}

HRESULT Stream::initializeFromMemory(const void* data, std::size_t size) {
  if (impl->device) return WINCODEC_ERR_WRONGSTATE;
  if (data == nullptr && size != 0) return E_INVALIDARG;
  impl->bytes = QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
  auto buffer = std::make_unique<QBuffer>(&impl->bytes);
  buffer->open(QIODevice::ReadOnly);
  impl->device = std::move(buffer);
  return S_OK;
}

// Decoding.

struct Decoder::Impl {
  std::unique_ptr<QIODevice> owned;  // the file when opened by name
  QIODevice* device = nullptr;
  QByteArray format;
};

struct FrameDecode::Impl {
  QIODevice* device = nullptr;
  QByteArray format;
  QSize size;
  QImage::Format imageFormat = QImage::Format_Invalid;
  QImage decoded;
  bool tried = false;
};

Decoder::~Decoder() = default;
FrameDecode::~FrameDecode() = default;

namespace {

// The image library refuses pictures past 128 MB by default, less than a
// 36-megapixel photo; anything up to as many pixels as the largest image the
// device takes (its side squared, 4 bytes a pixel) is read, and nothing
// larger: a small file may claim a huge picture. A longer side (a panorama)
// is cut to the device's.
std::atomic<std::uint32_t> g_largestSide{16384};

bool tooManyPixels(const QSize& size) {
  const std::uint64_t side = g_largestSide.load();
  return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > side * side;
}

// The part of a picture of that size that is kept: its top-left corner, at
// most the largest side each way.
QSize keptSize(const QSize& size) {
  const auto largest = static_cast<int>(g_largestSide.load());
  return {std::min(size.width(), largest), std::min(size.height(), largest)};
}

void applyAllocationLimit() {
  const std::uint64_t side = g_largestSide.load();
  const std::uint64_t megabytes = (side * side * 4 + (1u << 20) - 1) >> 20;
  QImageReader::setAllocationLimit(static_cast<int>(std::min<std::uint64_t>(megabytes, 1u << 30)));
}

HRESULT openDecoder(std::unique_ptr<Decoder::Impl> impl, std::unique_ptr<Decoder>* decoder) {
  static std::once_flag once;
  std::call_once(once, applyAllocationLimit);
  impl->device->seek(0);
  QByteArray format = QImageReader::imageFormat(impl->device);
  impl->device->seek(0);
  if (format != "png" && format != "jpeg" && format != "bmp" && format != "gif") {
    return WINCODEC_ERR_COMPONENTNOTFOUND;
  }
  impl->format = format;
  auto made = std::make_unique<Decoder>();
  made->impl = std::move(impl);
  *decoder = std::move(made);
  return S_OK;
}
}  // namespace

HRESULT Decoder::createFromFilename(const std::wstring& path, std::unique_ptr<Decoder>* decoder) {
  if (decoder == nullptr) return E_POINTER;
  auto impl = std::make_unique<Impl>();
  auto file = std::make_unique<QFile>(QString::fromStdWString(path));
  if (!file->exists()) return hresultFromWin32(ERROR_FILE_NOT_FOUND);
  // Only files hold images; a pipe would wait for ever, a device never end.
  std::string native = QFile::encodeName(file->fileName()).toStdString();
  if (getPathType(native) != PathType::File) return hresultFromWin32(ERROR_ACCESS_DENIED);
  if (!file->open(QIODevice::ReadOnly)) return hresultFromWin32(ERROR_ACCESS_DENIED);
  impl->device = file.get();
  impl->owned = std::move(file);
  return openDecoder(std::move(impl), decoder);
}

HRESULT Decoder::createFromStream(Stream& stream, std::unique_ptr<Decoder>* decoder) {
  if (decoder == nullptr) return E_POINTER;
  if (!stream.impl->device || !stream.impl->device->isReadable()) return WINCODEC_ERR_NOTINITIALIZED;
  auto impl = std::make_unique<Impl>();
  impl->device = stream.impl->device.get();
  return openDecoder(std::move(impl), decoder);
}

HRESULT Decoder::getFrame(std::uint32_t index, std::unique_ptr<FrameDecode>* frame) {
  // Only the first frame of animated files is read.
  if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
  impl->device->seek(0);
  QImageReader reader(impl->device, impl->format);
  auto made = std::make_unique<FrameDecode>();
  made->impl = std::make_unique<FrameDecode::Impl>();
  made->impl->device = impl->device;
  made->impl->format = impl->format;
  made->impl->size = reader.size();
  made->impl->imageFormat = reader.imageFormat();
  if (made->impl->size.isValid() && !made->impl->size.isEmpty()) {
    if (tooManyPixels(made->impl->size)) return WINCODEC_ERR_VALUEOUTOFRANGE;
    made->impl->size = keptSize(made->impl->size);
  } else {
    // Some headers do not tell the size without decoding; the allocation
    // limit bounds that decode.
    HRESULT hr = made->copyPixels(0, 0, nullptr);
    if (made->impl->decoded.isNull()) return hr == E_INVALIDARG ? WINCODEC_ERR_BADIMAGE : hr;
  }
  *frame = std::move(made);
  return S_OK;
}

HRESULT FrameDecode::getSize(std::uint32_t* width, std::uint32_t* height) {
  *width = static_cast<std::uint32_t>(impl->size.width());
  *height = static_cast<std::uint32_t>(impl->size.height());
  return S_OK;
}

HRESULT FrameDecode::getPixelFormat(PixelFormat* format) {
  *format = frameFormat(impl->imageFormat);
  if (*format == PixelFormat::DontCare) *format = PixelFormat::Bgra32;
  return S_OK;
}

HRESULT FrameDecode::copyPixels(std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) {
  if (!impl->tried) {
    impl->tried = true;
    impl->device->seek(0);
    QImageReader reader(impl->device, impl->format);
    // Readers that can decode only the kept part do; the others decode the
    // whole and the reader cuts it.
    if (impl->size.isValid() && !impl->size.isEmpty() && reader.size().isValid() && keptSize(reader.size()) != reader.size())
      reader.setClipRect(QRect(QPoint(0, 0), keptSize(reader.size())));
    QImage image;
    if (reader.read(&image) && !image.isNull()) {
      if (keptSize(image.size()) != image.size()) image = image.copy(QRect(QPoint(0, 0), keptSize(image.size())));
      PixelFormat format = frameFormat(impl->imageFormat);
      if (format == PixelFormat::DontCare) format = PixelFormat::Bgra32;
      // Converted in place where the layouts allow: a large picture is
      // not held twice.
      image.convertTo(qtFormat(format));
      impl->decoded = std::move(image);
      if (!impl->size.isValid() || impl->size.isEmpty()) impl->size = impl->decoded.size();
    }
  }
  if (impl->decoded.isNull()) return WINCODEC_ERR_BADIMAGE;
  if (impl->decoded.size() != impl->size) return WINCODEC_ERR_BADIMAGE;
  return copyRows(impl->decoded, stride, bufferSize, buffer);
}

// Memory bitmaps and conversion.

HRESULT MemoryBitmap::create(std::uint32_t width, std::uint32_t height, PixelFormat format, std::uint32_t stride,
                             std::size_t bufferSize, const std::uint8_t* pixels,
                             std::unique_ptr<MemoryBitmap>* bitmap) {
  if (bitmap == nullptr) return E_POINTER;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel(format);
  if (pixels == nullptr || stride < rowBytes || (height > 0 && bufferSize < std::size_t{stride} * (height - 1) + rowBytes))
    return E_INVALIDARG;
  auto made = std::make_unique<MemoryBitmap>();
  made->width_ = width;
  made->height_ = height;
  made->stride_ = stride;
  made->format_ = format;
  made->pixels_ = pixels;
  *bitmap = std::move(made);
  return S_OK;
}

HRESULT MemoryBitmap::getSize(std::uint32_t* width, std::uint32_t* height) {
  *width = width_;
  *height = height_;
  return S_OK;
}

HRESULT MemoryBitmap::getPixelFormat(PixelFormat* format) {
  *format = format_;
  return S_OK;
}

HRESULT MemoryBitmap::copyPixels(std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) {
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * bytesPerPixel(format_);
  if (buffer == nullptr || stride < rowBytes || (height_ > 0 && bufferSize < std::size_t{stride} * (height_ - 1) + rowBytes))
    return E_INVALIDARG;
  for (std::uint32_t y = 0; y < height_; ++y) std::memcpy(buffer + std::size_t{y} * stride, pixels_ + std::size_t{y} * stride_, rowBytes);
  return S_OK;
}

HRESULT FormatConverter::canConvert(PixelFormat from, PixelFormat to, bool* can) {
  *can = qtFormat(from) != QImage::Format_Invalid && qtFormat(to) != QImage::Format_Invalid;
  return S_OK;
}

HRESULT FormatConverter::initialize(BitmapSource& source, PixelFormat to) {
  if (source_ != nullptr) return WINCODEC_ERR_WRONGSTATE;
  PixelFormat from = PixelFormat::DontCare;
  HRESULT hr = source.getPixelFormat(&from);
  if (failed(hr)) return hr;
  bool can = false;
  canConvert(from, to, &can);
  if (!can) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  source_ = &source;
  to_ = to;
  return S_OK;
}

HRESULT FormatConverter::getSize(std::uint32_t* width, std::uint32_t* height) {
  if (source_ == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
  return source_->getSize(width, height);
}

HRESULT FormatConverter::getPixelFormat(PixelFormat* format) {
  if (source_ == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
  *format = to_;
  return S_OK;
}

HRESULT FormatConverter::copyPixels(std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) {
  if (source_ == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
  QImage image;
  HRESULT hr = readSource(*source_, &image);
  if (failed(hr)) return hr;
  return copyRows(image.convertToFormat(qtFormat(to_)), stride, bufferSize, buffer);
}

// Encoding.

void PropertyBag::write(const std::wstring& name, float value) {
  if (name == L"ImageQuality") imageQuality = value;
}

struct Encoder::Impl {
  Container container = Container::Png;
  QIODevice* device = nullptr;
  bool committed = false;
  int framesCommitted = 0;
};

struct FrameEncode::Impl {
  Encoder::Impl* encoder = nullptr;
  PropertyBag options;
  bool initialized = false;
  std::uint32_t width = 0, height = 0;
  double dpiX = 96, dpiY = 96;
  PixelFormat format = PixelFormat::DontCare;
  QImage image;
};

Encoder::~Encoder() = default;
FrameEncode::~FrameEncode() = default;

HRESULT Encoder::create(Container container, std::unique_ptr<Encoder>* encoder) {
  if (encoder == nullptr) return E_POINTER;
  if (container != Container::Png && container != Container::Jpeg) return WINCODEC_ERR_COMPONENTNOTFOUND;
  auto made = std::make_unique<Encoder>();
  made->impl = std::make_unique<Impl>();
  made->impl->container = container;
  *encoder = std::move(made);
  return S_OK;
}

HRESULT Encoder::initialize(Stream& stream) {
  if (impl->device != nullptr) return WINCODEC_ERR_WRONGSTATE;
  if (!stream.impl->device || !stream.impl->device->isWritable()) return WINCODEC_ERR_NOTINITIALIZED;
  impl->device = stream.impl->device.get();
  return S_OK;
}

HRESULT Encoder::createNewFrame(std::unique_ptr<FrameEncode>* frame, PropertyBag** options) {
  if (impl->device == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
  if (impl->committed || impl->framesCommitted > 0) return WINCODEC_ERR_WRONGSTATE;
  auto made = std::make_unique<FrameEncode>();
  made->impl = std::make_unique<FrameEncode::Impl>();
  made->impl->encoder = impl.get();
  if (options != nullptr) *options = &made->impl->options;
  *frame = std::move(made);
  return S_OK;
}

HRESULT Encoder::commit() {
  if (impl->device == nullptr || impl->framesCommitted == 0 || impl->committed) return WINCODEC_ERR_WRONGSTATE;
  impl->committed = true;
  if (auto* file = dynamic_cast<QFile*>(impl->device)) {
    if (!file->flush()) return WINCODEC_ERR_STREAMWRITE;
  }
  return writeFailure(impl->device, S_OK);
}

HRESULT FrameEncode::initialize(const PropertyBag* options) {
  if (impl->initialized) return WINCODEC_ERR_WRONGSTATE;
  if (options != nullptr) impl->options = *options;
  impl->initialized = true;
  return S_OK;
}

HRESULT FrameEncode::setSize(std::uint32_t width, std::uint32_t height) {
  if (!impl->initialized) return WINCODEC_ERR_NOTINITIALIZED;
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return E_INVALIDARG;
  impl->width = width;
  impl->height = height;
  return S_OK;
}

HRESULT FrameEncode::setResolution(double dpiX, double dpiY) {
  if (!impl->initialized) return WINCODEC_ERR_NOTINITIALIZED;
  if (!(dpiX > 0) || !(dpiY > 0)) return E_INVALIDARG;
  impl->dpiX = dpiX;
  impl->dpiY = dpiY;
  return S_OK;
}

HRESULT FrameEncode::setPixelFormat(PixelFormat* format) {
  if (!impl->initialized) return WINCODEC_ERR_NOTINITIALIZED;
  if (impl->encoder->container == Container::Jpeg) {
    *format = *format == PixelFormat::Gray8 ? PixelFormat::Gray8 : PixelFormat::Bgr24;
  } else {
    switch (*format) {
      case PixelFormat::Bgra32:
      case PixelFormat::Bgr24:
      case PixelFormat::Gray8: break;
      case PixelFormat::Bgr32:
      case PixelFormat::Rgb24: *format = PixelFormat::Bgr24; break;
      default: *format = PixelFormat::Bgra32; break;
    }
  }
  impl->format = *format;
  return S_OK;
}

HRESULT FrameEncode::writeSource(BitmapSource& source) {
  if (!impl->initialized || impl->width == 0 || impl->format == PixelFormat::DontCare) return WINCODEC_ERR_WRONGSTATE;
  PixelFormat format = PixelFormat::DontCare;
  HRESULT hr = source.getPixelFormat(&format);
  if (failed(hr)) return hr;
  if (format != impl->format) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  std::uint32_t width = 0, height = 0;
  hr = source.getSize(&width, &height);
  if (failed(hr)) return hr;
  if (width < impl->width || height < impl->height) return E_INVALIDARG;
  QImage image;
  hr = readSource(source, &image);
  if (failed(hr)) return hr;
  impl->image = image.copy(0, 0, static_cast<int>(impl->width), static_cast<int>(impl->height));
  return S_OK;
}

HRESULT FrameEncode::commit() {
  if (impl->image.isNull()) return WINCODEC_ERR_WRONGSTATE;
  constexpr double kInchesPerMeter = 39.37007874;
  impl->image.setDotsPerMeterX(static_cast<int>(std::lround(impl->dpiX * kInchesPerMeter)));
  impl->image.setDotsPerMeterY(static_cast<int>(std::lround(impl->dpiY * kInchesPerMeter)));
  const bool jpeg = impl->encoder->container == Container::Jpeg;
  QImageWriter writer(impl->encoder->device, jpeg ? "jpeg" : "png");
  if (jpeg) {
    const float quality = impl->options.imageQuality < 0 ? 0.9f : impl->options.imageQuality;
    writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0f, 1.0f) * 100.0f)));
  }
  if (!writer.write(impl->image)) {
    return writeFailure(impl->encoder->device, writer.error() == QImageWriter::DeviceError
                                                   ? WINCODEC_ERR_STREAMWRITE
                                                   : WINCODEC_ERR_COMPONENTNOTFOUND);
  }
  impl->image = QImage();
  ++impl->encoder->framesCommitted;
  return S_OK;
}

}  // namespace Platform::Wic

namespace Platform::Wic {

void setLargestImageSide(std::uint32_t side) {
  g_largestSide.store(side);
  applyAllocationLimit();
}

HRESULT checkCodecs() {
  const QList<QByteArray> readable = QImageReader::supportedImageFormats();
  const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
  for (const char* format : {"png", "jpeg", "bmp", "gif"})
    if (!readable.contains(format)) return REGDB_E_CLASSNOTREG;
  for (const char* format : {"png", "jpeg"})
    if (!writable.contains(format)) return REGDB_E_CLASSNOTREG;
  return S_OK;
}

}  // namespace Platform::Wic
