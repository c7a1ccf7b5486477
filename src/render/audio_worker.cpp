#include "render/audio_worker.h"

#include <algorithm>
#include <climits>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effects/builtin_effects.h"
#include "render/render_operations.h"
#include "render/scene_lookup.h"
#include "system/exception.h"
#include "system/log.h"

namespace Render {

namespace {

std::int64_t samplePositionAt(const Edit::Scene& scene, std::int64_t frame) {
  return samplePositionOf(scene.audioRate, frame, scene.rate, scene.scale);
}

}  // namespace

RenderAudioWorker::RenderAudioWorker() : editService_(Edit::EditService::Get()) {
  objectThread_.getSemaphore().setMax(10);
  markObjectThread(objectThread_);
}

RenderAudioWorker::~RenderAudioWorker() {
  requestThread_.stop();
  objectThread_.stop();
}

void RenderAudioWorker::requestRenderingAudio(RenderTaskType type, std::int32_t frame, AudioCallback callback,
                                              Stopped stopped) {
  const auto key = static_cast<std::int32_t>(type);
  if (type == RenderTaskType::Preview) requestThread_.removeTask(key);
  requestThread_.pushTask(key, [this, type, frame, callback = std::move(callback), stopped = std::move(stopped)] {
    renderAudioFrameTask(type, frame, callback, stopped);
  });
}

void RenderAudioWorker::renderAudioFrameTask(RenderTaskType type, std::int32_t frame, const AudioCallback& callback,
                                             const Stopped& stopped) {
  Media::AudioBuffer result;
  const bool rendered = renderLocked(
      *editService_, objectThread_, [&](Edit::Scene& scene) { renderScene(scene, frame, &result); },
      [&] {
        return againAfterEdit(type, requestThread_, [this, type, frame, callback, stopped] {
          renderAudioFrameTask(type, frame, callback, stopped);
        });
      },
      nullptr, stopped);
  if (rendered) callback(frame, result);
}

void RenderAudioWorker::pushLockedWalk(std::function<void()> walk) {
  requestThread_.pushTask(static_cast<std::int32_t>(RenderTaskType::Other), [this, walk = std::move(walk)] {
    renderLocked(*editService_, objectThread_, [&](Edit::Scene&) { walk(); }, [] { return true; });
  });
}

bool RenderAudioWorker::renderScene(Edit::Scene& scene, std::int32_t frame, Media::AudioBuffer* destination) {
  RenderAudioObject a;
  a.scene = std::shared_ptr<Effect::SceneTiming>(std::shared_ptr<Effect::SceneTiming>{}, &scene);
  a.frame = frame;
  a.framePosition = frame;
  a.destination = destination;
  a.sampleRate = scene.audioRate;
  a.samplePosition = samplePositionAt(scene, frame);
  a.sampleCount = static_cast<std::int32_t>(samplePositionAt(scene, std::int64_t{frame} + 1) - a.samplePosition);

  const auto count = static_cast<std::uint32_t>(std::max(a.sampleCount, 0));
  pushObjectTask([destination, count] {
    destination->resize(count, 2);
    destination->clear();
  });

  RenderSection section(*this, scene.id);
  if (section.isRecursive()) return false;
  TimeScope time;
  GroupScopes groups;
  const auto restoreFrame = [&] {
    a.frame = frame;
    a.framePosition = frame;
    a.samplePosition = samplePositionAt(scene, frame);
  };
  for (std::int32_t i = 0; i <= scene.lastLayer; ++i) {
    const auto object = findVisibleObjectAtFrame(scene, i, a.frame);
    if (!object) continue;
    Effect::EffectBase& first = *object->effects.front();
    if (!first.hasAudio()) continue;
    a.layer = i;
    if (time.closesBefore(i)) restoreFrame();
    groups.advance(i, a.groupAudioObject);
    if (first.kind == Effect::kControl) {
      if (hasName(first, Effect::GroupAudioControl::kName)) {
        if (auto* group = dynamic_cast<Effect::GroupAudioControl*>(&first))
          group->parentLayer = a.groupAudioObject ? a.groupAudioObject->layer : -1;
        queueAudioControlObject(a, object);
        groups.open(object, a.groupAudioObject);
      } else if (hasName(first, Effect::TimeControl::kName)) {
        if (time.isActive()) restoreFrame();
        setCurrentObject(a, object);
        first.prepareAudio(a);
        time.open(*object);
      } else {
        queueAudioControlObject(a, object);
      }
    } else if (first.kind == Effect::kInput) {
      if (object->effects.size() >= 2 && object->effects[1]->hasAudio()) queueAudioObject(a, object);
    }
  }
  return true;
}

void RenderAudioWorker::queueAudioObject(RenderAudioObject& a, const std::shared_ptr<Edit::Object>& object) {
  setCurrentObject(a, object);
  a.sampleOffset = a.samplePosition - samplePositionAt(getScene(a), object->start);
  collectScopeObjects(a, Effect::kAudio);
  collectGroupAudioScope(a);
  prepareAudioEffects(a);
  pushObjectTask([context = a]() mutable { renderAudioTask(context); });
  a.scopeObjects.reset();
}

void RenderAudioWorker::queueAudioControlObject(RenderAudioObject& a, const std::shared_ptr<Edit::Object>& object) {
  setCurrentObject(a, object);
  a.sampleOffset = a.samplePosition - samplePositionAt(getScene(a), object->start);
  object->effects.front()->prepareAudio(a);
  pushObjectTask([context = a]() mutable { context.currentObject->effects.front()->controlAudio(context); });
}

// Scene audio blocks.

void RenderAudioWorker::createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t block,
                                              BlockCallback callback) {
  auto done = std::make_shared<Delivery<Media::AudioBuffer>>(std::move(callback));
  if (!scene || block < 0) return;
  if (requestThread_.isCurrentThread() && isInsideRender()) {
    // The task around this walk waits for the object thread under its lock.
    walkSceneBlock(*scene, block, done);
  } else if (!objectThread_.isCurrentThread() && isInsideRender()) {
    // A video thread, under its frame's lock: the block is finished before
    // that lock can go.
    walkSceneBlock(*scene, block, done);
    objectThread_.flush();
  } else {
    pushLockedWalk([this, scene, block, done] { walkSceneBlock(*scene, block, done); });
  }
}

void RenderAudioWorker::walkSceneBlock(Edit::Scene& scene, std::int32_t blockIndex,
                                       const std::shared_ptr<Delivery<Media::AudioBuffer>>& done) {
  const std::int64_t rate = scene.audioRate;
  if (rate <= 0 || scene.rate <= 0 || scene.scale <= 0) return;
  auto block = std::make_shared<Media::AudioBuffer>();
  block->resize(static_cast<std::uint32_t>(rate), 2);
  block->clear();
  auto scratch = std::make_shared<Media::AudioBuffer>();
  const std::int64_t blockStart = blockIndex * rate;
  std::int64_t frame = blockStart * scene.rate / (rate * scene.scale);
  std::int64_t filled = 0;
  bool recursive = false;
  constexpr const char* kPlace = "Render::RenderAudioWorker::createSceneAudioBlock";
  try {
    while (frame <= scene.lastFrame) {
      // A scene inside itself is silent there, but that silence is not its
      // sound: nothing is delivered for the cache to keep.
      if (!renderScene(scene, static_cast<std::int32_t>(frame), scratch.get())) {
        recursive = true;
        break;
      }
      const std::int64_t position = samplePositionAt(scene, frame);
      const auto count = static_cast<std::int32_t>(samplePositionAt(scene, frame + 1) - position);
      const auto sourceStart = static_cast<std::int32_t>(blockStart + filled - position);
      if (static_cast<std::uint32_t>(sourceStart) > static_cast<std::uint32_t>(count)) {
        System::Log::error(kPlace, "invalid rendering sample position.");
        break;
      }
      pushObjectTask([block, scratch, filled, sourceStart, count] {
        if (scratch->getSamples() != static_cast<std::uint32_t>(count)) {
          System::Log::error(kPlace, "invalid rendering sample num.");
          return;
        }
        block->copyFrom(static_cast<std::uint32_t>(filled), *scratch, static_cast<std::uint32_t>(sourceStart),
                        static_cast<std::uint32_t>(count));
      });
      filled += count - sourceStart;
      ++frame;
      if (filled >= rate) break;
    }
  } catch (...) {
    // Queued tasks point at the scratch buffer.
    pushObjectTask([block, scratch, done] {});
    throw;
  }
  if (recursive) {
    pushObjectTask([block, scratch, done] {});
    return;
  }
  pushObjectTask([block, done] { done->deliver(block); });
}

// Pre-input buffers.

std::shared_ptr<RenderAudioWorker::RenderingBuffer> RenderAudioWorker::createPreInputBuffer(Edit::Scene& scene,
                                                                                           std::int32_t frame) {
  if (isAudioThread()) {
    throw System::makeException("Render::RenderAudioWorker::createPreInputBuffer",
                                "ordered on an audio render thread.");
  }
  auto buffer = std::make_shared<RenderingBuffer>();
  // Whatever becomes of the render, the event is set: a failed or dropped
  // one leaves no samples.
  auto done = std::make_shared<Delivery<RenderingBuffer>>([buffer](std::shared_ptr<RenderingBuffer> rendered) {
    if (!rendered) buffer->samples.resize(0, 2);
    buffer->event.set();
  });
  if (isInsideRender()) {
    // A video thread under its frame's lock: the audio object thread, which
    // never waits for video work, finishes the walk while this one waits.
    walkPreInput(scene, frame, buffer, std::move(done));
    buffer->wait();
    return buffer;
  }
  const std::int32_t sceneId = scene.id;
  pushLockedWalk([this, sceneId, frame, buffer, done] {
    if (std::shared_ptr<Edit::Scene> current = editService_->project.getScene(sceneId))
      walkPreInput(*current, frame, buffer, done);
  });
  return buffer;
}

void RenderAudioWorker::walkPreInput(Edit::Scene& scene, std::int32_t frame, const std::shared_ptr<RenderingBuffer>& buffer,
                                     std::shared_ptr<Delivery<RenderingBuffer>> done) {
  // The tasks hold the only shares of done, so a dropped task sets the event.
  try {
    renderScene(scene, frame, &buffer->samples);
  } catch (...) {
    pushObjectTask([buffer, done] {});
    throw;
  }
  pushObjectTask([buffer, done] { done->deliver(buffer); });
}

}  // namespace Render
