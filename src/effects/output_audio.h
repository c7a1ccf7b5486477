#pragma once
// The sound side of the outputs: mixing an object's samples into the
// frame's with the gains that its filters, its output and the audio group
// controls in scope multiplied. Only the object's own samples are read and
// only the frame's samples are written: the count is the smaller of the
// two, whatever padding the buffers carry.
#include "effect/audio_context.h"

namespace Media {
class AudioBuffer;
}

namespace Effect {

class OutputAudioEffect {
 public:
  virtual ~OutputAudioEffect() = default;

 protected:
  // Multiplies left and right by the factors of the audio group control in
  // scope, then adds left x object left and right x object right to the
  // frame. A one-channel buffer serves as both channels, so a one-channel
  // object in a one-channel frame takes the sum of the two gains.
  static void mixAudio(const Render::RenderAudioObject& context, Media::AudioBuffer& frame,
                       const Media::AudioBuffer& object, float left, float right);
};

}  // namespace Effect
