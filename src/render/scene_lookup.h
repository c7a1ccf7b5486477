#pragma once
// The object a render sees on a layer at a frame.
#include <cstdint>
#include <memory>

namespace Edit {
class Object;
class Scene;
}  // namespace Edit

namespace Render {

// Empty outside the layers, on a hidden layer, where no object covers the
// frame, for a disabled object (a filter object counts as disabled only
// when its whole chain is), and when the media does not fit: kind 0 takes
// any, 3 takes video or audio objects, and an object of both media fits
// every kind but 4.
const std::shared_ptr<Edit::Object>& findLayerObjectAtFrame(const Edit::Scene& scene, std::int32_t layer,
                                                            std::int32_t frame, std::uint8_t media);
// The same visibility checks without the media test.
const std::shared_ptr<Edit::Object>& findVisibleObjectAtFrame(const Edit::Scene& scene, std::int32_t layer,
                                                              std::int32_t frame);

}  // namespace Render
