#include "effects/scene_change.h"

#include <algorithm>
#include <cmath>

#include "effect/neighbours.h"
#include "effects/blur_filter.h"
#include "effects/directional_blurs.h"
#include "edit/edit_service.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/transition_list.h"
#include "system/log.h"

namespace Effect {

namespace {

using Image = std::unique_ptr<Media::ResourceBuffer>;
using Transition = SceneChange::Transition;

constexpr float kDegree = 0.017453292f;
constexpr std::size_t kBlendCrossFade = 20;  // source x (1 - factor) + destination x factor
constexpr std::size_t kBlendMix = 4;         // source x (1 - weight) + destination x weight
constexpr std::size_t kBlendMixInverse = 5;

// Item-visibility bits of a transition.
enum : std::uint32_t { kReverse = 1, kAngle = 2, kDivide = 4, kBlur = 8, kAspect = 16, kVertical = 32 };
constexpr std::uint32_t kMaskFlags = kReverse | kAspect;

float width(const Transition& t) { return static_cast<float>(t.frame.width); }
float height(const Transition& t) { return static_cast<float>(t.frame.height); }
std::int32_t whole(double v) { return roundToInt32(v); }

Image copyFrame(Media::RenderBuffer& frame) { return frame.toResourceBuffer(true); }

void fill(Media::RenderBuffer& frame, const float rgba[4]) {
  if (!frame.renderTargetView) frame.createRenderTargetView();
  frame.service->context->clearRenderTargetView(*frame.renderTargetView, rgba);
}
void clearFrame(Media::RenderBuffer& frame) {
  const float transparent[4] = {0, 0, 0, 0};
  fill(frame, transparent);
}
// The frame's pixels replaced by the image's.
void copyInto(Media::RenderBuffer& frame, Media::ResourceBuffer& image) {
  Passes::shaders().copy.drawInputToRender(frame, image);
}
void crossFade(Media::RenderBuffer& frame, Media::ResourceBuffer& image, float factor) {
  const float f[4] = {factor, factor, factor, factor};
  Passes::shaders().copy.drawInputBlendFactorToRender(frame, image, Passes::blend(kBlendCrossFade), f);
}

// Every frame pixel shows the image at (x + dx, y + dy), where it has one.
void drawOffset(const Transition& t, Media::ResourceBuffer& image, std::int32_t dx, std::int32_t dy) {
  const std::int32_t offset[2] = {dx, dy};
  t.effect.common->offset.drawInputConstantToRender(t.frame, image, &Passes::constant16(offset));
}

// The image the transition moves: B, or with "反転" the current picture
// while B takes the frame.
Media::ResourceBuffer& movingImage(const Transition& t, Image& current) {
  if (!t.reverse) return t.before;
  current = copyFrame(t.frame);
  copyInto(t.frame, t.before);
  return *current;
}

OutputView plane(float x, float y, float z) {
  OutputView view;
  view.x = x, view.y = y, view.z = z;
  view.materialValue = 0.7f;
  return view;
}

void fadeThrough(const Transition& t, float level) {
  float q = t.progress * 2;
  const float colour[4] = {level, level, level, 1};
  if (q < 1) {
    fill(t.frame, colour);
  } else {
    t.before.clear(colour);
    q -= 1;
  }
  crossFade(t.frame, t.before, q);
}

void crossFadeTransition(const Transition& t) { crossFade(t.frame, t.before, t.progress); }
void blackOut(const Transition& t) { fadeThrough(t, 0); }
void whiteOut(const Transition& t) { fadeThrough(t, 1); }

void slice(const Transition& t) {
  const float p = t.reverse ? 1 - t.progress : t.progress;
  // Vertical strips too move by the width and are at most half the
  // height in number.
  const auto shift = static_cast<std::int32_t>(width(t) * p);
  const std::int32_t half = static_cast<std::int32_t>(t.frame.height) / 2;
  const std::int32_t count = half < t.divide ? half : std::max(t.divide, 1);
  const std::int32_t constant[3] = {t.vertical ? 0 : shift, t.vertical ? shift : 0, count};
  Image current;
  Media::ResourceBuffer& image = movingImage(t, current);
  t.effect.common->slice.drawInputConstantToRender(t.frame, image, &Passes::constant16(constant));
}

void randomLine(const Transition& t) {
  const std::int32_t half = static_cast<std::int32_t>(t.frame.height) / 2;
  const std::int32_t lines = half < t.divide ? half : std::max(t.divide, 1);
  struct {
    float ratio;
    std::int32_t divideX, divideY;
  } constant{t.progress, t.vertical ? lines : 0, t.vertical ? 0 : lines};
  const Media::LookupTables* tables = Media::neighbours().lookupTables;
  if (tables == nullptr || !tables->shuffledRamp) return;
  Media::ResourceBuffer& table = tables->shuffledRamp();
  if (!table.shaderResourceView) table.createShaderResourceView();
  Media::Direct3DService::Get()->context->psSetShaderResources(1, 1, &table.shaderResourceView);
  t.effect.common->randomLine.drawInputConstantToRender(t.frame, t.before, &Passes::constant16(constant));
  Media::Direct3DService::Get()->context->psSetShaderResources(1, 1, nullptr);
}

void slide(const Transition& t) {
  const float a = static_cast<float>(t.angle) * kDegree;
  const float p = t.reverse ? 1 - t.progress : t.progress;
  const float c = std::cos(a), s = std::sin(a), w = width(t), h = height(t);
  float mx, my;
  if (std::fabs(h * c) > std::fabs(w * s)) {
    mx = c > 0 ? w : -w, my = w * s / std::fabs(c);
  } else {
    mx = h * c / std::fabs(s), my = s > 0 ? h : -h;
  }
  Image current;
  Media::ResourceBuffer& image = movingImage(t, current);
  drawOffset(t, image, whole(mx * p), whole(my * p));
}

void push(const Transition& t) {
  float dx = t.vertical ? 0 : width(t), dy = t.vertical ? -height(t) : 0;
  if (t.reverse) dx = -dx, dy = -dy;
  const float p = t.progress;
  Image current = copyFrame(t.frame);
  clearFrame(t.frame);
  drawOffset(t, t.before, whole(dx * p), whole(dy * p));
  drawOffset(t, *current, whole((p - 1) * dx), whole((p - 1) * dy));
}

void swap(const Transition& t) {
  const float a = t.progress * 180 * kDegree;
  const float s = t.reverse ? std::sin(a) : -std::sin(a);
  const float e = t.vertical ? 0 : s, f = t.vertical ? -s : 0, g = t.vertical ? height(t) : width(t);
  Image current = copyFrame(t.frame);
  clearFrame(t.frame);
  const OutputView back = plane(-0.33f * g * e, -0.33f * g * f, (std::cos(a) + 1) * 512);
  const OutputView front = plane(0.33f * g * e, 0.33f * g * f, (1 - std::cos(a)) * 512);
  if (t.progress < 0.5f) {
    t.effect.drawTransitionImage(back, t.frame, *current, false);
    t.effect.drawTransitionImage(front, t.frame, t.before, false);
  } else {
    t.effect.drawTransitionImage(front, t.frame, t.before, false);
    t.effect.drawTransitionImage(back, t.frame, *current, false);
  }
}

void shrinkRotate(const Transition& t) {
  const float x = t.reverse ? 1 - t.progress : t.progress;
  OutputView view = plane(0, 0, x * x * 8192);
  view.rotationZ = x * 360;
  view.alpha = 1 - x * x;
  Image current;
  Media::ResourceBuffer& image = movingImage(t, current);
  t.effect.drawTransitionImage(view, t.frame, image, true);
}

void rotate(const Transition& t) {
  Image current = copyFrame(t.frame);
  clearFrame(t.frame);
  const float angle = t.progress * 180 * (t.reverse ? -1.0f : 1.0f);
  const bool first = t.progress < 0.5f;
  OutputView view = plane(0, 0, 0);
  (t.vertical ? view.rotationX : view.rotationY) = first ? angle : angle + 180;
  t.effect.drawTransitionImage(view, t.frame, first ? t.before : *current, true);
}

void cube(const Transition& t) {
  Image current = copyFrame(t.frame);
  clearFrame(t.frame);
  const float a = t.vertical ? height(t) : width(t);
  const float d = t.reverse ? -90.0f : 90.0f;
  const auto face = [&](Media::ResourceBuffer& image, float degrees) {
    OutputView view = plane(0, 0, a / 2);
    view.centerZ = a / 2;
    (t.vertical ? view.rotationX : view.rotationY) = degrees;
    t.effect.drawTransitionImage(view, t.frame, image, true);
  };
  if (t.progress < 0.5f) {
    face(*current, (t.progress - 1) * d);
    face(t.before, t.progress * d);
  } else {
    face(t.before, t.progress * d);
    face(*current, (t.progress - 1) * d);
  }
}

// The picture of the nearer half: B before the middle, the current one
// after it.
Image nearerPicture(const Transition& t) { return t.progress < 0.5f ? t.before.clone() : copyFrame(t.frame); }

void radialBlur(const Transition& t) {
  const float range = (1 - std::fabs(2 * t.progress - 1)) * 80;
  BlurFilter& blurFilter = prototypeOf<BlurFilter>();
  const Image source = nearerPicture(t);
  float centre[2] = {0, 0};
  const Image blurred = blurFilter.radialBlur(*source, centre, range, 0, 0, true);
  if (Passes::drawable(blurred)) copyInto(t.frame, *blurred);
}

void blurTransition(const Transition& t) {
  const std::int32_t range = whole((1 - std::fabs(2 * t.progress - 1)) * 400);
  const Image blurred =
      prototypeOf<BokashiFilter>().blur(nearerPicture(t), range, 0, BokashiFilter::BlurMode::KeepClamp);
  if (Passes::drawable(blurred)) copyInto(t.frame, *blurred);
}

struct Row {
  const wchar_t* name;
  void (*run)(const Transition&);
  std::uint32_t flags;
};

constexpr Row kRows[SceneChange::kBuiltinCount] = {
    {L"クロスフェード", crossFadeTransition, 0},
    {L"暗転", blackOut, 0},
    {L"ホワイトアウト", whiteOut, 0},
    {L"スライス", slice, kReverse | kDivide | kVertical},
    {L"ランダムライン", randomLine, kDivide | kVertical},
    {L"スライド", slide, kReverse | kAngle},
    {L"押し出し", push, kReverse | kVertical},
    {L"スワップ", swap, kReverse | kVertical},
    {L"縮小回転", shrinkRotate, kReverse},
    {L"回転", rotate, kReverse | kVertical},
    {L"キューブ回転", cube, kReverse | kVertical},
    {L"放射ブラー", radialBlur, 0},
    {L"ぼかし", blurTransition, 0},
};

std::uint32_t flagsOf(std::int32_t type) {
  return type >= 0 && type < SceneChange::kBuiltinCount ? kRows[type].flags : kMaskFlags;
}

}  // namespace

SceneChange::CommonResource::CommonResource() {
  Passes::load(slice, "scene_change_slice");
  Passes::load(offset, "scene_change_offset");
  Passes::load(randomLine, "scene_change_random_line");
}

SceneChange::SceneChange() : BuiltinEffectBase(kControl, kVideo, 5, L"シーンチェンジ") { type.notify = true; }

std::shared_ptr<SharedList> SceneChange::transitionList() {
  static const std::shared_ptr<SharedList> list = [] {
    auto made = SharedList::create();
    for (std::int32_t i = 0; i < kBuiltinCount; ++i) made->insertName(i, kRows[i].name);
    const auto masks = transitionNameList();
    for (const auto& [index, name] : masks->getNames()) made->add(kBuiltinCount + index, name);
    return made;
  }();
  return list;
}

void SceneChange::prepareVideo(Render::RenderObject& context) {
  RenderServices* render = neighbours().render;
  context.preInputBuffer = render != nullptr ? render->createBeforePicture(context) : nullptr;
}

std::unique_ptr<Media::ResourceBuffer> SceneChange::beforePicture(Render::RenderObject& context, const char* tag) {
  RenderServices* render = neighbours().render;
  if (!context.preInputBuffer || render == nullptr) {
    System::Log::warn(tag, "no before frame buffer");
    return nullptr;
  }
  Media::RenderBuffer* frame = render->getRenderedFrame(*context.preInputBuffer);
  if (frame == nullptr || !frame->texture) {
    System::Log::warn(tag, "invalid before frame buffer");
    return nullptr;
  }
  return frame->toResourceBuffer(true);
}

float SceneChange::progressOf(const Render::RenderObject& context) {
  if (!context.object) return 1;
  const double length = static_cast<double>(context.object->end) - context.object->start + 1;
  const double p = (static_cast<double>(context.frame) - context.object->start + 1) / length;
  return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

void SceneChange::controlVideo(Render::RenderObject& context) {
  constexpr const char* kTag = "Effect::SceneChange::controlVideo";
  if (context.frameTarget == nullptr || !context.frameTarget->texture) return;
  const Image before = beforePicture(context, kTag);
  if (!Passes::drawable(before)) return;
  if (!common) createResource();
  if (!common) return;
  const Transition t{*this,
                     *before,
                     *context.frameTarget,
                     progressOf(context),
                     roundToInt32(angle.getValue(context)),
                     roundToInt32(divide.getValue(context)),
                     roundToInt32(blur.getValue(context)),
                     vertical.value,
                     reverse.value,
                     keepAspect.value};
  const auto lock = Passes::lock();
  if (type.value >= kBuiltinCount) {
    wipe(t, type.value - kBuiltinCount);
  } else if (type.value >= 0) {
    kRows[type.value].run(t);
  } else {
    System::Log::warn(kTag, "no scene change func");
  }
}

void SceneChange::wipe(const Transition& t, std::int32_t index) {
  const Resource::TransitionList* masks = Media::neighbours().drawing.transitions;
  if (masks == nullptr || index < 0 || static_cast<std::size_t>(index) >= masks->size()) {
    System::Log::warn("Effect::SceneChange::wipe", "no scene change mask");
    return;
  }
  const Image mask = masks->item(static_cast<std::size_t>(index))
                         .createImage(static_cast<std::int32_t>(t.frame.width), static_cast<std::int32_t>(t.frame.height),
                                      t.reverse ? 1 - t.progress : t.progress, t.blur, t.keepAspect);
  if (!Passes::drawable(mask)) return;
  Passes::shaders().copyPair.drawTwoInputsToRender(t.frame, t.before, *mask,
                                                   Passes::blend(t.reverse ? kBlendMixInverse : kBlendMix));
}

void SceneChange::updateItemState() {
  const std::uint32_t flags = flagsOf(type.value);
  reverse.hasRow = (flags & kReverse) != 0;
  angle.hasRow = (flags & kAngle) != 0;
  divide.hasRow = (flags & kDivide) != 0;
  blur.hasRow = (flags & kBlur) != 0;
  keepAspect.hasRow = (flags & kAspect) != 0;
  vertical.hasRow = (flags & kVertical) != 0;
}

bool SceneChange::notifyEvent(NotifyEvent& event) {
  if (event.code != kNotifyItemChanged || event.item != &type) return false;
  updateItemState();
  if (event.section != nullptr) {
    event.section->settingsRebuild = true;
    event.section->rowsRefresh = true;
    event.section->frameListeners = true;
  }
  return true;
}

}  // namespace Effect
