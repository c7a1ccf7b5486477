#pragma once
// The clipboard: Unicode text, and images as device-independent bitmaps.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace System {

class Clipboard {
 public:
  // What a CPU image gives the clipboard; the image converts its pixels
  // into the bitmap layout itself.
  class Image {
   public:
    virtual ~Image() = default;
    virtual std::int32_t getWidth() const = 0;
    virtual std::int32_t getHeight() const = 0;
    // The pixel format code; kFormatBGRA8 is put as 32 bits per pixel,
    // every other format as 24.
    virtual std::int32_t getFormat() const = 0;
    // Writes the pixels rows bottom-up, `stride` bytes apart, each pixel as
    // B, G, R, A bytes (32 bits per pixel) or B, G, R (24).
    virtual void copyToBitmap(std::uint8_t* pixels, int bitsPerPixel, std::size_t stride) const = 0;
  };
  static constexpr std::int32_t kFormatBGRA8 = 87;
  static constexpr std::size_t kBitmapHeaderSize = 40;

  // False when the clipboard holds no text or it cannot be read (the error
  // is logged).
  static bool getText(std::wstring& text);
  // False on failure, which is shown to the user (the user's copy).
  static bool setText(const std::wstring& text);
  // The same, but the failure is told (system/notice.h): a frame is put
  // from a posted command. User-interface thread only.
  static bool setImage(const Image& image);

  // The bitmap block of an image: the 40-byte info header, then the pixels.
  static std::vector<std::uint8_t> makeBitmap(const Image& image);

 private:
  // Opens the clipboard; closes it on destruction.
  Clipboard();
  ~Clipboard();
  // Closes it now, handing over what was set; false on failure.
  bool close();
  // Empties the clipboard and puts the block that build() makes; a failure
  // goes to tell.
  static bool putBlock(std::uint32_t format, const char* place, const std::function<std::vector<std::uint8_t>()>& build,
                       void (*tell)(const std::string&));
  bool open_ = false;
};

}  // namespace System
