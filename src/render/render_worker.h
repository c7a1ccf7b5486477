#pragma once
// The render workers: each a request thread that walks scenes one request
// at a time and an object thread that runs the walk's per-object tasks in
// order. This is the video worker; the audio worker is in audio_worker.h.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "effect/anchor_list.h"
#include "effect/render_context.h"
#include "render/delivery.h"
#include "system/code_budget.h"
#include "system/config.h"
#include "system/notice.h"
#include "system/render_task_type.h"
#include "system/worker.h"

namespace Media {
class Direct3DService;
class ImageBuffer;
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media
namespace Edit {
class EditService;
class Object;
class Scene;
}  // namespace Edit

namespace Render {

class ResourceCache;

// A buffer that a render worker fills for an effect.
class PreInputBuffer {
 public:
  virtual ~PreInputBuffer() = default;
};

class RenderWorkerBase {
 public:
  // Holds a scene key for the length of a walk; a key already held means
  // the scene shows itself, and the section then holds -1. Each thread that
  // walks has keys of its own: a walk on another thread is no recursion.
  // A walk nested deeper than kMaxSceneNesting on one thread is refused the
  // same way, so scenes inside scenes never run the stack out.
  class RenderSection {
   public:
    RenderSection(RenderWorkerBase& worker, std::int32_t key);
    ~RenderSection();
    RenderSection(const RenderSection&) = delete;
    RenderSection& operator=(const RenderSection&) = delete;
    bool isRecursive() const { return key_ == -1; }

   private:
    RenderWorkerBase& worker_;
    std::int32_t key_;
  };

  // Marks the calling thread, for its life, as running a render that holds
  // the edit data for reading (a frame task or a task that took the lock).
  // The render's scripts share one time budget, carried to the object
  // tasks it queues; the budget gives way to an edit that waits. The boxes
  // its failures raise are gathered the same way, and told together once
  // it is done.
  class InsideRender {
   public:
    InsideRender();
    ~InsideRender();
    InsideRender(const InsideRender&) = delete;
    InsideRender& operator=(const InsideRender&) = delete;
    // True when an edit interrupted the render.
    bool interrupted() const { return budget_.budget()->interrupted(); }

   private:
    System::CodeBudgetScope budget_;
    System::Notice::Gathering told_;
  };
  // True inside such a task and on every object thread, whose tasks run
  // only while their request holds the edit data.
  static bool isInsideRender();
  // True when the render going on on the calling thread was interrupted:
  // nothing it makes from now on is of use.
  static bool isGivingWay() { return System::CodeBudget::currentInterrupted(); }

  // Whether the work that asked for a request has stopped (an export the
  // user stopped): such a request is given up, before it runs or once its
  // render is interrupted, and calls nothing. Any thread.
  using Stopped = std::function<bool()>;

  // Far more than projects nest their scenes, far less than the stack of a
  // render thread holds.
  static constexpr int kMaxSceneNesting = 64;

  RenderWorkerBase();
  // Empties the calling thread's keys, before a top-level render.
  void clearSceneKeys();

 protected:
  // Marks the object thread; its first task.
  static void markObjectThread(Worker::WorkerThread& objectThread);
  // Queues an object task that runs with the calling thread's script budget.
  static void pushBudgetedTask(Worker::WorkerThread& objectThread, Worker::WorkerThread::Task task);

  // A render of its own, on the request thread: walk under the edit data
  // held for reading and inside a budget of its own, then wait for the
  // object thread (also when the walk throws) and call drained, if given,
  // before the data is let go. An edit that interrupts the render gets the
  // data, and what the render made is no result: again, called while the
  // edit still waits, says whether to walk once more after the edit (true)
  // or to give the render up (false). A stopped request is given up
  // without again; one stopped while it walks must be interrupted by its
  // stopper (System::CodeBudget::interruptAll), after stopped says so.
  // True when the render completed.
  bool renderLocked(Edit::EditService& edit, Worker::WorkerThread& objectThread,
                    const std::function<void(Edit::Scene&)>& walk, const std::function<bool()>& again,
                    const std::function<void()>& drained = nullptr, const Stopped& stopped = nullptr);
  // What becomes of a request of the type whose render an edit interrupted:
  // a request of its own (type 3) is drawn again after the edit (true); a
  // preview is queued again unless a newer one waits (queued now, so that
  // the preview the edit asks for replaces it); a playback frame is given
  // up, since the edit stopped playback.
  static bool againAfterEdit(RenderTaskType type, Worker::WorkerThread& requestThread,
                             Worker::WorkerThread::Task requeue);

 private:
  struct KeyHash {
    std::size_t operator()(std::int32_t key) const;
  };
  using KeySet = std::unordered_set<std::int32_t, KeyHash>;
  std::mutex keysMutex_;
  std::unordered_map<std::thread::id, KeySet> sceneKeys_;
};

class RenderVideoWorker : public RenderWorkerBase {
 public:
  using FrameCallback = std::function<void(std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&)>;

  class RenderingBuffer : public PreInputBuffer {
   public:
    RenderingBuffer();
    ~RenderingBuffer() override;
    std::unique_ptr<Media::RenderBuffer> target;
  };

  using ImageCallback = std::function<void(std::shared_ptr<Media::ImageBuffer>)>;

  RenderVideoWorker();
  ~RenderVideoWorker();
  RenderVideoWorker(const RenderVideoWorker&) = delete;
  RenderVideoWorker& operator=(const RenderVideoWorker&) = delete;

  // Any thread; the callback runs on the request thread with the frame,
  // unless the request was stopped. A preview asked for while told boxes
  // wait for a press (System::Notice::holdWayFurther) keeps them waiting
  // until it is drawn, a few seconds after the release at most: what the
  // frames of a drag left out and what the frame of its last value leaves
  // out are told together.
  void requestRenderingFrame(RenderTaskType type, std::int32_t frame, FrameCallback callback,
                             Stopped stopped = nullptr);

  // Walks and queues; on a request thread with the edit data held. False
  // when this thread is already walking the scene: the frame then stays
  // transparent.
  bool renderScene(Edit::Scene& scene, std::int32_t frame, Media::RenderBuffer* frameTarget, ResourceCache* cache,
                   Anchor::AnchorList* anchors, std::int32_t frameOffset, std::int32_t lastLayer, bool rangeRender);
  void queueObject(RenderObject& s, const std::shared_ptr<Edit::Object>& object);
  void queueControlObject(RenderObject& s, const std::shared_ptr<Edit::Object>& object);

  // A layer range of a scene rendered into a frame target that the caller's
  // later object task reads.
  std::shared_ptr<RenderingBuffer> createPreInputBuffer(Edit::Scene& scene, std::int32_t frame,
                                                        std::int32_t frameOffset, std::int32_t lastLayer);
  // What a scene change starts from: the layers above the object's, at the
  // frame before it starts (none on the first layer).
  std::shared_ptr<RenderingBuffer> createBeforePicture(RenderObject& context);
  // The frame target of a buffer this worker made (null for any other).
  static Media::RenderBuffer* renderedFrame(PreInputBuffer& buffer);
  // A frame of a scene read back into a CPU image; the callback runs once,
  // on the object thread, with the image (none when the render failed or
  // was dropped). On the request thread inside a render the walk runs there
  // and then; from anywhere else it runs as a request of its own that takes
  // the edit data for reading.
  void renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame, ImageCallback callback);

  // The final image of the object drawn last, on the object thread; only
  // the first taker gets it.
  std::unique_ptr<Media::ResourceBuffer> takeKeptImage();

  Worker::WorkerThread& getRequestThread() { return requestThread_; }
  Worker::WorkerThread& getObjectThread() { return objectThread_; }

  // Pixels; the default holds two 3840 x 2160 frames.
  static constexpr std::int32_t kDefaultTemporaryImageCacheSize = 3840 * 2160 * 2;
  std::int32_t temporaryImageCacheSize = kDefaultTemporaryImageCacheSize;
  // Display aids: switched on the user-interface thread, read by renders.
  std::atomic<std::int32_t> gridXY{0};
  std::atomic<std::int32_t> cameraGrid{1};
  std::atomic<std::int32_t> visibleClippingObject{1};
  std::atomic<std::int32_t> cameraFreeView{0};
  // The frame the player's clock has reached; playback requests for earlier
  // frames are skipped. Written by the player, read by the request thread.
  std::atomic<std::int32_t> playingFrame{0};
  float clippingMaskColor[4] = {0, 0, 0, 0};

 private:
  struct CameraEntry {
    RenderObject context;
    std::shared_ptr<Edit::Object> object;
    float depth = 1.0e9f;
  };
  // The open camera scope of a walk: its objects, and the camera's matrix
  // for ordering them, computed by the walk itself (the object thread
  // computes the camera's own copy when the scope starts).
  struct CameraScope {
    std::vector<CameraEntry> entries;
    Effect::Matrix4 viewProjection;
  };
  // Open while the mask exists: the clipping objects draw into the mask,
  // the snapshot holds the frame from before them.
  struct ClippingState {
    std::shared_ptr<Media::RenderBuffer> mask;
    std::shared_ptr<Media::ResourceBuffer> snapshot;
    std::int32_t endLayer = 0;  // 0: not yet known
  };
  // hold: a preview's hold of the way for told boxes, kept until it is
  // drawn, also across the walks again after edits.
  void renderFrameTask(RenderTaskType type, std::int32_t frame, const FrameCallback& callback, const Stopped& stopped,
                       const System::Notice::WayHold& hold);
  // A preview is held against edits that can wait (Edit::EditService::
  // queueUpdate) until it is drawn: while a slider moves, giving a frame up
  // only puts off the oldest value not yet shown, by what the frame had
  // already cost. The hold is bounded, so that a frame that never ends
  // (code that loops) does not keep the steps from the data: six seconds,
  // or twice what the last whole preview cost, a minute at most. Only a
  // whole preview tells its cost: one that gave way does not make the
  // next held longer.
  void holdPreview(std::chrono::steady_clock::time_point started) const;
  static constexpr std::chrono::milliseconds kPreviewHold{6000};
  static constexpr std::chrono::milliseconds kLongestPreviewHold{60000};
  // The request thread's own.
  std::chrono::steady_clock::duration previewCost_{};
  void walkSceneImage(Edit::Scene& scene, std::int32_t frame, const std::shared_ptr<Delivery<Media::ImageBuffer>>& done);
  void flushCameraScope(RenderObject& s, CameraScope& camera);
  void queueClippingObject(RenderObject& s, ClippingState& clipping, const std::shared_ptr<Edit::Object>& object);
  void flushClippingScope(RenderObject& s, ClippingState& clipping);
  static void clippingStartTask(RenderObject& context, Media::RenderBuffer& mask, Media::ResourceBuffer& snapshot);
  void clippingCompositeTask(RenderObject& context, Media::RenderBuffer& mask, Media::ResourceBuffer& snapshot);
  void renderObjectTask(RenderObject& context);
  // The object's chain: its input, filters and output.
  void drawObject(RenderObject& context);
  void controlTask(RenderObject& context);
  void pushObjectTask(Worker::WorkerThread::Task task) { pushBudgetedTask(objectThread_, std::move(task)); }

  Worker::WorkerThread requestThread_{"RenderVideoWorker"};
  Media::Direct3DService* direct3d_;
  Edit::EditService* editService_;
  std::unique_ptr<Media::ResourceBuffer> keptImage_;
  System::Config config_{"Render.video"};
  System::Config::SharedInt gridXYKey_{config_, "GridXY", &gridXY};
  System::Config::SharedInt cameraGridKey_{config_, "CameraGrid", &cameraGrid};
  System::Config::SharedInt visibleClippingObjectKey_{config_, "VisibleClippingObject", &visibleClippingObject};
  System::Config::SharedInt cameraFreeViewKey_{config_, "CameraFreeView", &cameraFreeView};
  Anchor::AnchorList anchors_;
  Worker::WorkerThread objectThread_{"RenderObjectWorkerVideo"};
};

}  // namespace Render
