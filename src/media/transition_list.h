#pragma once
// The wipes of the wipe filter and the scene change: seven built-in masks
// (growing figures, a clock sweep, horizontal and vertical edges) and every
// PNG of "%Transition%", whose brightness orders the pixels in time. The
// clips, the blur and the file passes they are drawn with come through the
// device layer's port (neighbours.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_items.h"
#include "media/gpu_image.h"
#include "media/path_data.h"

namespace Media {
class ImageBuffer;
}

namespace Resource {

// The constants of the luminance mask pass ("limitMin", "limitMax",
// "scale").
struct LuminanceMaskConstants {
  float limitMin = 0, limitMax = 0;
  float scaleX = 1, scaleY = 1;
};
LuminanceMaskConstants makeLuminanceMaskConstants(float progress, std::int32_t blur, bool fit, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t imageWidth,
                                                  std::uint32_t imageHeight);

class TransitionItem {
 public:
  enum Kind : std::uint32_t { Figure = 0, Clock = 1, Horizontal = 2, Vertical = 3 };

  // A working-format image whose alpha is the mask at the progress (0 shows
  // nothing, 1 everything); none for a zero size or an unreadable PNG.
  std::unique_ptr<Media::ResourceBuffer> createImage(std::int32_t width, std::int32_t height, float progress,
                                                     std::int32_t blur, bool fit) const;

  std::wstring name;
  const PathData* path = nullptr;  // null for an image transition
  float scale = 1;
  std::wstring file;
  std::uint32_t kind = Figure;

 private:
  std::unique_ptr<Media::ResourceBuffer> createFromFile(std::uint32_t width, std::uint32_t height, float progress,
                                                        std::int32_t blur, bool fit) const;
};

class TransitionList {
 public:
  explicit TransitionList(const FigurePathList& paths);
  TransitionList(const TransitionList&) = delete;
  TransitionList& operator=(const TransitionList&) = delete;

  std::size_t size() const { return items_.size(); }
  const TransitionItem& item(std::size_t index) const { return items_.at(index); }
  const std::shared_ptr<Effect::EffectItemSelect::SharedList>& names() const { return names_; }

 private:
  std::vector<TransitionItem> items_;
  std::shared_ptr<Effect::EffectItemSelect::SharedList> names_;
};

}  // namespace Resource
