#include "media_render_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace EffectsTesting {

int MediaRenderTest::shownNumber(std::int32_t frame) {
  const std::vector<float> p = renderFrame(frame);
  const std::size_t centre = (static_cast<std::size_t>(size_ / 2) * size_ + size_ / 2) * 4;
  if (p[centre + 3] < 0.5f) return -1;
  return static_cast<int>(std::lround(p[centre] * 255));
}

}  // namespace EffectsTesting
