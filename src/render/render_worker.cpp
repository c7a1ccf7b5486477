#include "render/render_worker.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <utility>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "edit/shown_frames.h"
#include "effects/builtin_effects.h"
#include "media/cut_images.h"
#include "media/direct3d_service.h"
#include "media/gpu_image.h"
#include "media/image_buffer.h"
#include "media/memory_budget.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "render/render_operations.h"
#include "render/resource_cache.h"
#include "render/scene_lookup.h"
#include "system/color.h"
#include "system/exception.h"
#include "system/left_out.h"
#include "system/log.h"
#include "system/memory_budget.h"
#include "system/setting_service.h"
#include "system/translate_service.h"

namespace Render {

namespace {

constexpr std::int32_t kRangeKeyOffset = 1000000000;

std::unique_ptr<Media::RenderBuffer> makeFrameTarget(Media::Direct3DService& service) {
  auto target = std::make_unique<Media::RenderBuffer>();
  target->service = &service;
  target->format = service.pixelFormat;
  target->sampleDesc = service.frameSampleDesc;
  return target;
}

}  // namespace

// Scene keys.

std::size_t RenderWorkerBase::KeyHash::operator()(std::int32_t key) const {
  std::uint64_t hash = 14695981039346656037ull;
  const auto bits = static_cast<std::uint32_t>(key);
  for (int i = 0; i < 4; ++i) {
    hash ^= (bits >> (8 * i)) & 0xff;
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

RenderWorkerBase::RenderWorkerBase() = default;

void RenderWorkerBase::clearSceneKeys() {
  std::lock_guard lock(keysMutex_);
  sceneKeys_.erase(std::this_thread::get_id());
}

namespace {
// The walks open on this thread, video and audio together: each nested one
// sits on the stack of the walk that met its scene.
thread_local int t_sceneDepth = 0;
}  // namespace

RenderWorkerBase::RenderSection::RenderSection(RenderWorkerBase& worker, std::int32_t key) : worker_(worker), key_(key) {
  constexpr const char* kPlace = "Render::RenderWorkerBase::RenderSection::RenderSection";
  if (t_sceneDepth >= kMaxSceneNesting) {
    System::Log::warn(kPlace, "scene nesting limit exceeded. index=%d num=%d", key, t_sceneDepth);
    key_ = -1;
    return;
  }
  std::size_t count = 0;
  {
    std::lock_guard lock(worker_.keysMutex_);
    auto [found, created] = worker_.sceneKeys_.try_emplace(std::this_thread::get_id(), 16);
    if (created) found->second.max_load_factor(1.0f);
    if (found->second.insert(key).second) {
      ++t_sceneDepth;
      return;
    }
    count = found->second.size();
  }
  System::Log::warn(kPlace, "recursive scene. index=%d num=%d", key, static_cast<int>(count));
  key_ = -1;
}

RenderWorkerBase::RenderSection::~RenderSection() {
  if (key_ == -1) return;
  --t_sceneDepth;
  std::lock_guard lock(worker_.keysMutex_);
  const auto found = worker_.sceneKeys_.find(std::this_thread::get_id());
  if (found == worker_.sceneKeys_.end()) return;
  found->second.erase(key_);
  if (found->second.empty()) worker_.sceneKeys_.erase(found);
}

namespace {
thread_local int t_insideRender = 0;
}  // namespace

RenderWorkerBase::InsideRender::InsideRender() : budget_(System::CodeBudgetScope::Join{}, true) { ++t_insideRender; }
RenderWorkerBase::InsideRender::~InsideRender() { --t_insideRender; }
bool RenderWorkerBase::isInsideRender() { return t_insideRender > 0; }

void RenderWorkerBase::markObjectThread(Worker::WorkerThread& objectThread) {
  objectThread.pushTask(0, [] { ++t_insideRender; });
}

void RenderWorkerBase::pushBudgetedTask(Worker::WorkerThread& objectThread, Worker::WorkerThread::Task task) {
  std::shared_ptr<System::CodeBudget> budget = System::CodeBudget::current();
  std::shared_ptr<System::Notice::Gathering::Tasks> told = System::Notice::Gathering::current();
  if (!budget && !told) {
    objectThread.pushTask(0, std::move(task));
    return;
  }
  objectThread.pushTask(0, [budget = std::move(budget), told = std::move(told), task = std::move(task)]() mutable {
    // The task's share of the gathering goes when it has run, not when
    // the queue lets go of it.
    std::optional<System::Notice::Gathering> gathering;
    if (told) gathering.emplace(std::exchange(told, nullptr));
    std::optional<System::CodeBudgetScope> scope;
    if (budget) scope.emplace(budget);
    task();
  });
}

bool RenderWorkerBase::renderLocked(Edit::EditService& edit, Worker::WorkerThread& objectThread,
                                    const std::function<void(Edit::Scene&)>& walk, const std::function<bool()>& again,
                                    const std::function<void()>& drained, const Stopped& stopped) {
  for (;;) {
    Edit::ReadSection read = edit.beginRead();
    InsideRender inside;
    // Asked once the budget is open: a stop from now on interrupts it.
    if (stopped && stopped()) return false;
    clearSceneKeys();
    try {
      walk(read.getScene());
    } catch (...) {
      // Queued tasks point at what the walk made: let them finish first.
      objectThread.flush();
      throw;
    }
    objectThread.flush();
    if (drained) drained();
    if (!inside.interrupted()) return true;
    if ((stopped && stopped()) || !again()) return false;
    // Walked again once the edit has had the data: a reader waits while a
    // writer does.
  }
}

bool RenderWorkerBase::againAfterEdit(RenderTaskType type, Worker::WorkerThread& requestThread,
                                      Worker::WorkerThread::Task requeue) {
  switch (type) {
    case RenderTaskType::Preview:
      requestThread.pushTaskUnlessQueued(static_cast<std::int32_t>(type), std::move(requeue));
      return false;
    case RenderTaskType::Playback: return false;
    default: return true;
  }
}

// The video worker.

RenderVideoWorker::RenderingBuffer::RenderingBuffer() : target(makeFrameTarget(*Media::Direct3DService::Get())) {}
RenderVideoWorker::RenderingBuffer::~RenderingBuffer() = default;

RenderVideoWorker::RenderVideoWorker()
    : direct3d_(Media::Direct3DService::Get()), editService_(Edit::EditService::Get()) {
  if (const auto* settings = Setting::SettingService::Get()) {
    temporaryImageCacheSize =
        settings->configSection.getValue("TemporaryImageCacheSize").toInt(kDefaultTemporaryImageCacheSize);
    const std::string mask = settings->colorSection.getValue("ClippingObjectMask").text;
    try {
      const System::RGBA c = System::parseColor(mask);
      clippingMaskColor[0] = c.r * c.a, clippingMaskColor[1] = c.g * c.a;
      clippingMaskColor[2] = c.b * c.a, clippingMaskColor[3] = c.a;
    } catch (const std::exception&) {
      // A missing or malformed colour leaves the overlay transparent.
    }
  }
  if (System::IniFile* ini = Setting::getMainIniFile()) config_.load(*ini);
  objectThread_.getSemaphore().setMax(8);
  markObjectThread(objectThread_);
}

RenderVideoWorker::~RenderVideoWorker() {
  requestThread_.stop();
  objectThread_.stop();
  if (System::IniFile* ini = Setting::getMainIniFile()) config_.save(*ini);
}

void RenderVideoWorker::requestRenderingFrame(RenderTaskType type, std::int32_t frame, FrameCallback callback,
                                              Stopped stopped) {
  const auto key = static_cast<std::int32_t>(type);
  System::Notice::WayHold hold;
  if (type == RenderTaskType::Preview) {
    hold = System::Notice::holdWayFurther();
    requestThread_.removeTask(key);
  }
  requestThread_.pushTask(key, [this, type, frame, callback = std::move(callback), stopped = std::move(stopped),
                                hold = std::move(hold)] { renderFrameTask(type, frame, callback, stopped, hold); });
}

void RenderVideoWorker::renderFrameTask(RenderTaskType type, std::int32_t frame, const FrameCallback& callback,
                                        const Stopped& stopped, const System::Notice::WayHold& hold) {
  if (type == RenderTaskType::Playback && frame < playingFrame) return;
  const auto started = std::chrono::steady_clock::now();
  const bool preview = type == RenderTaskType::Preview;
  std::optional<std::chrono::steady_clock::time_point> walked;
  auto target = std::shared_ptr<Media::RenderBuffer>(makeFrameTarget(*direct3d_));
  std::shared_ptr<ResourceCache> cache;
  const bool rendered = renderLocked(
      *editService_, objectThread_,
      [&](Edit::Scene& scene) {
        walked = std::chrono::steady_clock::now();
        if (preview) holdPreview(*walked);
        anchors_.clear();
        anchors_.revision = editService_->getChangeCount();
        // What a walk that gave way left in its images is no result: a walk
        // again after the edit starts from none.
        cache = std::make_shared<ResourceCache>(temporaryImageCacheSize);
        renderScene(scene, frame, target.get(), cache.get(), type == RenderTaskType::Preview ? &anchors_ : nullptr, 0,
                    INT_MAX, false);
      },
      [&] {
        return againAfterEdit(type, requestThread_, [this, type, frame, callback, stopped, hold] {
          renderFrameTask(type, frame, callback, stopped, hold);
        });
      },
      [this] { direct3d_->context->flush(); }, stopped);
  // Only a whole preview tells what a frame costs.
  if (preview && walked && rendered) previewCost_ = std::chrono::steady_clock::now() - *walked;
  if (!rendered) return;
  callback(frame, *target, anchors_);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  System::Log::verbose("Render::RenderVideoWorker::requestRenderingFrame", "rendered video frame [%d] %1.3lf ms",
                       frame, ms);
}

void RenderVideoWorker::holdPreview(std::chrono::steady_clock::time_point started) const {
  const std::shared_ptr<System::CodeBudget> budget = System::CodeBudget::current();
  if (!budget) return;
  const auto hold = std::clamp<std::chrono::steady_clock::duration>(2 * previewCost_, kPreviewHold,
                                                                      kLongestPreviewHold);
  budget->holdUntil(started + hold);
}

bool RenderVideoWorker::renderScene(Edit::Scene& scene, std::int32_t frame, Media::RenderBuffer* frameTarget,
                                    ResourceCache* cache, Anchor::AnchorList* anchors, std::int32_t frameOffset,
                                    std::int32_t lastLayer, bool rangeRender) {
  RenderObject s;
  s.scene = std::shared_ptr<Effect::SceneTiming>(std::shared_ptr<Effect::SceneTiming>{}, &scene);
  s.frame = frame;
  s.framePosition = frame;
  s.frameOffset = frameOffset;
  s.frameTarget = frameTarget;
  s.anchors = anchors;
  s.tempBuffers = cache;

  const std::uint32_t width = static_cast<std::uint32_t>(std::max(scene.width, 0));
  const std::uint32_t height = static_cast<std::uint32_t>(std::max(scene.height, 0));
  pushObjectTask([frameTarget, width, height] {
    frameTarget->createTexture2D(width, height);
    frameTarget->createRenderTargetView();
    const float clear[4] = {0, 0, 0, 0};
    frameTarget->service->context->clearRenderTargetView(*frameTarget->renderTargetView, clear);
  });

  RenderSection section(*this, rangeRender ? scene.id + kRangeKeyOffset : scene.id);
  if (!section.isRecursive()) {
    TimeScope time;
    GroupScopes groups;
    CameraScope cameraScope;
    ClippingState clipping;
    const std::int32_t last = std::min(scene.lastLayer, lastLayer);
    // A walk that gives way to an edit stops: its frame is drawn again.
    for (std::int32_t i = 0; i <= last && !isGivingWay(); ++i) {
      const auto object = findVisibleObjectAtFrame(scene, i, s.frame);
      if (!object) continue;
      Effect::EffectBase& first = *object->effects.front();
      if (!first.hasVideo()) continue;
      s.layer = i;
      if (time.closesBefore(i)) {
        s.frame = frame;
        s.framePosition = frame;
      }
      groups.advance(i, s.groupObject);
      if (s.cameraObject && getEndLayer(*s.cameraObject) < i) flushCameraScope(s, cameraScope);
      if (clipping.endLayer != 0 && clipping.endLayer < i) flushClippingScope(s, clipping);
      // The first object after the clipping objects decides how far the
      // clipping reaches.
      const auto closeClipping = [&] {
        if (clipping.mask && clipping.endLayer == 0)
          clipping.endLayer = object->control != 0 ? getEndLayer(*object) : object->layer;
      };

      if (first.kind == Effect::kControl) {
        closeClipping();
        if (hasName(first, Effect::GroupControl::kName)) {
          if (auto* group = dynamic_cast<Effect::GroupControl*>(&first))
            group->parentLayer = s.groupObject ? s.groupObject->layer : -1;
          queueControlObject(s, object);
          groups.open(object, s.groupObject);
        } else if (hasName(first, Effect::CameraControl::kName)) {
          flushCameraScope(s, cameraScope);
          queueControlObject(s, object);
          s.cameraObject = object;
          if (const auto* camera = dynamic_cast<const Effect::CameraControl*>(&first))
            cameraScope.viewProjection =
                camera->getCameraView(s, static_cast<float>(width), static_cast<float>(height)).viewProjection;
        } else if (hasName(first, Effect::TimeControl::kName)) {
          if (time.isActive()) s.frame = frame, s.framePosition = frame;
          setCurrentObject(s, object);
          first.prepareVideo(s);
          time.open(*object);
        } else {
          queueControlObject(s, object);
        }
      } else if (first.kind == Effect::kInput) {
        if (object->effects.size() < 2 || !object->effects[1]->hasVideo()) continue;
        if (object->clipping != 0) {
          queueClippingObject(s, clipping, object);
          continue;
        }
        closeClipping();
        if (s.cameraObject) {
          cameraScope.entries.push_back({s, object, 1.0e9f});
        } else {
          queueObject(s, object);
        }
      }
    }
    flushCameraScope(s, cameraScope);
    flushClippingScope(s, clipping);
  }
  pushObjectTask([this] { keptImage_.reset(); });
  return !section.isRecursive();
}

void RenderVideoWorker::queueObject(RenderObject& s, const std::shared_ptr<Edit::Object>& object) {
  setCurrentObject(s, object);
  collectScopeObjects(s, Effect::kVideo);
  collectGroupScope(s);
  {
    System::LeftOut::Listening leftOut(leftOutOf(s));
    prepareEffects(s);
  }
  pushObjectTask([this, context = s]() mutable { renderObjectTask(context); });
  s.scopeObjects.reset();
}

void RenderVideoWorker::queueControlObject(RenderObject& s, const std::shared_ptr<Edit::Object>& object) {
  setCurrentObject(s, object);
  {
    System::LeftOut::Listening leftOut(leftOutOf(s));
    object->effects.front()->prepareVideo(s);
  }
  pushObjectTask([this, context = s]() mutable { controlTask(context); });
}

void RenderVideoWorker::renderObjectTask(RenderObject& context) {
  if (isGivingWay()) return;
  System::LeftOut::Listening leftOut(leftOutOf(context));
  if (context.currentObject->clipping != 0) context.cameraObject.reset();
  for (const auto& object : *context.scopeObjects)
    for (const auto& effect : object->effects)
      if (effect->disable == 0 && hasName(*effect, Effect::ExpandedColorFilter::kName)) context.extendedColor = true;
  // What the object's effects make for it draws from the budget as a
  // picture does: past it, the object is left out of the frame and named.
  // An image of it cut at the largest side is named alike.
  try {
    Media::MemoryBudget::RefusableImages refusable;
    const System::MemoryBudget::NamedRefusals named;
    const Media::CutImages cuts;
    drawObject(context);
    if (cuts.any()) reportDrawnCut(context);
  } catch (const System::OutOfMemoryException&) {
    Media::MemoryBudget::reportRefused(Edit::shownObjectWithFrames(*context.currentObject));
  }
}

void RenderVideoWorker::drawObject(RenderObject& context) {
  auto image = context.currentObject->effects.front()->inputVideo(context);
  if (!image) return;
  keptImage_.reset();
  image = filterVideo(context, std::move(image));
  if (!image) return;
  outputVideo(context, image.get());
  const auto w = static_cast<std::int32_t>(image->width), h = static_cast<std::int32_t>(image->height);
  if (!context.imagePlaced) drawFilterAnchors(context, w, h);
  drawOutputAnchors(context, w, h);
  keptImage_ = std::move(image);
}

std::unique_ptr<Media::ResourceBuffer> RenderVideoWorker::takeKeptImage() { return std::move(keptImage_); }

void RenderVideoWorker::controlTask(RenderObject& context) {
  keptImage_.reset();
  if (isGivingWay()) return;
  System::LeftOut::Listening leftOut(leftOutOf(context));
  Effect::EffectBase& control = *context.currentObject->effects.front();
  control.controlVideo(context);
  if (context.anchors != nullptr) {
    context.fixedSize = true;
    control.drawAnchor(context, 0, 0);
  }
}

void RenderVideoWorker::flushCameraScope(RenderObject& s, CameraScope& camera) {
  if (!s.cameraObject) return;
  std::vector<CameraEntry> depthList, plainList;
  for (auto& entry : camera.entries) {
    const auto& output = entry.object->effects.size() >= 2 ? entry.object->effects[1] : nullptr;
    if (entry.object->camera != 0 && entry.object->clipping == 0 && output &&
        !hasName(*output, Effect::SimpleOutput::kName)) {
      // Under the camera an enclosing group moves nothing; this also keeps
      // the ordering below from reading the group's matrices, which its
      // control task writes on the object thread.
      entry.context.groupObject.reset();
      depthList.push_back(std::move(entry));
    } else {
      entry.context.cameraObject.reset();
      plainList.push_back(std::move(entry));
    }
  }
  for (auto& entry : depthList) {
    setCurrentObject(entry.context, entry.object);
    const Effect::OutputView view = entry.object->effects[1]->getOutputView(entry.context);
    const Effect::Matrix4 m = Effect::getWorldMatrix(view) * camera.viewProjection;
    const float origin[4] = {0, 0, 0, 1};
    float p[4];
    m.transform(origin, p);
    float depth = p[2] > 0 ? p[2] / p[3] : p[2];
    if (view.alpha < 1 || view.blend != 0) depth -= 10000;
    entry.depth = depth;
  }
  std::sort(depthList.begin(), depthList.end(),
            [](const CameraEntry& a, const CameraEntry& b) { return a.depth > b.depth; });
  for (auto& entry : depthList) queueObject(entry.context, entry.object);
  // The scope's end collects its filters from the camera's layer on, as
  // its start did.
  const std::int32_t layer = s.layer;
  const std::shared_ptr<Edit::Object> group = std::move(s.groupObject);
  s.layer = s.cameraObject->layer;
  queueControlObject(s, s.cameraObject);
  s.layer = layer;
  s.groupObject = group;
  s.cameraObject.reset();
  s.firstCameraScope = false;
  for (auto& entry : plainList) queueObject(entry.context, entry.object);
  camera.entries.clear();
}

void RenderVideoWorker::queueClippingObject(RenderObject& s, ClippingState& clipping,
                                            const std::shared_ptr<Edit::Object>& object) {
  if (!clipping.mask) {
    clipping.snapshot = std::make_shared<Media::ResourceBuffer>(0, 0);
    clipping.mask = std::make_shared<Media::RenderBuffer>();
    clipping.mask->service = direct3d_;
    clipping.mask->format = direct3d_->maskFormat;
    clipping.mask->sampleDesc = {1, 0};
    clipping.endLayer = 0;
    pushObjectTask([context = s, mask = clipping.mask, snapshot = clipping.snapshot]() mutable {
      clippingStartTask(context, *mask, *snapshot);
    });
  }
  RenderObject copy = s;
  copy.frameTarget = clipping.mask.get();
  queueObject(copy, object);
  // The object's task points at the mask: keep it until that task has run,
  // also when the walk leaves early.
  pushObjectTask([mask = clipping.mask] {});
  s.firstClippingObject = false;
}

void RenderVideoWorker::flushClippingScope(RenderObject& s, ClippingState& clipping) {
  if (clipping.mask) {
    pushObjectTask([this, context = s, mask = clipping.mask, snapshot = clipping.snapshot]() mutable {
      clippingCompositeTask(context, *mask, *snapshot);
    });
  }
  clipping = ClippingState{};
}

void RenderVideoWorker::clippingStartTask(RenderObject& context, Media::RenderBuffer& mask,
                                          Media::ResourceBuffer& snapshot) {
  Media::RenderBuffer& frame = *context.frameTarget;
  const std::uint32_t width = std::min<std::uint32_t>(frame.width, 16384);
  const std::uint32_t height = std::min<std::uint32_t>(frame.height, 16384);
  if (snapshot.width != width || snapshot.height != height || !snapshot.texture) {
    snapshot.width = width, snapshot.height = height;
    snapshot.format = frame.format;
    snapshot.createTexture2D();
  }
  frame.service->context->copyResource(*snapshot.texture, *frame.texture);
  mask.createTexture2D(frame.width, frame.height);
  if (!mask.renderTargetView) mask.createRenderTargetView();
  const float clear[4] = {0, 0, 0, 0};
  mask.service->context->clearRenderTargetView(*mask.renderTargetView, clear);
}

void RenderVideoWorker::clippingCompositeTask(RenderObject& context, Media::RenderBuffer& mask,
                                              Media::ResourceBuffer& snapshot) {
  Media::RenderBuffer& frame = *context.frameTarget;
  if (!mask.texture || !snapshot.texture) return;
  const Media::SharedResources& shared = Media::neighbours().shared;
  Platform::Gpu::Context& gpu = *direct3d_->context;
  if (!mask.shaderResourceView) mask.createShaderResourceView();
  // Inside the mask the frame stays; outside it the snapshot comes back.
  gpu.psSetShaderResources(1, 1, &mask.shaderResourceView);
  shared.shaderList->copyPair.drawInputBlendFactorToRender(frame, snapshot, shared.blendStates->get(4), nullptr);
  gpu.psSetShaderResources(1, 1, nullptr);
  if (context.anchors != nullptr && visibleClippingObject != 0) {
    Resource::ShaderList::Constant16& constant = shared.shaderList->constant16;
    constant.set(clippingMaskColor);
    gpu.psSetConstantBuffers(0, 1, &constant.upload());
    shared.shaderList->maskColor.drawViewToRender(frame, mask.shaderResourceView, shared.blendStates->get(0));
  }
}

std::shared_ptr<RenderVideoWorker::RenderingBuffer> RenderVideoWorker::createPreInputBuffer(
    Edit::Scene& scene, std::int32_t frame, std::int32_t frameOffset, std::int32_t lastLayer) {
  auto buffer = std::make_shared<RenderingBuffer>();
  auto cache = std::make_shared<ResourceCache>(temporaryImageCacheSize);
  // The walk's tasks point at the buffer and the cache: the last task holds
  // them until every one has run, also when the walk throws.
  try {
    renderScene(scene, frame, buffer->target.get(), cache.get(), nullptr, frameOffset, lastLayer, true);
  } catch (...) {
    pushObjectTask([buffer, cache] {});
    throw;
  }
  pushObjectTask([buffer, cache] {});
  return buffer;
}

std::shared_ptr<RenderVideoWorker::RenderingBuffer> RenderVideoWorker::createBeforePicture(RenderObject& context) {
  if (context.object == nullptr || context.layer < 1) return nullptr;
  const std::int32_t before = context.object->start - 1;
  return createPreInputBuffer(getScene(context), before, context.frame - before, context.layer - 1);
}

Media::RenderBuffer* RenderVideoWorker::renderedFrame(PreInputBuffer& buffer) {
  auto* rendered = dynamic_cast<RenderingBuffer*>(&buffer);
  return rendered != nullptr ? rendered->target.get() : nullptr;
}

void RenderVideoWorker::renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                                         ImageCallback callback) {
  auto done = std::make_shared<Delivery<Media::ImageBuffer>>(std::move(callback));
  if (!scene) return;
  if (requestThread_.isCurrentThread() && isInsideRender()) {
    walkSceneImage(*scene, frame, done);
    return;
  }
  // Elsewhere the edit data may be changing: the walk waits its turn on the
  // request thread and reads under the lock.
  requestThread_.pushTask(static_cast<std::int32_t>(RenderTaskType::Other), [this, scene, frame, done] {
    renderLocked(
        *editService_, objectThread_, [&](Edit::Scene&) { walkSceneImage(*scene, frame, done); },
        [] { return true; });
  });
}

void RenderVideoWorker::walkSceneImage(Edit::Scene& scene, std::int32_t frame,
                                       const std::shared_ptr<Delivery<Media::ImageBuffer>>& done) {
  // The frame, its target and its read-back image draw from the budget of
  // pictures: a scene too large for what is left shows nothing.
  Media::MemoryBudget::Admission admitted = Media::MemoryBudget::admitPicture(
      static_cast<std::uint32_t>(std::max(scene.width, 0)), static_cast<std::uint32_t>(std::max(scene.height, 0)),
      Media::imageBytesPerPixel(static_cast<std::uint32_t>(direct3d_->pixelFormat)));
  if (!admitted) {
    Media::MemoryBudget::reportRefused(Translate::translate(Translate::Table::Message, L"シーン") + std::wstring(L" ") +
                                       (scene.name.empty() ? std::to_wstring(scene.id) : scene.name));
    return;
  }
  auto target = std::shared_ptr<Media::RenderBuffer>(makeFrameTarget(*direct3d_));
  auto cache = std::make_shared<ResourceCache>(temporaryImageCacheSize);
  bool walked = false;
  try {
    walked = renderScene(scene, frame, target.get(), cache.get(), nullptr, 0, INT_MAX, false);
  } catch (...) {
    pushObjectTask([target, cache, done] {});
    throw;
  }
  // A scene inside itself shows nothing there, but that is not its picture:
  // nothing is delivered for the cache to keep.
  if (!walked) {
    pushObjectTask([target, cache, done] {});
    return;
  }
  pushObjectTask([target, cache, done, admitted] {
    done->deliver(Media::MemoryBudget::keepWith(target->readImage(), admitted.picture));
  });
}

}  // namespace Render
