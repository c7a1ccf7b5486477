#include "media_render_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace EffectsTesting {

void MediaRenderTest::start(TestSupport::EditServices::Builtins builtins, std::int32_t size) {
  size_ = size;
  services_.emplace(builtins);
  trust_.emplace();
  input_.emplace();
  caches_.emplace();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.clearAll();
    scene.width = scene.height = size;
    scene.rate = 30, scene.scale = 1, scene.audioRate = 48000;
  }
  render_.emplace();
}

void MediaRenderTest::TearDown() {
  render_.reset();
  caches_.reset();
  input_.reset();
  trust_.reset();
  services_.reset();
  for (const auto& entry : log_.ofType("ERROR"))
    if (entry.tag == "Worker::WorkerThread::processTask") ADD_FAILURE() << entry.message;
  MediaGpuTest::TearDown();
}

std::vector<float> MediaRenderTest::renderFrame(std::int32_t frame) {
  auto done = std::make_shared<std::promise<std::vector<float>>>();
  auto result = done->get_future();
  render().videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, frame,
      [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) { done->set_value(pixels(*target.texture)); });
  return wait(result);
}

int MediaRenderTest::shownNumber(std::int32_t frame) {
  const std::vector<float> p = renderFrame(frame);
  const std::size_t centre = (static_cast<std::size_t>(size_ / 2) * size_ + size_ / 2) * 4;
  if (p[centre + 3] < 0.5f) return -1;
  return static_cast<int>(std::lround(p[centre] * 255));
}

std::vector<float> MediaRenderTest::heard(std::int32_t frame) { return leftChannelHeard(frame); }

}  // namespace EffectsTesting
