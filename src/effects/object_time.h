#pragma once
// Time as the effects read it from the render context: seconds per frame
// of the scene, the seconds since the object's first frame, and the fade
// factor that the fade and wipe share.
#include "effect/render_context.h"

namespace Effect {

// 0 without a scene or with a rate of 0.
double secondsPerFrame(const Render::RenderObject& context);
// From the object's first frame to the (possibly fractional) current one.
double secondsFromStart(const Render::RenderObject& context);

// How far an object has faded in and not yet out: t in 0 ... 1, the lower
// of the two, and whether the object is within its fade-out (then the
// fade-out's choices apply, also where the fade-in gave the lower t).
struct FadeFactor {
  double t = 1;
  bool fadingOut = false;
};
// Fade-in and fade-out durations in seconds, 0 for none.
FadeFactor fadeFactor(const Render::RenderObject& context, double fadeIn, double fadeOut);

}  // namespace Effect
