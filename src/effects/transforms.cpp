#include "effects/transforms.h"

#include <algorithm>

#include "effect/neighbours.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"

namespace Effect {

namespace Flag = Anchor::Flag;
using Anchor::Vector4;

// The position anchors.

Vector4 MoveXYZAnchorEffect::valuesAt(const Render::RenderObject& context, double position) const {
  Vector4 v{0, 0, 0, 1};
  const auto& members = getMembers();
  for (std::size_t k = 0; k < members.size() && k < 3; ++k)
    v[k] = static_cast<float>(members[k]->getValueAtTime(context, position));
  return v;
}

MoveXYZAnchorEffect::Placed MoveXYZAnchorEffect::place(Render::RenderObject& context, const Vector4& values) {
  OutputView view = services()->getOutputView(context);
  view.centerX = view.centerY = view.centerZ = 0;
  const AnchorServices::Matrices m = services()->getMatrices(context, view);
  return {{view.x + values[0], view.y + values[1], view.z + values[2], 1}, m.transform};
}

void MoveXYZAnchorEffect::drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t,
                                      std::int32_t) {
  // The context already carries this filter's values; the anchors add them
  // themselves.
  const Vector4 v = valuesAt(context, context.framePosition);
  context.ox -= v[0], context.oy -= v[1], context.oz -= v[2];
  setCurrentAnchor(context, entry, Anchor::kWholeObjectId, 0);
  if (!services()->isFocusObject(context) || !isMoving()) return;
  const std::int32_t count = context.section.count;
  for (std::int32_t i = 0; i <= count; ++i) setSectionAnchor(context, entry, i, Flag::kSectionPoint);
  drawMovementTrack(context, entry);
}

void MoveXYZAnchorEffect::setCurrentAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t id,
                                           std::uint32_t flags) {
  const Placed placed = place(context, valuesAt(context, context.framePosition));
  const bool focus = services()->isFocusObject(context);
  const bool moving = isMoving();
  if (!focus || moving) flags |= Flag::kHoverOnly;
  Anchor::AnchorItem& item = context.anchors->addCircleAnchorLarge(context.currentObject, entry, id, placed.point,
                                                                   placed.matrix, flags);
  item.matrix = placed.matrix;
  item.position = item.startPosition = placed.point;
  if (focus && moving) drawAnchorShape(*context.anchors, entry, placed.point, placed.matrix);
}

void MoveXYZAnchorEffect::setSectionAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                                           std::uint32_t flags) {
  const auto& members = getMembers();
  const auto indices = getPointIndices(*context.object, point);
  if (!indices) return;
  Vector4 values{0, 0, 0, 1};
  for (std::size_t k = 0; k < members.size() && k < 3; ++k)
    values[k] = static_cast<float>(members[k]->getPointValue((*indices)[k]));
  moveContext(context, getPointFrame(*context.object, point));
  const Placed placed = place(context, values);
  Anchor::AnchorItem& item = context.anchors->addCircleAnchorLarge(context.currentObject, entry, point, placed.point,
                                                                   placed.matrix, flags);
  item.matrix = placed.matrix;
  item.position = item.startPosition = placed.point;
}

Vector4 MoveXYZAnchorEffect::getAnchorPosition(Render::RenderObject& context, double position) {
  moveContext(context, position);
  const Placed placed = place(context, valuesAt(context, position));
  return Anchor::transform(placed.point, placed.matrix);
}

void MoveXYZAnchorEffect::applyAnchorDrag(Anchor::AnchorEvent& event) {
  const auto& members = getMembers();
  AnchorServices* port = services();
  if (port == nullptr || members.empty() || !event.object) return;
  const Vector4 p = event.getDraggedPoint(event.startPosition, event.matrix, event.x, event.y);
  const Vector4 d = Anchor::difference(p, event.position);
  event.position = p;
  const ObjectTiming& object = port->getTiming(*event.object);
  for (std::size_t k = 0; k < members.size() && k < 3; ++k) members[k]->addValueAtAnchor(object, event.id, d[k]);
}

// The placement filters.

std::unique_ptr<Media::ResourceBuffer> BasicMove::filterVideo(Render::RenderObject& context,
                                                              std::unique_ptr<Media::ResourceBuffer> image) {
  context.ox += static_cast<float>(x.getValue(context));
  context.oy += static_cast<float>(y.getValue(context));
  context.oz += static_cast<float>(z.getValue(context));
  return image;
}

std::unique_ptr<Media::ResourceBuffer> BasicScale::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  const auto s = static_cast<float>(zoom.getValue(context) * 0.01);
  context.zoomX *= s, context.zoomY *= s, context.zoomZ *= s;
  context.zoomX *= static_cast<float>(x.getValue(context) * 0.01);
  context.zoomY *= static_cast<float>(y.getValue(context) * 0.01);
  context.zoomZ *= static_cast<float>(z.getValue(context) * 0.01);
  return image;
}

std::unique_ptr<Media::ResourceBuffer> BasicAlpha::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  context.alpha *= static_cast<float>(1 - transparency.getValue(context) * 0.01);
  return image;
}

std::unique_ptr<Media::ResourceBuffer> BasicAngle::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  context.rx += static_cast<float>(x.getValue(context));
  context.ry += static_cast<float>(y.getValue(context));
  context.rz += static_cast<float>(z.getValue(context));
  return image;
}

// The image filters.

std::unique_ptr<Media::ResourceBuffer> BasicExpand::filterVideo(Render::RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  const std::int32_t t = roundToInt32(top.getValue(context));
  const std::int32_t b = roundToInt32(bottom.getValue(context));
  const std::int32_t l = roundToInt32(left.getValue(context));
  const std::int32_t r = roundToInt32(right.getValue(context));
  if (!image || !image->texture || (t <= 0 && b <= 0 && l <= 0 && r <= 0)) return image;
  auto expanded = std::make_unique<Media::ResourceBuffer>(image->width + static_cast<std::uint32_t>(l + r),
                                                          image->height + static_cast<std::uint32_t>(t + b));
  Resource::ShaderList& shaders = *Media::neighbours().shared.shaderList;
  // A cut image keeps the middle of the expanded one.
  const std::int32_t offset[2] = {expanded->cutX - l, expanded->cutY - t};
  shaders.constant16.set(offset);
  const auto& constant = shaders.constant16.upload();
  (fill.value ? shaders.copyOffsetClamp : shaders.copyOffset).drawInputConstant(*expanded, *image, &constant);
  return expanded;
}

void BasicInvert::createResource() {
  if (Media::Direct3DService::Get() == nullptr) return;
  auto made = std::make_shared<CommonResource>();
  loadBuiltinShader(made->flip, "invert_flip");
  loadBuiltinShader(made->luminanceHue, "invert_luminance_hue");
  loadBuiltinShader(made->alpha, "invert_alpha");
  common = std::move(made);
}

void BasicInvert::shareResource(EffectBase& prototype) {
  if (auto* same = dynamic_cast<BasicInvert*>(&prototype)) common = same->common;
}

std::unique_ptr<Media::ResourceBuffer> BasicInvert::filterVideo(Render::RenderObject&,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  const bool flip = flipVertical.value || flipHorizontal.value;
  const bool colour = invertLuminance.value || invertHue.value;
  if (!image || !image->texture || (!flip && !colour && !invertAlpha.value)) return image;
  // Made here when the registry did not make it (no device at registration).
  if (!common) createResource();
  if (!common) return image;
  Resource::ShaderList& shaders = *Media::neighbours().shared.shaderList;
  const auto pass = [&](Media::PixelShader& shader) {
    auto next = std::make_unique<Media::ResourceBuffer>(image->width, image->height);
    const auto& constant = shaders.constant16.upload();
    shader.drawInputConstant(*next, *image, &constant);
    image = std::move(next);
  };
  if (flip) {
    std::int32_t mirror[4] = {0, 0, 1, 1};
    if (flipHorizontal.value) mirror[0] = static_cast<std::int32_t>(image->width) - 1, mirror[2] = -1;
    if (flipVertical.value) mirror[1] = static_cast<std::int32_t>(image->height) - 1, mirror[3] = -1;
    shaders.constant16.set(mirror);
    pass(common->flip);
  }
  if (colour) {
    float curve[3] = {0, 1, 1};
    if (invertLuminance.value) curve[0] = 1, curve[1] = -1;
    if (invertHue.value) curve[2] = -1;
    shaders.constant16.set(curve);
    pass(common->luminanceHue);
  }
  if (invertAlpha.value) pass(common->alpha);
  return image;
}

}  // namespace Effect
