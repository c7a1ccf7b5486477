#pragma once
// The audio render worker: a request thread that walks a scene's layers at
// a frame and an object thread that runs each sounding object's audio chain
// (input, filters, output mixing into the frame's buffer), in queue order.
// It renders a frame's sound for requests (preview, playback, file output),
// one-second blocks of a scene's sound for the audio cache, and a frame's
// sound that a video effect orders as a pre-input buffer.
//
// Where a walk runs: on the audio request thread it runs in place, and the
// task around it waits for the object thread before it lets go of the edit
// data. On the video threads, which render under a frame's read lock, it
// runs in place too and the caller waits until the object thread has
// finished it, so every read happens under that lock. From any other thread
// it becomes a request of its own that takes the edit data for reading.
#include <cstdint>
#include <functional>
#include <memory>

#include "effect/audio_context.h"
#include "media/audio_buffer.h"
#include "render/delivery.h"
#include "system/render_task_type.h"
#include "render/render_worker.h"
#include "system/sync.h"
#include "system/worker.h"

namespace Edit {
class EditService;
class Object;
class Scene;
}  // namespace Edit

namespace Render {

class RenderAudioWorker : public RenderWorkerBase {
 public:
  using AudioCallback = std::function<void(std::int32_t frame, Media::AudioBuffer& samples)>;
  using BlockCallback = std::function<void(std::shared_ptr<Media::AudioBuffer>)>;

  // A frame's sound ordered by a video effect. The event is set once, when
  // the samples are final: rendered, or empty when the render failed or its
  // task was dropped.
  class RenderingBuffer : public PreInputBuffer {
   public:
    Media::AudioBuffer samples;
    Sync::Event event;
    // Returns once the event is set.
    void wait() { event.wait(); }
  };

  RenderAudioWorker();
  ~RenderAudioWorker();
  RenderAudioWorker(const RenderAudioWorker&) = delete;
  RenderAudioWorker& operator=(const RenderAudioWorker&) = delete;

  // Any thread. Queues the request (a preview replaces the previews still
  // waiting) and returns; the callback runs on the request thread with the
  // frame's stereo samples, valid during the call. A request that fails, is
  // dropped or was stopped calls nothing.
  void requestRenderingAudio(RenderTaskType type, std::int32_t frame, AudioCallback callback,
                             Stopped stopped = nullptr);

  // Walks the scene's layers at the frame and queues the tasks that fill
  // the destination with the frame's samples; returns when all are queued.
  // The caller holds the edit data for reading until they have run. False
  // when this thread is already walking the scene: the destination then
  // stays silent.
  bool renderScene(Edit::Scene& scene, std::int32_t frame, Media::AudioBuffer* destination);

  // One second of the scene's sound from sample block × audio rate on, for
  // the audio cache. The callback runs exactly once: with the block when
  // its last task has run, with nothing when the render failed or was
  // dropped (also when this call throws).
  void createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t block, BlockCallback callback);

  // The scene's sound at the frame. On a video thread the samples are final
  // when this returns; from elsewhere wait for the buffer's event (the
  // request finds the scene again by its id). Refused on the audio threads,
  // where a wait for the audio worker could never end.
  std::shared_ptr<RenderingBuffer> createPreInputBuffer(Edit::Scene& scene, std::int32_t frame);

  // True on this worker's request or object thread.
  bool isAudioThread() const { return requestThread_.isCurrentThread() || objectThread_.isCurrentThread(); }

  Worker::WorkerThread& getRequestThread() { return requestThread_; }
  Worker::WorkerThread& getObjectThread() { return objectThread_; }

 private:
  void renderAudioFrameTask(RenderTaskType type, std::int32_t frame, const AudioCallback& callback,
                            const Stopped& stopped);
  void queueAudioObject(RenderAudioObject& a, const std::shared_ptr<Edit::Object>& object);
  void queueAudioControlObject(RenderAudioObject& a, const std::shared_ptr<Edit::Object>& object);
  void walkSceneBlock(Edit::Scene& scene, std::int32_t block, const std::shared_ptr<Delivery<Media::AudioBuffer>>& done);
  void walkPreInput(Edit::Scene& scene, std::int32_t frame, const std::shared_ptr<RenderingBuffer>& buffer,
                    std::shared_ptr<Delivery<RenderingBuffer>> done);
  // Runs walk as a request of its own under the edit data's read lock.
  void pushLockedWalk(std::function<void()> walk);
  void pushObjectTask(Worker::WorkerThread::Task task) { pushBudgetedTask(objectThread_, std::move(task)); }

  Worker::WorkerThread requestThread_{"RenderAudioWorker"};
  Edit::EditService* editService_;
  Worker::WorkerThread objectThread_{"RenderObjectWorkerAudio"};
};

}  // namespace Render
