#pragma once
// What the effect framework asks of the media layer: the installed fonts,
// the figure list and figure images, copies and uploads of images, and the
// names of the YUV colour tables. The resource service owns one and installs
// it in the effect framework's port.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/neighbours.h"

namespace Media {

class FontEntry;

class MediaServiceEntry : public Effect::MediaServices {
 public:
  MediaServiceEntry();
  ~MediaServiceEntry() override;
  void getSortedFontList(std::vector<const Effect::FontDefinition*>& fonts) override;
  std::shared_ptr<Effect::EffectItemSelect::SharedList> getFigureList() override;
  std::shared_ptr<ResourceBuffer> createFigureImage(std::int32_t figure, const std::shared_ptr<Effect::SceneTiming>& scene,
                                                    std::int32_t width, std::int32_t height, const System::RGBA& color,
                                                    float lineWidth, std::int32_t flag) override;
  std::shared_ptr<ResourceBuffer> cloneImage(const ResourceBuffer& image) override;
  std::shared_ptr<ResourceBuffer> createFromImage(const ImageBuffer& image) override;
  const std::vector<std::wstring>& getYuvTableNames() override;

 private:
  std::once_flag fontsOnce_;
  std::vector<std::unique_ptr<FontEntry>> fonts_;
  std::vector<std::wstring> yuvTableNames_;
};

}  // namespace Media
