#include "input_fixture.h"

#include "filter_fixture.h"

#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"

namespace EffectsTesting {


SoundMixOutput::SoundMixOutput() : EffectBase(kName, Effect::kOutput, Effect::kAudio) { objectType = 2; }

void SoundMixOutput::outputAudio(Render::RenderAudioObject&, Media::AudioBuffer& target, Media::AudioBuffer& audio) {
  const std::uint32_t n = std::min(target.getSamples(), audio.getSamples());
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t j = 0; j < n; ++j) target.getChannel(c)[j] += audio.getChannel(c)[j];
}

// The PNG reader, figures and transitions as the filters that draw them
// have them.
void InputSceneTest::SetUpTestSuite() { DrawingFilterTest::SetUpTestSuite(); }

void InputSceneTest::TearDownTestSuite() { DrawingFilterTest::TearDownTestSuite(); }

std::shared_ptr<Edit::Object> InputSceneTest::place(const wchar_t* name, std::int32_t layer, std::int32_t start,
                                                    std::int32_t end) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  auto object = section.getScene().createObject(name, layer, start, end);
  if (object->effects.at(0)->media == Effect::kAudio)
    object->effects.at(1) = Effect::EffectService::Get()->createEffect(SoundMixOutput::kName);
  return object;
}

Effect::NotifyEvent InputSceneTest::itemChanged(Edit::UpdateSection& section, Edit::Object& object,
                                                Effect::EffectItem& item) {
  Effect::NotifyEvent event;
  event.code = Effect::kNotifyItemChanged;
  event.section = &section;
  event.object = &object;
  event.effect = object.effects.at(0);
  event.item = &item;
  return event;
}

}  // namespace EffectsTesting
