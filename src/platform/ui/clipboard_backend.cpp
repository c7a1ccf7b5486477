#include "platform/ui/clipboard_backend.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>

#include <cstring>

#include "platform/os/ui_thread.h"

namespace Platform::Ui {

namespace {

constexpr const char* kBmpMime = "image/bmp";
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kFileHeaderSize = 14;

std::uint32_t readU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void writeU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The image a bitmap (info header + pixels, 24 or 32 bits, uncompressed)
// shows; a null image when the block is malformed.
QImage imageOfDib(const Clipboard::Data& dib) {
  if (dib.size() < kInfoHeaderSize || readU32(dib.data()) < kInfoHeaderSize) return {};
  const std::uint32_t headerSize = readU32(dib.data());
  const auto width = static_cast<std::int32_t>(readU32(dib.data() + 4));
  const auto height = static_cast<std::int32_t>(readU32(dib.data() + 8));
  const std::uint16_t bits = readU16(dib.data() + 14);
  const std::uint32_t compression = readU32(dib.data() + 16);
  if (width <= 0 || height == 0 || height == INT32_MIN || compression != 0 || (bits != 24 && bits != 32)) return {};
  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  const std::int64_t stride = (static_cast<std::int64_t>(width) * (bits / 8) + 3) / 4 * 4;
  if (headerSize > dib.size() || static_cast<std::int64_t>(dib.size() - headerSize) < stride * rows) return {};
  const QImage view(dib.data() + headerSize, width, static_cast<int>(rows), static_cast<qsizetype>(stride),
                    bits == 32 ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  // Rows are stored bottom-up unless the height is negative.
  return height > 0 ? view.mirrored(false, true) : view.copy();
}

// Runs fn on the user-interface thread, where the display's clipboard lives.
template <typename F>
bool onUiThread(F&& fn) {
  if (UiThread::isCurrent()) return fn();
  bool result = false;
  if (!UiThread::send([&] { result = fn(); })) return false;
  return result;
}

class QtClipboard final : public Clipboard::Backend {
 public:
  bool hasFormat(std::uint32_t format) override {
    return onUiThread([&] {
      const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
      if (mime == nullptr) return false;
      if (format == Clipboard::CF_UNICODETEXT) return mime->hasText();
      if (format == Clipboard::CF_DIB) return mime->hasFormat(kBmpMime);
      return false;
    });
  }

  bool get(std::uint32_t format, Clipboard::Data& data) override {
    return onUiThread([&] {
      const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
      if (mime == nullptr) return false;
      if (format == Clipboard::CF_UNICODETEXT && mime->hasText()) {
        const QString text = mime->text();
        data.resize((static_cast<std::size_t>(text.size()) + 1) * 2);
        std::memcpy(data.data(), text.utf16(), data.size() - 2);
        data[data.size() - 2] = data[data.size() - 1] = 0;
        return true;
      }
      if (format == Clipboard::CF_DIB && mime->hasFormat(kBmpMime)) {
        const QByteArray bmp = mime->data(kBmpMime);
        if (static_cast<std::size_t>(bmp.size()) < kFileHeaderSize + kInfoHeaderSize) return false;
        data.assign(bmp.begin() + kFileHeaderSize, bmp.end());
        return true;
      }
      return false;
    });
  }

  bool put(const std::map<std::uint32_t, Clipboard::Data>& contents) override {
    return onUiThread([&] {
      QClipboard* clipboard = QGuiApplication::clipboard();
      if (contents.empty()) {
        clipboard->clear();
        return true;
      }
      auto* mime = new QMimeData();
      for (const auto& [format, data] : contents) {
        if (format == Clipboard::CF_UNICODETEXT) {
          // UTF-16 up to the terminator.
          std::size_t units = data.size() / 2;
          std::u16string text(units, u'\0');
          std::memcpy(text.data(), data.data(), units * 2);
          text.resize(std::char_traits<char16_t>::length(text.c_str()));
          mime->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
        } else if (format == Clipboard::CF_DIB) {
          const QImage image = imageOfDib(data);
          if (image.isNull()) {
            delete mime;
            return false;
          }
          // Other programs read it as a BMP file or as an image.
          QByteArray bmp(static_cast<qsizetype>(kFileHeaderSize), '\0');
          auto* header = reinterpret_cast<std::uint8_t*>(bmp.data());
          header[0] = 'B';
          header[1] = 'M';
          writeU32(header + 2, static_cast<std::uint32_t>(kFileHeaderSize + data.size()));
          writeU32(header + 10, static_cast<std::uint32_t>(kFileHeaderSize + readU32(data.data())));
          bmp.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
          mime->setData(kBmpMime, bmp);
          mime->setImageData(image);
        }
      }
      clipboard->setMimeData(mime);
      return true;
    });
  }
};

}  // namespace

std::shared_ptr<Clipboard::Backend> makeClipboardBackend() { return std::make_shared<QtClipboard>(); }

}  // namespace Platform::Ui
