#include "render/render_service.h"

#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/shown_frames.h"
#include "media/gpu_image.h"
#include "render/render_operations.h"
#include "system/render_task_type.h"

namespace Render {

RenderService::RenderService() {
  installed_.install(Effect::neighbours().anchors, &anchorAccess_);
  installed_.install(Effect::neighbours().render, &inputAccess_);
  installed_.install(Effect::neighbours().outputObjectVideo, &Render::outputVideo);
  installed_.install(Effect::neighbours().shownObject, +[](const Edit::Object& object) {
    return object.effects.empty() ? std::wstring() : Edit::shownObjectWithFrames(object);
  });
  installed_.install(Cache::neighbours().scenes, this);
  installed_.install(Cache::neighbours().render, this);
  installed_.install(Plugin::scriptNeighbours().render, &scriptAccess_);
  installed_.install(Plugin::neighbours().outputRender, static_cast<Plugin::OutputRender*>(this));
}

// Out of the ports before the workers go.
RenderService::~RenderService() { installed_.remove(); }

std::shared_ptr<Edit::Scene> RenderService::getScene(std::int32_t id) {
  Edit::EditService* edit = Edit::EditService::Get();
  return edit != nullptr ? edit->project.getScene(id) : nullptr;
}

bool RenderService::isCurrentScenePlaying() {
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr) return false;
  const std::shared_ptr<Edit::Scene>& scene = edit->getCurrentScene();
  return scene && scene->playing != 0;
}

void RenderService::createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t block,
                                          std::function<void(std::shared_ptr<Media::AudioBuffer>)> done) {
  audioWorker.createSceneAudioBlock(scene, block, std::move(done));
}

void RenderService::renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                                     std::function<void(std::shared_ptr<Media::ImageBuffer>)> done) {
  videoWorker.renderSceneImage(scene, frame, std::move(done));
}

void RenderService::requestFrame(std::int32_t frame, std::uint32_t format, bool straightAlpha, ImageDone done,
                                 Stopped stopped) {
  videoWorker.requestRenderingFrame(
      RenderTaskType::Other, frame,
      [format, straightAlpha, done = std::move(done)](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        std::shared_ptr<Media::ImageBuffer> image;
        try {
          image = target.readImageAs(format, straightAlpha);
        } catch (const std::exception&) {
          // A frame that cannot be read back is a missing frame to the
          // writer; the exception logged itself when it was made.
        }
        done(std::move(image));
      },
      std::move(stopped));
}

void RenderService::requestAudio(std::int32_t frame, AudioDone done, Stopped stopped) {
  audioWorker.requestRenderingAudio(
      RenderTaskType::Other, frame,
      [done = std::move(done)](std::int32_t, Media::AudioBuffer& samples) { done(samples); }, std::move(stopped));
}

}  // namespace Render
