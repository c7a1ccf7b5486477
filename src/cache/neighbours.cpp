#include "cache/neighbours.h"

#include <cmath>

namespace Cache {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

std::int32_t InputFile::timeToFrame(double seconds) {
  const std::int32_t scale = getScale();
  const std::int32_t last = getFrameCount() - 1;
  if (scale == 0 || last < 0) return 0;
  const double frame = std::round(seconds * getRate() / scale);
  if (!(frame > 0)) return 0;
  return frame >= last ? last : static_cast<std::int32_t>(frame);
}

std::wstring InputServices::makeMultiTrackFileName(const std::wstring& path, std::int32_t track) {
  if (track == 0) return path;
  return std::wstring(L":") + static_cast<wchar_t>(L'0' + track) + path;
}

}  // namespace Cache
