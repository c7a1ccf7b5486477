#include "effects/outputs.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

float valueOf(const EffectItemNumber& item, const Render::RenderObject& context) {
  return static_cast<float>(item.getValue(context));
}

// Whole pixels: halves away from zero.
float wholeValueOf(const EffectItemNumber& item, const Render::RenderObject& context) {
  return static_cast<float>(std::round(item.getValue(context)));
}

void applyOpacityAndBlend(OutputView& view, const Render::RenderObject& context, const EffectItemNumber& transparency,
                          const EffectItemSelect& blend) {
  view.alpha *= 1 - valueOf(transparency, context) * 0.01f;
  // "通常" keeps a mode that an earlier effect or a script set.
  if (blend.value != 0) view.blend = std::clamp(blend.value, 0, 23);
}

void scaleAll(OutputView& view, float s) {
  if (s == 1) return;
  view.scaleX *= s, view.scaleY *= s, view.scaleZ *= s;
}

bool isWhole(float v) { return std::floor(v) == v; }

}  // namespace

// The standard drawing and the video playback.

BasicOutput::BasicOutput(const wchar_t* name, EffectKind kind, EffectMedia media, const wchar_t* category)
    : MoveEffect(name, kind, media, category) {
  anchorGroup = &position;
  sizeItem = &zoom;
}

OutputView BasicOutput::getOutputView(Render::RenderObject& context) {
  OutputView view = context.getPlacementView();
  if (!context.placementPositionDone) {
    view.x += valueOf(x, context), view.y += valueOf(y, context), view.z += valueOf(z, context);
  }
  if (!context.placementRestDone) {
    view.rotationX += valueOf(rotationX, context);
    view.rotationY += valueOf(rotationY, context);
    view.rotationZ += valueOf(rotationZ, context);
    view.centerX += valueOf(centerX, context);
    view.centerY += valueOf(centerY, context);
    view.centerZ += valueOf(centerZ, context);
    scaleAll(view, valueOf(zoom, context) * 0.01f);
    const float r = valueOf(aspect, context);
    if (r > 0) view.scaleX *= (100 - r) * 0.01f;
    if (r < 0) view.scaleY *= (r + 100) * 0.01f;
  }
  applyOpacityAndBlend(view, context, transparency, blend);
  return view;
}

void BasicOutput::outputVideo(Render::RenderObject& context, Media::RenderBuffer& target,
                              Media::ResourceBuffer& image) {
  if (context.imagePlaced) {
    drawObjectPlain(context, target, image, getOutputView(context));
  } else {
    drawObject(context, target, image, getOutputView(context));
  }
}

// The basic output.

OutputView SimpleOutput::getOutputView(Render::RenderObject& context) {
  OutputView view = context.getPlacementView();
  if (!context.placementPositionDone) view.x += wholeValueOf(x, context), view.y += wholeValueOf(y, context);
  if (!context.placementRestDone) scaleAll(view, valueOf(zoom, context) * 0.01f);
  applyOpacityAndBlend(view, context, transparency, blend);
  return view;
}

void SimpleOutput::outputVideo(Render::RenderObject& context, Media::RenderBuffer& target,
                               Media::ResourceBuffer& image) {
  const bool plain = zoom.getValue(context) == 100 && context.zoomX == 1 && context.zoomY == 1 &&
                     context.zoomZ == 1 && context.rx == 0 && context.ry == 0 && context.rz == 0 &&
                     isWhole(context.ox) && isWhole(context.oy) && isWhole(context.oz) && isWhole(context.cx) &&
                     isWhole(context.cy) && isWhole(context.cz);
  if (!plain) {
    // Never under a camera or a group.
    context.cameraObject.reset();
    context.groupObject.reset();
    drawObject(context, target, image, getOutputView(context));
    return;
  }
  const OutputView view = getOutputView(context);
  // The plain copy reads the context's position: move it for this draw only.
  const float ox = context.ox, oy = context.oy;
  if (!context.placementPositionDone) context.ox += wholeValueOf(x, context), context.oy += wholeValueOf(y, context);
  struct Restore {
    Render::RenderObject& c;
    float x, y;
    ~Restore() { c.ox = x, c.oy = y; }
  } restore{context, ox, oy};
  drawObjectPlain(context, target, image, view);
}

}  // namespace Effect
