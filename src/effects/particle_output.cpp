#include "effects/particle_output.h"

#include <algorithm>

namespace Effect {

OutputView ParticleOutput::getOutputView(Render::RenderObject& context) {
  OutputView view = getControlOutputView(context);
  if (blend.value != 0) view.blend = std::clamp(blend.value, 0, 23);
  // Not visibly fainter, but no longer counted as fully opaque.
  if (transparency.getValue(context) > 0) view.alpha *= 0.999999f;
  return view;
}

}  // namespace Effect
