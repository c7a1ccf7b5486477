#include "effects/audio_filters.h"

#include <algorithm>

#include "media/audio_buffer.h"
#include "media/audio_vector.h"

namespace Effect {

void applyVolumePan(float& left, float& right, double volume, double pan) {
  const auto v = static_cast<float>(volume * 0.01);
  left *= v;
  right *= v;
  const auto p = static_cast<float>(pan * 0.01);
  if (p > 0) left *= 1 - p;
  if (p < 0) right *= 1 + p;
}

std::unique_ptr<Media::AudioBuffer> AudioVolume::filterAudio(Render::RenderAudioObject& context,
                                                             std::unique_ptr<Media::AudioBuffer> audio) {
  applyVolumePan(context.leftGain, context.rightGain, volume.getValue(context), pan.getValue(context));
  return audio;
}

std::unique_ptr<Media::AudioBuffer> AudioFadeFilter::filterAudio(Render::RenderAudioObject& context,
                                                                 std::unique_ptr<Media::AudioBuffer> audio) {
  if (!audio || !context.object || !context.scene || context.scene->rate <= 0) return audio;
  const double in = static_cast<float>(fadeIn.getValue(context));
  const double out = static_cast<float>(fadeOut.getValue(context));
  const double seconds = static_cast<double>(context.scene->scale) / context.scene->rate;
  const double start = context.object->start;
  const double e = (context.framePosition - start) * seconds;
  const double r = (context.object->end - start) * seconds - e;
  double g0 = 1, g1 = 1;
  if (in > 0 && in > e) {
    g0 = std::clamp(e / in, 0.0, 1.0);
    g1 = std::clamp((seconds + e) / in, 0.0, 1.0);
  }
  if (out > 0 && out > r) {
    g0 = std::min(g0, std::clamp(r / out, 0.0, 1.0));
    g1 = std::min(g1, std::clamp((r - seconds) / out, 0.0, 1.0));
  }
  if (g0 == 1 && g1 == 1) return audio;
  const std::uint32_t n = audio->getSamples();
  if (n == 0) return audio;
  const auto step = static_cast<float>((g1 - g0) / n);
  const auto first = static_cast<float>(g0);
  Media::AudioVector::scaleRamp(audio->getChannel(0), first, step, n);
  if (audio->getChannels() == 2) Media::AudioVector::scaleRamp(audio->getChannel(1), first, step, n);
  return audio;
}

std::unique_ptr<Media::AudioBuffer> AudioMonoFilter::filterAudio(Render::RenderAudioObject& context,
                                                                 std::unique_ptr<Media::AudioBuffer> audio) {
  if (!audio || audio->getChannels() != 2) return audio;
  const auto p = static_cast<float>(ratio.getValue(context) * 0.01);
  float right = 1, left = 1;
  if (p < 0) right = 1 + p;
  if (p > 0) left = 1 - p;
  // Unscaled: a centred ratio sums the two sides.
  Media::AudioVector::weightedSum(audio->getChannel(1), audio->getChannel(0), right, left, audio->getSamples());
  return audio;
}

}  // namespace Effect
