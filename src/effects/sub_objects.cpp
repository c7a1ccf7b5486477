#include "effects/sub_objects.h"

#include "effect/neighbours.h"
#include "media/gpu_image.h"

namespace Effect {

void drawSubObjects(Render::RenderObject& context, const EffectBase& splitter, std::int32_t tiles,
                    const std::function<SubObjectTile(std::int32_t)>& makeTile, std::int32_t width,
                    std::int32_t height) {
  RenderServices* render = neighbours().render;
  if (render == nullptr) return;
  context.num *= tiles;
  context.index *= tiles;
  for (std::int32_t i = 0; i < tiles; ++i) {
    SubObjectTile tile = makeTile(i);
    if (!tile.image) {
      ++context.index;
      continue;
    }
    Render::RenderObject copy = context;
    copy.ox += tile.dx;
    copy.oy += tile.dy;
    auto image = render->filterVideoWithoutAnchors(copy, std::move(tile.image), &splitter);
    if (image) render->outputVideo(copy, image.get());
    ++context.index;
  }
  context.placementRestDone = true;
  render->drawOutputAnchors(context, width, height);
}

}  // namespace Effect
