#include "effects/transition_services.h"

#include "effect/neighbours.h"
#include "effects/blur_filter.h"
#include "effects/clip_filters.h"
#include "effects/filter_passes.h"
#include "media/gpu_image.h"
#include "media/transition_list.h"

namespace Effect {

namespace {

Media::TransitionServices makeServices() {
  Media::TransitionServices services;
  services.blur = [](std::unique_ptr<Media::ResourceBuffer> image, std::int32_t range) {
    return blurPrototype().blur(std::move(image), range, 0, BokashiFilter::BlurMode::KeepClamp);
  };
  services.angleClip = [](Media::ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX,
                          float centerY, std::int32_t blur, bool centerOnBase) {
    prototypeOf<AngleClipFilter>().applyClip(image, baseAngle, rangeAngle, centerX, centerY, blur, centerOnBase);
  };
  services.lineClip = [](Media::ResourceBuffer& image, float angle, float width, float centerX, float centerY,
                         std::int32_t blur) {
    prototypeOf<LineClipFilter>().applyClip(image, angle, static_cast<std::int32_t>(width), centerX, centerY, blur);
  };
  services.getImage = [](const std::wstring& path) -> std::shared_ptr<Media::ImageBuffer> {
    CacheServices* cache = neighbours().cache;
    return cache != nullptr ? cache->getImage(path) : nullptr;
  };
  services.createFromImage = [](const Media::ImageBuffer& image) -> std::unique_ptr<Media::ResourceBuffer> {
    auto made = std::make_unique<Media::ResourceBuffer>();
    made->createFromImage(image);
    return Passes::drawable(made) ? std::move(made) : nullptr;
  };
  services.luminanceMask = [](Media::ResourceBuffer& output, Media::ResourceBuffer& image,
                              const Resource::LuminanceMaskConstants& constants) {
    const auto lock = Passes::lock();
    Passes::bindSampler(1);
    Passes::shaders().luminanceMask.drawInputConstant(output, image, &Passes::constant16(constants));
  };
  return services;
}

}  // namespace

Media::TransitionServices* transitionServices() {
  static Media::TransitionServices services = makeServices();
  return &services;
}

}  // namespace Effect
