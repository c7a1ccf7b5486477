#pragma once
// The clipboard as the system sees it: open, empty, set and get data by
// format, close. The data itself lives with the display connection: the UI
// layer installs a backend while its application object exists; without
// one, opening fails with ERROR_INVALID_WINDOW_HANDLE.
//
// One thread at a time holds the clipboard open; a second open fails with
// ERROR_ACCESS_DENIED. Data set while open reaches the backend when the
// clipboard is closed.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Platform::Clipboard {

constexpr std::uint32_t CF_DIB = 8;
constexpr std::uint32_t CF_UNICODETEXT = 13;

using Data = std::vector<std::uint8_t>;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool hasFormat(std::uint32_t format) = 0;
  // False when the clipboard holds no data of the format.
  virtual bool get(std::uint32_t format, Data& data) = 0;
  // Replaces the whole clipboard contents.
  virtual bool put(const std::map<std::uint32_t, Data>& contents) = 0;
};

void setBackend(std::shared_ptr<Backend> backend);

bool open();
bool close();
bool empty();
bool isFormatAvailable(std::uint32_t format);
// CF_UNICODETEXT is UTF-16 with its terminator; CF_DIB is a bitmap-info
// header followed by the pixels.
bool setData(std::uint32_t format, Data data);
bool getData(std::uint32_t format, Data& data);

}  // namespace Platform::Clipboard
