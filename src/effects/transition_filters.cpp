#include "effects/transition_filters.h"

#include "effects/filter_passes.h"
#include "effects/object_time.h"
#include "media/transition_list.h"

namespace Effect {

std::unique_ptr<Media::ResourceBuffer> FadeFilter::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  context.alpha *= static_cast<float>(fadeFactor(context, fadeIn.getValue(context), fadeOut.getValue(context)).t);
  return image;
}

std::unique_ptr<Media::ResourceBuffer> WipeFilter::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image) || transitionList == nullptr) return image;
  const FadeFactor fade = fadeFactor(context, wipeIn.getValue(context), wipeOut.getValue(context));
  if (fade.t >= 1) return image;
  const bool inverted = fade.fadingOut ? reverseOut.value : reverseIn.value;
  if (type.value < 0 || static_cast<std::size_t>(type.value) >= transitionList->size()) return image;
  const auto progress = static_cast<float>(inverted ? 1 - fade.t : fade.t);
  // Drawn in 2-D outside the context's lock.
  const auto mask = transitionList->item(static_cast<std::size_t>(type.value))
                        .createImage(static_cast<std::int32_t>(image->width), static_cast<std::int32_t>(image->height),
                                     progress, roundToInt32(blur.getValue(context)), keepAspect.value);
  if (!Passes::drawable(mask)) return image;
  const auto lock = Passes::lock();
  // The image times the mask's alpha, or its inverse.
  Passes::shaders().copy.drawInputConstant(*image, *mask, nullptr, Passes::blend(inverted ? 8 : 7));
  return image;
}

DeinterlaceFilter::CommonResource::CommonResource() { Passes::load(deinterlace, "deinterlace"); }

std::unique_ptr<Media::ResourceBuffer> DeinterlaceFilter::filterVideo(Render::RenderObject&,
                                                                      std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t type = method.value;
  const auto lock = Passes::lock();
  return Passes::drawNew(common->deinterlace, *image, image->width, image->height, &Passes::constant16(type));
}

}  // namespace Effect
