#include "effects/part_filters.h"

#include <cmath>

#include "effects/sub_objects.h"
#include "media/gpu_image.h"

namespace Effect {

std::unique_ptr<Media::ResourceBuffer> ObjectDivide::filterVideo(Render::RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image) {
  if (!image || !image->texture) return image;
  const std::int32_t nx = roundToInt32(columns.getValue(context)), ny = roundToInt32(rows.getValue(context));
  const auto w = static_cast<std::int32_t>(image->width), h = static_cast<std::int32_t>(image->height);
  drawSubObjects(
      context, *this, nx * ny,
      [&](std::int32_t k) {
        const std::int32_t j = k / nx, i = k % nx;
        const std::int32_t x0 = i * w / nx, y0 = j * h / ny;
        const std::int32_t tw = (i + 1) * w / nx - x0, th = (j + 1) * h / ny - y0;
        SubObjectTile tile{std::make_unique<Media::ResourceBuffer>(tw, th),
                           static_cast<float>(tw - w) * 0.5f + static_cast<float>(x0),
                           static_cast<float>(th - h) * 0.5f + static_cast<float>(y0)};
        tile.image->copyRegionFrom(*image, x0, y0, tw, th);
        return tile;
      },
      w, h);
  return nullptr;
}

}  // namespace Effect
