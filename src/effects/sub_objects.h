#pragma once
// Objects split into sub-objects (the image loop's separate tiles, object
// division): every tile runs the rest of the chain after the splitting
// effect and is drawn by the object's output as an object of its own, with
// its own index among the object's sub-objects.
#include <cstdint>
#include <functional>
#include <memory>

#include "effect/render_context.h"

namespace Media {
class ResourceBuffer;
}

namespace Effect {

class EffectBase;

struct SubObjectTile {
  std::unique_ptr<Media::ResourceBuffer> image;
  float dx = 0, dy = 0;  // added to the position of the tile's context copy
};

// Multiplies the context's index and count by the tile count, then makes
// and draws the tiles in order, each in a copy of the context, counting the
// index up (a tile without an image is counted, not drawn); finally the
// output's anchors for the whole object of width x height, its rotation,
// centre and scale left out. Nothing is drawn while no render is
// installed.
void drawSubObjects(Render::RenderObject& context, const EffectBase& splitter, std::int32_t tiles,
                    const std::function<SubObjectTile(std::int32_t)>& makeTile, std::int32_t width,
                    std::int32_t height);

}  // namespace Effect
