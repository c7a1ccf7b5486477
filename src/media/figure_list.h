#pragma once
// The figures that effects and scripts draw: eight built-in shapes from
// vector paths, then every SVG file of "%Figure%".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_items.h"
#include "media/gpu_image.h"
#include "media/path_data.h"
#include "system/color.h"

namespace Resource {

// The frame a figure is drawn for; the background fills it.
struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class FigureItem {
 public:
  enum Kind : std::uint32_t { Path = 0, Background = 1, Square = 2, Circle = 3 };

  // None for a zero size or an SVG that cannot be drawn. Format 0 is the
  // working format.
  std::unique_ptr<Media::ResourceBuffer> createImage(const FrameSize& frame, std::int32_t width, std::int32_t height,
                                                     const System::RGBA& color, float lineWidth, bool roundCorners,
                                                     Media::Gpu::Format format) const;

  std::wstring name;
  const PathData* path = nullptr;  // null for an SVG figure
  std::wstring file;               // the SVG file
  std::uint32_t kind = Path;
};

class FigureList {
 public:
  explicit FigureList(const FigurePathList& paths);
  FigureList(const FigureList&) = delete;
  FigureList& operator=(const FigureList&) = delete;

  std::size_t size() const { return items_.size(); }
  const FigureItem& item(std::size_t index) const { return items_.at(index); }
  const std::shared_ptr<Effect::EffectItemSelect::SharedList>& names() const { return names_; }

  // None for an index outside the list.
  std::unique_ptr<Media::ResourceBuffer> createFigureImage(std::int32_t index, const FrameSize& frame,
                                                           std::int32_t width, std::int32_t height,
                                                           const System::RGBA& color, float lineWidth,
                                                           bool roundCorners) const;
  // The filled figure in the mask format.
  std::unique_ptr<Media::ResourceBuffer> createMaskImage(std::int32_t index, const FrameSize& frame,
                                                         std::int32_t width, std::int32_t height) const;

 private:
  std::vector<FigureItem> items_;
  std::shared_ptr<Effect::EffectItemSelect::SharedList> names_;
};

// The files of a folder pattern ("%Figure%/*.svg"), folder variable
// expanded, sorted by full path in UTF-16 order.
std::vector<std::wstring> findFilesSorted(const std::wstring& folderVariable, const std::wstring& pattern);

}  // namespace Resource
