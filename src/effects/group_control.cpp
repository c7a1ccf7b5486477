#include "effects/group_control.h"

#include "edit/object.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"

namespace Effect {

using Edit::controlOf;

GroupControl::GroupControl() : BuiltinEffectBase(kControl, kVideo, 1, L"オブジェクト制御") {
  anchorGroup = &group;
  sizeItem = &zoom;
}

Matrix4 GroupControl::getLocalMatrix(const Render::RenderObject& context) const {
  const auto k = static_cast<float>(zoom.getValue(context) * 0.01);
  return Matrix4::rotationZ(static_cast<float>(rotationZ.getValue(context))) *
         Matrix4::rotationY(static_cast<float>(rotationY.getValue(context))) *
         Matrix4::rotationX(static_cast<float>(rotationX.getValue(context))) * Matrix4::scaling(k, k, k) *
         Matrix4::translation(static_cast<float>(x.getValue(context)), static_cast<float>(y.getValue(context)),
                              static_cast<float>(z.getValue(context)));
}

bool GroupControl::isTranslationOnly(const Render::RenderObject& context) const {
  const auto zero = [&](const EffectItemNumber& item) { return static_cast<float>(item.getValue(context)) == 0; };
  return static_cast<float>(zoom.getValue(context)) == 100 && zero(z) && zero(rotationZ) && zero(rotationY) &&
         zero(rotationX);
}

void GroupControl::controlVideo(Render::RenderObject& context) {
  const Matrix4 local = getLocalMatrix(context);
  if (const GroupControl* parent = controlOf<GroupControl>(context.groupObject); parent != nullptr && parent != this) {
    world = local * parent->world;
    viewProjection = parent->viewProjection;
    translationOnly = parent->translationOnly && isTranslationOnly(context);
    return;
  }
  world = local;
  float w = 0, h = 0;
  if (context.frameTarget != nullptr) {
    w = static_cast<float>(context.frameTarget->width);
    h = static_cast<float>(context.frameTarget->height);
  }
  // The eye 1024 pixels in front of the group's own (x, y): its objects
  // converge there.
  OutputView eye;
  eye.x = static_cast<float>(x.getValue(context));
  eye.y = static_cast<float>(y.getValue(context));
  viewProjection = w > 0 && h > 0 ? eye.getScreenMatrix(w, h) : Matrix4{};
  translationOnly = isTranslationOnly(context);
}

void GroupAudioControl::controlAudio(Render::RenderAudioObject& context) {
  const auto v = static_cast<float>(volume.getValue(context) * 0.01);
  leftGain = rightGain = v;
  const double p = pan.getValue(context);
  if (p > 0) leftGain = static_cast<float>(v * (100 - p) * 0.01);
  if (p < 0) rightGain = static_cast<float>(v * (p + 100) * 0.01);
  if (const auto* parent = controlOf<GroupAudioControl>(context.groupAudioObject); parent != nullptr && parent != this) {
    leftGain *= parent->leftGain;
    rightGain *= parent->rightGain;
  }
}

}  // namespace Effect
