#include "effects/clip_filters.h"

#include <algorithm>
#include <cmath>

#include "effects/blur_filter.h"
#include "effects/filter_passes.h"

namespace Effect {

namespace {

constexpr float kDegree = 0.017453292f;
// Blend entries: the image times the output alpha, or times its inverse.
constexpr std::size_t kMultiplyAlpha = 7;
constexpr std::size_t kMultiplyInverseAlpha = 8;

struct LineConstant {
  float offset[2];
  float direction[2];
  float length;
  float range;
  float unused[2];
};

struct AngleConstant {
  float offset[2];
  float directionS[2];
  float directionE[2];
  float directionL[2];
  float range;
  float limit;
  float unused[2];
};

struct MaskConstant {
  float offset[2];
  float inverseMaskSize[2];
  float angleS;
  float angleC;
  float unused[2];
};

// From a pixel to the point (pixels from the image centre).
void centerOffset(float offset[2], const Media::ResourceBuffer& image, float x, float y) {
  offset[0] = -(static_cast<float>(image.width) / 2 + x);
  offset[1] = -(static_cast<float>(image.height) / 2 + y);
}

// The unit vector of a ray at the angle, 0 pointing left, turning clockwise.
void ray(float out[2], float degrees) {
  out[0] = -std::sin(degrees * kDegree);
  out[1] = std::cos(degrees * kDegree);
}

void clearTransparent(Media::ResourceBuffer& image) {
  const float none[4] = {0, 0, 0, 0};
  image.clear(none);
}

}  // namespace

// The crop.

std::unique_ptr<Media::ResourceBuffer> ClipFilter::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  const std::int32_t t = roundToInt32(top.getValue(context)), b = roundToInt32(bottom.getValue(context));
  const std::int32_t l = roundToInt32(left.getValue(context)), r = roundToInt32(right.getValue(context));
  if ((t == 0 && b == 0 && l == 0 && r == 0) || !Passes::drawable(image)) return image;
  const std::int64_t w = static_cast<std::int64_t>(image->width) - l - r;
  const std::int64_t h = static_cast<std::int64_t>(image->height) - t - b;
  if (w <= 0 || h <= 0) return nullptr;
  auto cropped = Passes::makeImage(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  cropped->copyRegionFrom(*image, static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(t),
                          static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  if (!recenter.value) {
    // What stays visible stays where it was.
    context.cx -= static_cast<float>(l - r) / 2;
    context.cy -= static_cast<float>(t - b) / 2;
  }
  return cropped;
}

bool ClipFilter::anchorEvent(Anchor::AnchorEvent& event, std::uint32_t) {
  if (event.kind != Anchor::AnchorEventKind::Drag || services() == nullptr) return false;
  applyAnchorDrag(event);
  return true;
}

namespace {

// The object's view with the image centred on its position.
Matrix4 imageTransform(Render::RenderObject& context, AnchorServices& services) {
  OutputView view = services.getOutputView(context);
  view.centerX = view.centerY = view.centerZ = 0;
  return getAnchorTransform(context, view);
}

}  // namespace

void ClipFilter::drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                             std::int32_t height) {
  const ObjectTiming& object = *context.object;
  // The section point the current frame stands on, or the whole object.
  std::int32_t id = Anchor::kWholeObjectId;
  if (context.frame == object.end) {
    id = static_cast<std::int32_t>(object.boundaries.size()) + 1;
  } else if (context.section.offset == 0) {
    id = context.section.index;
  }
  const Matrix4 m = imageTransform(context, *services());
  const float w = static_cast<float>(width) / 2, h = static_cast<float>(height) / 2;
  const struct {
    const EffectItemNumber& item;
    std::uint32_t flag;
    Anchor::Vector4 point;
  } edges[] = {{left, kLeftEdge, {-w, 0, 0, 1}},
               {top, kTopEdge, {0, -h, 0, 1}},
               {right, kRightEdge, {w, 0, 0, 1}},
               {bottom, kBottomEdge, {0, h, 0, 1}}};
  for (const auto& edge : edges) {
    if (edge.item.movement != nullptr && !edge.item.isEditableAtFrame(context)) continue;
    Anchor::AnchorItem& anchor =
        context.anchors->addCircleAnchorSmall(context.currentObject, entry, id, edge.point, m, edge.flag);
    anchor.matrix = m;
    anchor.position = anchor.startPosition = edge.point;
  }
}

void ClipFilter::applyAnchorDrag(Anchor::AnchorEvent& event) {
  AnchorServices* port = services();
  if (port == nullptr || !event.object) return;
  const Anchor::Vector4 p = event.getDraggedPoint(event.startPosition, event.matrix, event.x, event.y);
  const Anchor::Vector4 d = Anchor::difference(p, event.position);
  const ObjectTiming& object = port->getTiming(*event.object);
  bool changed = false;
  if ((event.flags & kLeftEdge) != 0) changed |= left.addValueAtAnchor(object, event.id, d[0]);
  if ((event.flags & kRightEdge) != 0) changed |= right.addValueAtAnchor(object, event.id, -d[0]);
  if ((event.flags & kTopEdge) != 0) changed |= top.addValueAtAnchor(object, event.id, d[1]);
  if ((event.flags & kBottomEdge) != 0) changed |= bottom.addValueAtAnchor(object, event.id, -d[1]);
  if (changed) event.position = p;
}

Anchor::Vector4 ClipFilter::getAnchorPosition(Render::RenderObject& context, double position) {
  moveContext(context, position);
  return Anchor::transform({0, 0, 0, 1}, imageTransform(context, *services()));
}

// The line clip.

LineClipFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<LineConstant>()) {
  Passes::load(edge, "line_clip_edge");
  Passes::load(band, "line_clip_band");
}

void LineClipFilter::applyClip(Media::ResourceBuffer& image, float angle, std::int32_t width, float centerX,
                               float centerY, std::int32_t blur) {
  if (!common) createResource();
  if (!common || !image.texture) return;
  LineConstant k{};
  centerOffset(k.offset, image, centerX, centerY);
  const float a = angle * kDegree;
  k.direction[0] = std::sin(a);
  k.direction[1] = -std::cos(a);
  k.length = static_cast<float>(blur + 1);
  k.range = static_cast<float>(width) * 0.5f;
  const auto lock = Passes::lock();
  Passes::upload(common->constant0, k);
  (width == 0 ? common->edge : common->band).drawNoInput(image, &common->constant0, Passes::blend(kMultiplyAlpha));
}

std::unique_ptr<Media::ResourceBuffer> LineClipFilter::filterVideo(Render::RenderObject& context,
                                                                   std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  applyClip(*image, static_cast<float>(angle.getValue(context)), roundToInt32(width.getValue(context)),
            static_cast<float>(centerX.getValue(context)), static_cast<float>(centerY.getValue(context)),
            roundToInt32(blur.getValue(context)));
  return image;
}

// The fan clip.

AngleClipFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<AngleConstant>()) {
  Passes::load(narrow, "angle_clip_narrow");
  Passes::load(wide, "angle_clip_wide");
}

void AngleClipFilter::applyClip(Media::ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX,
                                float centerY, std::int32_t blur, bool centerOnBase) {
  if (!common) createResource();
  if (!common || !image.texture) return;
  float a = baseAngle, r = rangeAngle;
  if (centerOnBase) {
    if (r < 0) a += 180;
    a -= r / 2;
  }
  if (r < 0) {
    a += r;
    r = -r;
  }
  if (r <= 0) return;
  const auto lock = Passes::lock();
  if (r >= 360) {
    clearTransparent(image);
    return;
  }
  AngleConstant k{};
  centerOffset(k.offset, image, centerX, centerY);
  ray(k.directionS, a);
  ray(k.directionE, a + r + 180);
  ray(k.directionL, a + r / 2 - 90);
  k.range = static_cast<float>(blur + 1) * 0.5f;
  k.limit = (std::max(0.0f, 90 - std::fabs(r - 180)) / 45 + std::sin(r / 2 * kDegree) * 0.5f + 1) * k.range;
  Passes::upload(common->constant0, k);
  (r < 180 ? common->narrow : common->wide).drawNoInput(image, &common->constant0, Passes::blend(kMultiplyAlpha));
}

std::unique_ptr<Media::ResourceBuffer> AngleClipFilter::filterVideo(Render::RenderObject& context,
                                                                    std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  applyClip(*image, static_cast<float>(baseAngle.getValue(context)), static_cast<float>(rangeAngle.getValue(context)),
            static_cast<float>(centerX.getValue(context)), static_cast<float>(centerY.getValue(context)),
            roundToInt32(blur.getValue(context)), centerOnBase.value);
  return image;
}

// The mask.

MaskFilter::CommonResource::CommonResource() : constant0(Passes::makeConstant<MaskConstant>()) {
  Passes::load(mask, "mask_luminance");
}

void MaskFilter::prepareVideo(Render::RenderObject& context) { this->mask.prepareMask(context); }

std::unique_ptr<Media::ResourceBuffer> MaskFilter::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  if (!Passes::drawable(image)) return image;
  if (!common) createResource();
  if (!common) return image;
  const std::int32_t n = roundToInt32(size.getValue(context));
  const auto a = static_cast<float>(aspect.getValue(context) * 0.01);
  if (n < 1 || (!fitToImage.value && (a <= -1 || a >= 1))) {
    // An empty mask: nothing shows, or everything when inverted.
    if (!invert.value) {
      const auto lock = Passes::lock();
      clearTransparent(*image);
    }
    return image;
  }
  const std::shared_ptr<Media::ResourceBuffer> made = mask.getMaskBuffer(context, n, n);
  if (!made || !made->texture || made->width == 0 || made->height == 0) return image;
  const float v = static_cast<float>(n) / static_cast<float>(std::max(made->width, made->height));
  const auto lock = Passes::lock();
  std::unique_ptr<Media::ResourceBuffer> picture = made->clone();
  const std::int32_t r = roundToInt32(blur.getValue(context));
  if (r > 0) picture = blurPrototype().blur(std::move(picture), r, 0, BokashiFilter::BlurMode::Expand);
  float b = static_cast<float>(image->width), c = static_cast<float>(image->height);
  if (!fitToImage.value) {
    b = static_cast<float>(picture->width) * v;
    c = static_cast<float>(picture->height) * v;
    if (a > 0) b *= 1 - a;
    if (a < 0) c *= 1 + a;
  }
  MaskConstant k{};
  centerOffset(k.offset, *image, static_cast<float>(x.getValue(context)), static_cast<float>(y.getValue(context)));
  k.inverseMaskSize[0] = 1 / b;
  k.inverseMaskSize[1] = 1 / c;
  const double rot = rotation.getValue(context) * 3.14159265358979323846 / 180;
  k.angleS = static_cast<float>(std::sin(rot));
  k.angleC = static_cast<float>(std::cos(rot));
  Passes::upload(common->constant0, k);
  Passes::bindSampler(0);
  common->mask.drawInputConstant(*image, *picture, &common->constant0,
                                 Passes::blend(invert.value ? kMultiplyInverseAlpha : kMultiplyAlpha));
  return image;
}

}  // namespace Effect
