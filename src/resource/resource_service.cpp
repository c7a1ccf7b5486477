#include "resource/resource_service.h"

#include "media/gpu_image.h"
#include "media/yuv_format.h"

namespace Resource {

MediaServiceEntry::MediaServiceEntry() {
  for (const Media::YUVformat::Entry& entry : Media::YUVformat::yuvToRgb().entries) {
    yuvTableNames_.push_back(entry.name);
  }
}

void MediaServiceEntry::getSortedFontList(std::vector<const Effect::FontDefinition*>& fonts) {
  // (later) the fonts of the font manager, sorted by family name.
  fonts.clear();
}

std::shared_ptr<Effect::EffectItemSelect::SharedList> MediaServiceEntry::getFigureList() {
  // (later) the name list of the figure list.
  return nullptr;
}

std::shared_ptr<Media::ResourceBuffer> MediaServiceEntry::createFigureImage(std::int32_t, const std::shared_ptr<Effect::SceneTiming>&,
                                                                            std::int32_t, std::int32_t, const System::RGBA&,
                                                                            float, std::int32_t) {
  // (later) the figure of the figure list drawn at the size.
  return nullptr;
}

std::shared_ptr<Media::ResourceBuffer> MediaServiceEntry::cloneImage(const Media::ResourceBuffer& image) {
  return image.clone();
}

std::shared_ptr<Media::ResourceBuffer> MediaServiceEntry::createFromImage(const Media::ImageBuffer& image) {
  auto made = std::make_shared<Media::ResourceBuffer>();
  made->createFromImage(image);
  return made;
}

ResourceService::ResourceService() {
  Media::setSharedResources({&shaderList, &samplerStates, &blendStates, &rasterizerStates});
  Effect::neighbours().media = &mediaServices_;
}

ResourceService::~ResourceService() {
  if (Effect::neighbours().media == &mediaServices_) Effect::neighbours().media = nullptr;
  Media::setSharedResources({});
}

}  // namespace Resource
