#include "media/transition_list.h"

#include <algorithm>

#include "media/figure_list.h"
#include "media/gpu_surface.h"
#include "media/neighbours.h"
#include "media/stroke_styles.h"
#include "system/exception.h"
#include "system/file_name.h"

namespace Resource {
namespace {

[[noreturn]] void missingPrototype(const char* type) {
  throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found", type);
}

// The installed helpers; all empty while none are.
const Media::TransitionServices& transitionServices() {
  static const Media::TransitionServices none;
  const Media::TransitionServices* installed = Media::neighbours().transitions;
  return installed != nullptr ? *installed : none;
}

}  // namespace

LuminanceMaskConstants makeLuminanceMaskConstants(float progress, std::int32_t blur, bool fit, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t imageWidth,
                                                  std::uint32_t imageHeight) {
  LuminanceMaskConstants constants;
  const float g = static_cast<float>(blur + 16) / 384.0f;
  const float c = 1.0f - (2.0f * g + 1.0f) * progress + g;
  constants.limitMin = c - g;
  constants.limitMax = c + g;
  if (fit && width > 0 && imageHeight > 0) {
    const float l = static_cast<float>(height) * static_cast<float>(imageWidth) /
                    (static_cast<float>(width) * static_cast<float>(imageHeight));
    if (l >= 1.0f) constants.scaleX = 1.0f / l;
    else constants.scaleY = l;
  }
  return constants;
}

std::unique_ptr<Media::ResourceBuffer> TransitionItem::createImage(std::int32_t width, std::int32_t height,
                                                                   float progress, std::int32_t blur, bool fit) const {
  if (width <= 0 || height <= 0) return nullptr;
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  if (path == nullptr) return createFromFile(w, h, progress, blur, fit);
  const Media::TransitionServices& services = transitionServices();
  auto image = std::make_unique<Media::ResourceBuffer>(w, h);
  switch (kind) {
    case Clock:
      Media::clearImage(*image, {0, 0, 0, 1});
      if (!services.angleClip) missingPrototype("class Effect::AngleClipFilter");
      services.angleClip(*image, 90.0f, (1.0f - progress) * -360.0f, 0.0f, 0.0f, blur, false);
      return image;
    case Horizontal:
      Media::clearImage(*image, {0, 0, 0, 1});
      if (!services.lineClip) missingPrototype("class Effect::LineClipFilter");
      services.lineClip(*image, -90.0f, 0.0f, (progress - 0.5f) * static_cast<float>(width), 0.0f, blur);
      return image;
    case Vertical:
      Media::clearImage(*image, {0, 0, 0, 1});
      if (!services.lineClip) missingPrototype("class Effect::LineClipFilter");
      services.lineClip(*image, 0.0f, 0.0f, 0.0f, (progress - 0.5f) * static_cast<float>(height), blur);
      return image;
    default:
      break;
  }
  {
    const Platform::D2d::ColorF transparent{0, 0, 0, 0};
    Media::SurfaceDraw draw(*image, &transparent);
    const auto white = ColorBrush::create(draw.context(), {1, 1, 1, 1});
    float figureWidth, figureHeight;
    if (fit) {
      figureWidth = figureHeight = progress * static_cast<float>(std::max(width, height)) * scale;
    } else {
      figureWidth = static_cast<float>(width) * scale * progress;
      figureHeight = static_cast<float>(height) * scale * progress;
    }
    const auto geometry = path->createPathGeometry((static_cast<float>(width) - figureWidth) / 2,
                                                   (static_cast<float>(height) - figureHeight) / 2, figureWidth,
                                                   figureHeight);
    draw.context().fillGeometry(*geometry, *white, nullptr);
    System::checkHresult(draw.end(), "context->EndDraw", "Resource::TransitionItem::createImage");
  }
  if (blur > 0) {
    if (!services.blur) missingPrototype("class Effect::BokashiFilter");
    image = services.blur(std::move(image), blur);
  }
  return image;
}

std::unique_ptr<Media::ResourceBuffer> TransitionItem::createFromFile(std::uint32_t width, std::uint32_t height,
                                                                      float progress, std::int32_t blur,
                                                                      bool fit) const {
  const Media::TransitionServices& services = transitionServices();
  if (!services.getImage || !services.createFromImage || !services.luminanceMask) return nullptr;
  const std::shared_ptr<Media::ImageBuffer> decoded = services.getImage(file);
  if (!decoded) return nullptr;
  std::unique_ptr<Media::ResourceBuffer> source = services.createFromImage(*decoded);
  if (!source) return nullptr;
  auto output = std::make_unique<Media::ResourceBuffer>(width, height);
  services.luminanceMask(*output, *source,
                         makeLuminanceMaskConstants(progress, blur, fit, width, height, source->width, source->height));
  return output;
}

TransitionList::TransitionList(const FigurePathList& paths) : names_(Effect::EffectItemSelect::SharedList::create()) {
  const struct {
    const wchar_t* name;
    std::uint32_t kind;
    FigurePathList::Index path;
    float scale;
  } builtins[] = {
      {L"ワイプ(円)", TransitionItem::Figure, FigurePathList::Circle, 1.4142135f},
      {L"ワイプ(四角)", TransitionItem::Figure, FigurePathList::Diamond, 2.0f},
      {L"ワイプ(時計)", TransitionItem::Clock, FigurePathList::Square, 1.0f},
      {L"ワイプ(横)", TransitionItem::Horizontal, FigurePathList::Square, 1.0f},
      {L"ワイプ(縦)", TransitionItem::Vertical, FigurePathList::Square, 1.0f},
      {L"ワイプ(星型)", TransitionItem::Figure, FigurePathList::Star, 3.0f},
      {L"ワイプ(ハート)", TransitionItem::Figure, FigurePathList::Heart, 2.2f},
  };
  for (const auto& builtin : builtins) {
    TransitionItem item;
    item.name = builtin.name;
    item.kind = builtin.kind;
    item.path = &paths.paths[builtin.path];
    item.scale = builtin.scale;
    items_.push_back(std::move(item));
  }
  for (const std::wstring& file : findFilesSorted(L"%Transition%", L"*.png")) {
    TransitionItem item;
    item.name = System::FileName::getBaseName(file);
    item.file = file;
    items_.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < items_.size(); ++i) names_->add(static_cast<std::int32_t>(i), items_[i].name);
}

}  // namespace Resource
