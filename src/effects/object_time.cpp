#include "effects/object_time.h"

#include <algorithm>

namespace Effect {

double secondsPerFrame(const Render::RenderObject& context) {
  if (!context.scene || context.scene->rate <= 0) return 0;
  return static_cast<double>(context.scene->scale) / context.scene->rate;
}

double secondsFromStart(const Render::RenderObject& context) {
  if (!context.object) return 0;
  return (context.framePosition - context.object->start) * secondsPerFrame(context);
}

FadeFactor fadeFactor(const Render::RenderObject& context, double fadeIn, double fadeOut) {
  FadeFactor factor;
  if (!context.object) return factor;
  const double perFrame = secondsPerFrame(context);
  const double elapsed = (context.framePosition - context.object->start - context.frameOffset) * perFrame;
  const double remaining = (context.object->end - context.object->start) * perFrame - secondsFromStart(context);
  if (fadeIn > 0 && fadeIn > elapsed) factor.t = std::clamp(elapsed / fadeIn, 0.0, 1.0);
  if (fadeOut > 0 && fadeOut > remaining)
    factor = {std::min(factor.t, std::clamp(remaining / fadeOut, 0.0, 1.0)), true};
  return factor;
}

}  // namespace Effect
