#pragma once
// The audio twin of the render context: what the audio operations of an
// effect receive. It carries the common part of the video context (scene,
// layer, frame, the current object with its section and scope list; the
// placement and drawing fields stay unused) and the frame's sound: the mix
// buffer, the gains that filters scale and the output applies, and the
// frame's span of samples. Header-only, as the video context.
#include <cstdint>
#include <memory>

#include "effect/render_context.h"

namespace Media {
class AudioBuffer;
}

namespace Render {

struct RenderAudioObject : RenderObject {
  float leftGain = 1;
  float rightGain = 1;
  // The frame's mix buffer, owned by whoever ordered the walk.
  Media::AudioBuffer* destination = nullptr;
  // The innermost audio group control whose range holds the layer.
  std::shared_ptr<Edit::Object> groupAudioObject;
  // The frame's samples: the first one counted from the current object's
  // start and from the scene's start, the rate and the count.
  std::int64_t sampleOffset = 0;
  std::int32_t sampleRate = 0;
  std::int64_t samplePosition = 0;
  std::int32_t sampleCount = 0;
};

}  // namespace Render
