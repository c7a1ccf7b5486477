#include "effects/output_audio.h"

#include <algorithm>

#include "edit/object.h"
#include "effects/audio_filters.h"
#include "effects/group_control.h"
#include "effects/outputs.h"
#include "media/audio_buffer.h"
#include "media/audio_vector.h"

namespace Effect {

void OutputAudioEffect::mixAudio(const Render::RenderAudioObject& context, Media::AudioBuffer& frame,
                                 const Media::AudioBuffer& object, float left, float right) {
  if (const auto* group = Edit::controlOf<GroupAudioControl>(context.groupAudioObject)) {
    left *= group->leftGain;
    right *= group->rightGain;
  }
  const std::uint32_t n = std::min(frame.getSamples(), object.getSamples());
  if (n == 0 || frame.getChannels() == 0 || object.getChannels() == 0) return;
  // A one-channel buffer is both sides: a mono object into a mono frame
  // takes both gains.
  Media::AudioVector::mixScaled(frame.getChannel(0), object.getChannel(0), left, n);
  Media::AudioVector::mixScaled(frame.getChannel(1), object.getChannel(1), right, n);
}

void AudioOutput::outputAudio(Render::RenderAudioObject& context, Media::AudioBuffer& target,
                              Media::AudioBuffer& audio) {
  float left = context.leftGain, right = context.rightGain;
  applyVolumePan(left, right, volume.getValue(context), pan.getValue(context));
  mixAudio(context, target, audio, left, right);
}

void MovieOutput::outputAudio(Render::RenderAudioObject& context, Media::AudioBuffer& target,
                              Media::AudioBuffer& audio) {
  float left = context.leftGain, right = context.rightGain;
  applyVolumePan(left, right, volume.getValue(context), 0);
  mixAudio(context, target, audio, left, right);
}

}  // namespace Effect
