#include "system/clipboard.h"

#include <cstring>
#include <exception>
#include <new>

#include "platform/os/clipboard.h"
#include "platform/os/error.h"
#include "system/exception.h"
#include "system/notice.h"
#include "system/text.h"

namespace System {

namespace {

void writeU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void writeU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

Clipboard::Clipboard() {
  if (!Platform::Clipboard::open()) throw makeLastErrorException("OpenClipboard", "System::Clipboard::Clipboard");
  open_ = true;
}

Clipboard::~Clipboard() {
  if (open_) Platform::Clipboard::close();
}

bool Clipboard::close() {
  open_ = false;
  return Platform::Clipboard::close();
}

bool Clipboard::getText(std::wstring& text) {
  if (!Platform::Clipboard::isFormatAvailable(Platform::Clipboard::CF_UNICODETEXT)) return false;
  try {
    Clipboard clipboard;
    Platform::Clipboard::Data data;
    if (!Platform::Clipboard::getData(Platform::Clipboard::CF_UNICODETEXT, data))
      throw makeLastErrorException("GetClipboardData", "System::Clipboard::getText");
    std::u16string units(data.size() / 2, u'\0');
    std::memcpy(units.data(), data.data(), units.size() * 2);
    units.resize(std::char_traits<char16_t>::length(units.c_str()));
    text = fromUtf16(units);
    return true;
  } catch (const std::exception&) {
    // The exception was logged when it was built.
    return false;
  }
}

bool Clipboard::putBlock(std::uint32_t format, const char* place,
                         const std::function<std::vector<std::uint8_t>()>& build, void (*tell)(const std::string&)) {
  try {
    Clipboard clipboard;
    if (!Platform::Clipboard::empty()) throw makeLastErrorException("EmptyClipboard", place);
    std::vector<std::uint8_t> block;
    try {
      block = build();
      if (block.empty()) Platform::setLastError(Platform::ERROR_INVALID_PARAMETER);
    } catch (const std::bad_alloc&) {
      Platform::setLastError(Platform::ERROR_NOT_ENOUGH_MEMORY);
    }
    if (block.empty()) throw makeLastErrorException("GlobalAlloc", place);
    if (!Platform::Clipboard::setData(format, std::move(block)) || !clipboard.close())
      throw makeLastErrorException("SetClipboardData", place);
    return true;
  } catch (const std::exception& e) {
    tell(e.what());
    return false;
  }
}

bool Clipboard::setText(const std::wstring& text) {
  return putBlock(
      Platform::Clipboard::CF_UNICODETEXT, "System::Clipboard::setText",
      [&] {
        const std::u16string units = toUtf16(text);
        std::vector<std::uint8_t> block((units.size() + 1) * 2, 0);
        std::memcpy(block.data(), units.data(), units.size() * 2);
        return block;
      },
      &Notice::showException);
}

std::vector<std::uint8_t> Clipboard::makeBitmap(const Image& image) {
  const std::int32_t width = image.getWidth();
  const std::int32_t height = image.getHeight();
  const int bits = image.getFormat() == kFormatBGRA8 ? 32 : 24;
  if (width <= 0 || height <= 0) return {};
  const std::size_t stride = (static_cast<std::size_t>(width) * (bits / 8) + 3) / 4 * 4;
  const std::size_t imageSize = stride * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> block(kBitmapHeaderSize + imageSize, 0);
  std::uint8_t* h = block.data();
  writeU32(h + 0, kBitmapHeaderSize);
  writeU32(h + 4, static_cast<std::uint32_t>(width));
  writeU32(h + 8, static_cast<std::uint32_t>(height));
  writeU16(h + 12, 1);
  writeU16(h + 14, static_cast<std::uint16_t>(bits));
  writeU32(h + 16, 0);
  writeU32(h + 20, static_cast<std::uint32_t>(imageSize));
  image.copyToBitmap(block.data() + kBitmapHeaderSize, bits, stride);
  return block;
}

bool Clipboard::setImage(const Image& image) {
  // A frame reaches the clipboard from a posted command, which may run
  // inside another box's loop: its failure is told.
  return putBlock(Platform::Clipboard::CF_DIB, "System::Clipboard::setImage", [&] { return makeBitmap(image); },
                  &Notice::tellException);
}

}  // namespace System
