#include "component/timeline_view.h"

#include <cmath>

#include "edit/scene.h"

namespace Component {

TempoGrid TempoGrid::compute(const Edit::Scene& scene, std::int32_t zoom) {
  TempoGrid grid;
  if (scene.rate <= 0 || scene.scale <= 0 || scene.tempoBeatPerMinute <= 0) return grid;
  const double beat = static_cast<double>(scene.rate) * 60.0 / (static_cast<double>(scene.scale) * scene.tempoBeatPerMinute);
  const double pixelsPerFrame = zoom / 10000.0;
  grid.offset = static_cast<double>(scene.tempoOffsetTime) * scene.rate / scene.scale;
  grid.beatsPerBar = scene.tempoBeatTime;
  if (beat * pixelsPerFrame >= 6) {
    grid.spacing = beat;
  } else if (scene.tempoBeatTime >= 2 && beat * scene.tempoBeatTime * pixelsPerFrame >= 6) {
    grid.spacing = beat * scene.tempoBeatTime;
    grid.bars = true;
  }
  return grid;
}

std::int64_t TempoGrid::nearestLine(std::int32_t frame) const {
  return static_cast<std::int64_t>(std::llround((frame - offset) / spacing));
}

std::int64_t TempoGrid::lineBefore(std::int32_t frame) const {
  return static_cast<std::int64_t>((frame - offset) / spacing);
}

}  // namespace Component
