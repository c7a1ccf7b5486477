#include "input_fixture.h"

#include <future>

#include "filter_fixture.h"

#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"

namespace EffectsTesting {

namespace {

template <typename R>
R waitFor(std::future<R>& result) {
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) throw std::runtime_error("no result");
  return result.get();
}

}  // namespace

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

void InputSceneTest::SetUp() {
  services_.emplace(effects_);
  trust_.emplace();
  input_.emplace();
  caches_.emplace();
  resetScene(16, 16);
  render_.emplace();
}

void InputSceneTest::TearDown() {
  render_.reset();
  caches_.reset();
  input_.reset();
  trust_.reset();
  services_.reset();
  // Refused files are shown as errors and unreadable ones are reported
  // when met; a failing render task is a fault.
  for (const auto& entry : log_.ofType("ERROR"))
    if (entry.tag != "Dialog::showError" && entry.tag != "Exception") ADD_FAILURE() << entry.tag << ": " << entry.message;
  MediaGpuTest::TearDown();
}

void InputSceneTest::resetScene(std::int32_t width, std::int32_t height) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  Edit::Scene& scene = section.getScene();
  scene.clearAll();
  scene.width = width;
  scene.height = height;
  scene.rate = 30, scene.scale = 1, scene.audioRate = 48000;
}

std::shared_ptr<Edit::Object> InputSceneTest::place(const wchar_t* name, std::int32_t layer, std::int32_t start,
                                                    std::int32_t end) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  auto object = section.getScene().createObject(name, layer, start, end);
  if (object->effects.at(0)->media == Effect::kAudio)
    object->effects.at(1) = Effect::EffectService::Get()->createEffect(SoundMixOutput::kName);
  return object;
}

Frame InputSceneTest::shown(std::int32_t frame) {
  auto done = std::make_shared<std::promise<Frame>>();
  auto result = done->get_future();
  render().videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, frame, [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        done->set_value(Frame{static_cast<std::int32_t>(target.width), pixels(*target.texture)});
      });
  return waitFor(result);
}

std::vector<float> leftChannelHeard(std::int32_t frame) {
  auto done = std::make_shared<std::promise<std::vector<float>>>();
  auto result = done->get_future();
  Render::RenderService::Get()->audioWorker.requestRenderingAudio(
      Render::RenderTaskType::Other, frame, [done](std::int32_t, Media::AudioBuffer& samples) {
        const float* left = samples.getChannel(0);
        done->set_value(std::vector<float>(left, left + samples.getSamples()));
      });
  return waitFor(result);
}

std::vector<float> InputSceneTest::heard(std::int32_t frame) { return leftChannelHeard(frame); }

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
