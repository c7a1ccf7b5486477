#pragma once
// Image files: decoders for PNG, JPEG, BMP and GIF, encoders for PNG and
// JPEG, raw pixel bitmaps and a pixel format converter, in the shape the
// imaging service uses them. Every call returns an HRESULT-style code.
// Objects are independent of one another, so any thread may use its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace Platform::Wic {

constexpr HRESULT WINCODEC_ERR_WRONGSTATE = static_cast<HRESULT>(0x88982F04u);
constexpr HRESULT WINCODEC_ERR_VALUEOUTOFRANGE = static_cast<HRESULT>(0x88982F05u);
constexpr HRESULT WINCODEC_ERR_UNKNOWNIMAGEFORMAT = static_cast<HRESULT>(0x88982F07u);
constexpr HRESULT WINCODEC_ERR_NOTINITIALIZED = static_cast<HRESULT>(0x88982F0Cu);
constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = static_cast<HRESULT>(0x88982F50u);
constexpr HRESULT WINCODEC_ERR_BADIMAGE = static_cast<HRESULT>(0x88982F60u);
constexpr HRESULT WINCODEC_ERR_FRAMEMISSING = static_cast<HRESULT>(0x88982F62u);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = static_cast<HRESULT>(0x88982F80u);
constexpr HRESULT WINCODEC_ERR_STREAMWRITE = static_cast<HRESULT>(0x88982F8Au);

// Pixel layouts, named by their bytes in memory.
enum class PixelFormat {
  DontCare,   // no layout; nothing converts from or to it
  Rgba32,     // R, G, B, A straight
  Bgra32,     // B, G, R, A straight
  Pbgra32,    // B, G, R, A premultiplied
  Bgr32,      // B, G, R, unused
  Bgr24,      // B, G, R
  Rgb24,      // R, G, B
  Gray8,
};
std::uint32_t bytesPerPixel(PixelFormat format);

enum class Container { Png, Jpeg, Bmp, Gif };

// A file or memory block that encoders write to and decoders read from.
class Stream {
 public:
  Stream();
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // Creates or truncates the file for writing.
  HRESULT initializeFromFilename(const std::wstring& path);
  // Writes into a file open for writing that the caller owns and closes.
  // A write that fails makes the frame's or the encoder's commit fail with
  // the system's error (HRESULT_FROM_WIN32: a full disk, a file too large).
  HRESULT initializeFromHandle(FileHandle file);
  // Reads the bytes in place; they must outlive the stream.
  HRESULT initializeFromMemory(const void* data, std::size_t size);

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Something that yields pixels: a decoded frame, a memory bitmap, a
// converter.
class BitmapSource {
 public:
  virtual ~BitmapSource() = default;
  virtual HRESULT getSize(std::uint32_t* width, std::uint32_t* height) = 0;
  virtual HRESULT getPixelFormat(PixelFormat* format) = 0;
  // The whole image in its own pixel format, rows `stride` bytes apart.
  virtual HRESULT copyPixels(std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) = 0;
};

class FrameDecode : public BitmapSource {
 public:
  ~FrameDecode() override;
  HRESULT getSize(std::uint32_t* width, std::uint32_t* height) override;
  HRESULT getPixelFormat(PixelFormat* format) override;
  HRESULT copyPixels(std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) override;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

class Decoder {
 public:
  ~Decoder();
  // The decoder that recognises the file's content.
  static HRESULT createFromFilename(const std::wstring& path, std::unique_ptr<Decoder>* decoder);
  static HRESULT createFromStream(Stream& stream, std::unique_ptr<Decoder>* decoder);
  HRESULT getFrame(std::uint32_t index, std::unique_ptr<FrameDecode>* frame);

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Pixels the caller owns, described for encoders and converters.
class MemoryBitmap : public BitmapSource {
 public:
  static HRESULT create(std::uint32_t width, std::uint32_t height, PixelFormat format, std::uint32_t stride,
                        std::size_t bufferSize, const std::uint8_t* pixels, std::unique_ptr<MemoryBitmap>* bitmap);
  HRESULT getSize(std::uint32_t* width, std::uint32_t* height) override;
  HRESULT getPixelFormat(PixelFormat* format) override;
  HRESULT copyPixels(std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) override;

 private:
  std::uint32_t width_ = 0, height_ = 0, stride_ = 0;
  PixelFormat format_ = PixelFormat::DontCare;
  const std::uint8_t* pixels_ = nullptr;
};

class FormatConverter : public BitmapSource {
 public:
  HRESULT canConvert(PixelFormat from, PixelFormat to, bool* can);
  HRESULT initialize(BitmapSource& source, PixelFormat to);
  HRESULT getSize(std::uint32_t* width, std::uint32_t* height) override;
  HRESULT getPixelFormat(PixelFormat* format) override;
  HRESULT copyPixels(std::uint32_t stride, std::size_t bufferSize, std::uint8_t* buffer) override;

 private:
  BitmapSource* source_ = nullptr;
  PixelFormat to_ = PixelFormat::DontCare;
};

// Encoder options; the JPEG encoder reads "ImageQuality" (0 to 1).
class PropertyBag {
 public:
  void write(const std::wstring& name, float value);
  float imageQuality = -1;
};

class FrameEncode {
 public:
  ~FrameEncode();
  HRESULT initialize(const PropertyBag* options);
  HRESULT setSize(std::uint32_t width, std::uint32_t height);
  HRESULT setResolution(double dpiX, double dpiY);
  // Answers with the closest format the encoder writes.
  HRESULT setPixelFormat(PixelFormat* format);
  // The source must already be in the format setPixelFormat answered.
  HRESULT writeSource(BitmapSource& source);
  HRESULT commit();

  struct Impl;
  std::unique_ptr<Impl> impl;
};

class Encoder {
 public:
  ~Encoder();
  // Png and Jpeg only; others give WINCODEC_ERR_COMPONENTNOTFOUND.
  static HRESULT create(Container container, std::unique_ptr<Encoder>* encoder);
  HRESULT initialize(Stream& stream);
  HRESULT createNewFrame(std::unique_ptr<FrameEncode>* frame, PropertyBag** options);
  HRESULT commit();

  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace Platform::Wic

namespace Platform::Wic {
// The largest image decoders make: a frame of more pixels than a square of
// that side fails getFrame with WINCODEC_ERR_VALUEOUTOFRANGE before any
// pixel is decoded, a longer side is cut to it (the right and bottom are
// dropped, and the frame's size is the cut one), and no decoder allocates
// more than the square at 4 bytes a pixel. 16384 until set.
void setLargestImageSide(std::uint32_t side);
// S_OK when every reader (PNG, JPEG, BMP, GIF) and writer (PNG, JPEG) is
// available; REGDB_E_CLASSNOTREG otherwise.
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
HRESULT checkCodecs();
}  // namespace Platform::Wic
