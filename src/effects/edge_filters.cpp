#include "effects/edge_filters.h"

#include <algorithm>
#include <cmath>

#include "edit/edit_service.h"
#include "effects/blur_filter.h"
#include "effects/filter_passes.h"

namespace Effect {

namespace {

struct BevelConstant {
  float step[2];
  float depth;
  std::int32_t sampleNum;
};

struct EdgeConstant {
  float color[4];
  float limit;
  float ratio;
  float padding[2];
};

}  // namespace

BevelFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<BevelConstant>()) {
  Passes::load(bevel, "bevel");
}

std::unique_ptr<Media::ResourceBuffer> BevelFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  const float theta = static_cast<float>(angle.getValue(context)) * -0.017453292f;
  const std::int32_t n = std::min({roundToInt32(width.getValue(context)), static_cast<std::int32_t>(image->width / 2),
                                   static_cast<std::int32_t>(image->height / 2)});
  if (n <= 0) return image;
  if (!common) createResource();
  if (!common) return image;
  const BevelConstant k{{std::sin(theta), std::cos(theta)},
                        static_cast<float>(height.getValue(context)) * 0.5f / static_cast<float>(n),
                        n};
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  return Passes::drawNew(common->bevel, *image, image->width, image->height, &common->constant0);
}

EdgeFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<EdgeConstant>()) {
  Passes::load(color, "edge_color");
  Passes::load(luminance, "edge_luminance");
  Passes::load(alpha, "edge_alpha");
}

std::unique_ptr<Media::ResourceBuffer> EdgeFilter::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  Media::PixelShader& shader =
      luminanceEdges.value ? common->luminance : alphaEdges.value ? common->alpha : common->color;
  const System::RGBA c = color.getColor(&context);
  const EdgeConstant k{{c.r, c.g, c.b, c.a},
                       static_cast<float>(threshold.getValue(context) * 0.01),
                       static_cast<float>(strength.getValue(context) * 0.01),
                       {}};
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  return Passes::drawNew(shader, *image, image->width, image->height, &common->constant0);
}

bool EdgeFilter::notifyEvent(NotifyEvent& event) {
  if (event.code != 1) return false;
  if (luminanceEdges.value && alphaEdges.value) {
    if (event.item == &luminanceEdges) alphaEdges.value = false;
    if (event.item == &alphaEdges) luminanceEdges.value = false;
  }
  if (event.section != nullptr) {
    // The settings show the check switched off.
    event.section->rowsRefresh = true;
    event.section->frameListeners = true;
  }
  return true;
}

ShapeFilter::CommonResource::CommonResource() { Passes::load(sharpen, "sharpen"); }

std::unique_ptr<Media::ResourceBuffer> ShapeFilter::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const auto lock = Passes::lock();
  auto blurred = blurPrototype().blur(image->clone(), roundToInt32(range.getValue(context)), 0,
                                      BokashiFilter::BlurMode::KeepClamp);
  const auto level = static_cast<float>(strength.getValue(context) * 0.01);
  auto out = Passes::makeImage(image->width, image->height);
  common->sharpen.drawTwoInputsConstant(*out, *image, *blurred, &Passes::constant16(level));
  return out;
}

}  // namespace Effect
