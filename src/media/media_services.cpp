#include "media/media_services.h"

#include <algorithm>

#include "effect/neighbours.h"
#include "media/direct2d_service.h"
#include "media/figure_list.h"
#include "media/gpu_image.h"
#include "media/image_buffer.h"
#include "media/neighbours.h"
#include "media/yuv_format.h"

namespace Media {
class FontEntry : public Effect::FontDefinition {
 public:
  explicit FontEntry(std::wstring name) : name_(std::move(name)) {}
  const std::wstring& getName() const override { return name_; }

 private:
  std::wstring name_;
};

MediaServiceEntry::MediaServiceEntry() {
  for (const YUVformat::Entry& entry : YUVformat::yuvToRgb().entries) yuvTableNames_.push_back(entry.name);
}

MediaServiceEntry::~MediaServiceEntry() = default;

void MediaServiceEntry::getSortedFontList(std::vector<const Effect::FontDefinition*>& fonts) {
  std::call_once(fontsOnce_, [this] {
    if (Direct2DService* d2d = Direct2DService::Get()) {
      for (const FontDefine* define : d2d->fontManager.getSortedFontList())
        fonts_.push_back(std::make_unique<FontEntry>(define->name));
    }
  });
  fonts.clear();
  for (const auto& font : fonts_) fonts.push_back(font.get());
}

std::shared_ptr<Effect::EffectItemSelect::SharedList> MediaServiceEntry::getFigureList() {
  const Resource::FigureList* figures = neighbours().drawing.figures;
  return figures != nullptr ? figures->names() : nullptr;
}

std::shared_ptr<ResourceBuffer> MediaServiceEntry::createFigureImage(std::int32_t figure,
                                                                     const std::shared_ptr<Effect::SceneTiming>&,
                                                                     std::int32_t width, std::int32_t height,
                                                                     const System::RGBA& color, float lineWidth,
                                                                     std::int32_t flag) {
  const Resource::FigureList* figures = neighbours().drawing.figures;
  if (figures == nullptr) return nullptr;
  // The scene record carries no frame size: the background takes the
  // requested size.
  const Resource::FrameSize frame{static_cast<std::uint32_t>(std::max(0, width)),
                                  static_cast<std::uint32_t>(std::max(0, height))};
  return figures->createFigureImage(figure, frame, width, height, color, lineWidth, flag != 0);
}

std::shared_ptr<ResourceBuffer> MediaServiceEntry::cloneImage(const ResourceBuffer& image) { return image.clone(); }

std::shared_ptr<ResourceBuffer> MediaServiceEntry::createFromImage(const ImageBuffer& image) {
  auto made = std::make_shared<ResourceBuffer>();
  made->createFromImage(image);
  return made;
}

const std::vector<std::wstring>& MediaServiceEntry::getYuvTableNames() { return yuvTableNames_; }

}  // namespace Media
