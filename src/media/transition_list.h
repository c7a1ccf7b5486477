#pragma once
// The wipes of the wipe filter and the scene change: seven built-in masks
// (growing figures, a clock sweep, horizontal and vertical edges) and every
// PNG of "%Transition%", whose brightness orders the pixels in time.
#include <cstdint>
#include <functional>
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

// What masks use of the effects, the caches and the built-in shaders; each
// subsystem installs its part at start-up.
struct TransitionServices {
  // The fan clip of the registered Effect::AngleClipFilter prototype.
  std::function<void(Media::ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX, float centerY,
                     std::int32_t blur, bool centerOnBase)>
      angleClip;
  // The line clip of the registered Effect::LineClipFilter prototype.
  std::function<void(Media::ResourceBuffer& image, float angle, float width, float centerX, float centerY,
                     std::int32_t blur)>
      lineClip;
  // The blur of the registered Effect::BokashiFilter prototype: the same
  // size, edges clamped.
  std::function<std::unique_ptr<Media::ResourceBuffer>(std::unique_ptr<Media::ResourceBuffer> image,
                                                       std::int32_t range)>
      blur;
  // The decoded image of a file from the image cache; none when unreadable.
  std::function<std::shared_ptr<Media::ImageBuffer>(const std::wstring& path)> getImage;
  // A CPU image uploaded in the working format.
  std::function<std::unique_ptr<Media::ResourceBuffer>(const Media::ImageBuffer& image)> createFromImage;
  // The luminance mask pass: output ← image with the constants.
  std::function<void(Media::ResourceBuffer& output, Media::ResourceBuffer& image, const LuminanceMaskConstants&)>
      luminanceMask;
};
TransitionServices& transitionServices();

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
