#include "render_services_fixture.h"

#include <memory>

#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"

namespace EffectsTesting {

void RenderServicesTest::startServices(TestSupport::EditServices::Builtins builtins, std::int32_t width,
                                       std::int32_t height) {
  services_.emplace(builtins);
  trust_.emplace();
  input_.emplace();
  caches_.emplace();
  resetScene(width, height);
  render_.emplace();
}

void RenderServicesTest::TearDown() {
  render_.reset();
  caches_.reset();
  input_.reset();
  trust_.reset();
  services_.reset();
  for (const auto& entry : log_.ofType("ERROR"))
    if (isFault(entry)) ADD_FAILURE() << entry.tag << ": " << entry.message;
  MediaGpuTest::TearDown();
}

void RenderServicesTest::resetScene(std::int32_t width, std::int32_t height) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  Edit::Scene& scene = section.getScene();
  scene.clearAll();
  scene.width = width;
  scene.height = height;
  scene.rate = 30, scene.scale = 1, scene.audioRate = 48000;
}

Frame RenderServicesTest::shown(std::int32_t frame) {
  auto done = std::make_shared<std::promise<Frame>>();
  auto result = done->get_future();
  render().videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, frame, [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        done->set_value(Frame{static_cast<std::int32_t>(target.width), pixels(*target.texture)});
      });
  return wait(result);
}

std::vector<float> RenderServicesTest::heard(std::int32_t frame) {
  auto done = std::make_shared<std::promise<std::vector<float>>>();
  auto result = done->get_future();
  render().audioWorker.requestRenderingAudio(Render::RenderTaskType::Other, frame,
                                             [done](std::int32_t, Media::AudioBuffer& samples) {
                                               const float* left = samples.getChannel(0);
                                               done->set_value(std::vector<float>(left, left + samples.getSamples()));
                                             });
  return wait(result);
}

}  // namespace EffectsTesting
