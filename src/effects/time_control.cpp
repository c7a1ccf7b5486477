#include "effects/time_control.h"

#include <algorithm>
#include <cmath>

#include "effect/movement.h"

namespace Effect {

double TimeControl::remap(const Render::RenderObject& context, std::int32_t hold) const {
  if (!context.object) return context.framePosition;
  const std::int32_t start = context.object->start;
  const std::int64_t length = std::int64_t{context.object->end} - start;
  if (length <= 0) return start;
  // 64 bits: a long object repeated many times overflows 32.
  std::int64_t t = std::int64_t{context.frame} - start;
  if (hold > 1) t -= ((t % hold) + hold) % hold;
  std::int64_t u = (t * std::max(repeat.value, 1)) % (length + 1);
  if (u < 0) u += length + 1;
  const double p = position.getValueAtFrame(context, static_cast<std::int32_t>(start + u));
  const double x = p * 0.01 * static_cast<double>(length) + start;
  // The percentage round trip leaves whole frames a hair off (16.999999999999996
  // for 17), which truncation would turn into the frame before.
  const double whole = std::round(x);
  return std::fabs(x - whole) < 1e-6 ? whole : x;
}

void TimeControl::onRegister() {
  if (defaultLinearSpeed == nullptr) return;
  position.setMovement(defaultLinearSpeed);
  position.resizeValues(2);
  position.setValue(0, 0);
  position.setValue(100, 1);
}

void TimeControl::prepareVideo(Render::RenderObject& context) {
  const double x = remap(context, std::max(frameDrop.value, 1));
  context.framePosition = x;
  context.frame = static_cast<std::int32_t>(x);
}

void TimeControl::prepareAudio(Render::RenderAudioObject& context) {
  const double x = remap(context, 1);
  context.framePosition = x;
  context.frame = static_cast<std::int32_t>(x);
  if (!context.scene || context.scene->rate <= 0) return;
  context.samplePosition = std::llround(x * context.sampleRate * context.scene->scale / context.scene->rate);
}

}  // namespace Effect
